#include "core/NameKeys.h"

#include <QChar>
#include <QList>

namespace lirn {

namespace {

// Lower-case letters whose "accent" is part of the glyph (no canonical decomposition), folded
// to their base letter the way a diacritic-insensitive comparison treats them.
char32_t foldStrokeLetter(char32_t c) {
    switch (c) {
    case U'ø':
        return U'o';
    case U'ł':
        return U'l';
    case U'đ':
        return U'd';
    case U'ħ':
        return U'h';
    case U'ŧ':
        return U't';
    case U'ı':
        return U'i';
    case U'ƀ':
        return U'b';
    case U'ɨ':
        return U'i';
    default:
        return c;
    }
}

bool isMark(char32_t c) {
    return QChar::category(c) == QChar::Mark_NonSpacing;
}

} // namespace

QString foldCaseAndDiacritics(const QString &text) {
    // Lower first (full mapping: "İ" becomes "i" plus a dot mark), then decompose so every
    // accent is a separate mark, then drop the marks.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (char32_t c : decomposed.toUcs4()) {
        if (isMark(c))
            continue;
        if (c == U'ß') {
            out += QStringLiteral("ss");
            continue;
        }
        c = foldStrokeLetter(c);
        const char32_t pair[1] = {c};
        out += QString::fromUcs4(pair, 1);
    }
    // Recompose what decomposition split without an accent being involved (Hangul syllables).
    return out.normalized(QString::NormalizationForm_C);
}

QString normaliseName(const QString &text) {
    const QString folded = foldCaseAndDiacritics(text);
    QString out;
    out.reserve(folded.size());
    bool pendingSpace = false;
    for (char32_t c : folded.toUcs4()) {
        const bool keep = QChar::isLetter(c) || QChar::isNumber(c);
        if (!keep) {
            // Anything else (white space, punctuation, symbols, marks) separates words.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out += QLatin1Char(' ');
            pendingSpace = false;
        }
        const char32_t pair[1] = {c};
        out += QString::fromUcs4(pair, 1);
    }
    return out;
}

} // namespace lirn
