#pragma once

#include <QString>

namespace lirn {

/// Folds case and diacritics the way a locale-aware comparison fold does: lower case (full
/// mapping), canonical decomposition, combining marks dropped. Letters whose base letter carries
/// a stroke rather than a combining mark are folded too (ø→o, ł→l, đ→d, ħ→h, ı→i); ß becomes
/// "ss"; the ligature letters æ and œ stay as they are (letters of their own, not accented
/// forms). Compatibility forms (full-width letters, "ﬁ", "™") are left alone: unfolding them
/// would merge a symbol such as "™" into the word before it.
QString foldCaseAndDiacritics(const QString &text);

/// The normalised name key used to compare and key artist, album and speaker names:
/// folded for case and diacritics, every character that is not a letter, a number or white
/// space replaced by a space, then split on white space and joined with single spaces.
QString normaliseName(const QString &text);

/// normaliseName of a text whose code units are all below 0x80, written to `out` (room for as
/// many units as the text has) without a string of its own; returns its length.
qsizetype normaliseAsciiName(QStringView text, char16_t *out);

} // namespace lirn
