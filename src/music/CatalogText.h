#pragma once

#include <QString>

namespace lirn {

/// The comparison key of album and track titles: edition tags in brackets, dash suffixes
/// ("- EP", "- Single", "- Remastered", "- Deluxe Edition") and a bracketed year at the end are
/// removed, the rest lowercased, every character other than a-z, 0-9 and white space turned
/// into a space, white space collapsed and the ends trimmed.
QString normalizedAlbumTitle(const QString &title);

/// True as soon as the UTF-8 form of the text holds a zero byte or a byte of 0x80 or above.
bool containsNonASCIIOrNulByte(const QString &text);

/// The folding used to match catalog candidates: typographic apostrophes (U+2019) become
/// plain ones, then the text is lowercased (locale-independent).
QString foldForCatalogMatch(const QString &text);

/// Substring test on canonically equivalent text; an empty needle is contained in nothing.
bool catalogTextContains(const QString &haystack, const QString &needle);

/// Locale-aware case-insensitive equality of two titles.
bool localizedCaseInsensitiveEquals(const QString &a, const QString &b);

/// Locale-aware case-insensitive containment (the current locale's case folding).
bool localizedCaseInsensitiveContains(const QString &haystack, const QString &needle);

} // namespace lirn
