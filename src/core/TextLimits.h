#pragma once

#include <QString>

namespace lirn {

/// The number of user-perceived characters (extended grapheme clusters) of a text.
qsizetype characterCount(const QString &text);
/// The first n user-perceived characters of a text (all of it when shorter).
QString firstCharacters(const QString &text, qsizetype n);

} // namespace lirn
