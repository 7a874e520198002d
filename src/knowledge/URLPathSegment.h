#pragma once

#include <QString>

#include <optional>

namespace lirn {

/// One value (a name, a page title) as a single percent-encoded URL path segment. ASCII letters
/// and digits and "- . _ ~ ! $ & ' ( ) * + , = : @" stay as they are; everything else, "/" among
/// it, is encoded (UTF-8 byte by byte), so a value can never add a segment or a query. Values
/// that would read as path steps or as nothing ("", ".", "..") are refused: the URL layer decodes
/// "%2E", so encoding cannot keep them literal.
std::optional<QString> encodedURLPathSegment(const QString &value);

} // namespace lirn
