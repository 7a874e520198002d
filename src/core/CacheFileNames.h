#pragma once

#include <QString>

namespace lirn {

/// The file name of a cache entry: the lowercase hexadecimal SHA-256 of the key's UTF-8
/// bytes, plus ".json" when the content is JSON. Safe to join to a folder path whatever the key.
QString cacheFileName(const QString &key, bool json);

} // namespace lirn
