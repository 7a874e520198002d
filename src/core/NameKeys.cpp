#include "core/NameKeys.h"

#include "core/AsciiText.h"

#include <QChar>
#include <QList>

#include <algorithm>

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

void appendCodePoint(QString &out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Most names are plain ASCII, where folding is only lowering A-Z: ASCII has no marks, no
// decompositions and no letters or digits outside A-Z, a-z and 0-9. The general path gives the
// same result for such text, only far slower.

bool isAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

QString normaliseAscii(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    out.truncate(normaliseAsciiName(text, reinterpret_cast<char16_t *>(out.data())));
    return out;
}

} // namespace

qsizetype normaliseAsciiName(QStringView text, char16_t *out) {
    char16_t *end = out;
    bool pendingSpace = false;
    for (QChar qc : text) {
        const char16_t c = asciiLower(qc.unicode());
        if (!isAsciiLetterOrDigit(c)) {
            pendingSpace = end != out;
            continue;
        }
        if (pendingSpace) {
            *end++ = u' ';
            pendingSpace = false;
        }
        *end++ = c;
    }
    return end - out;
}

QString foldCaseAndDiacritics(const QString &text) {
    if (!text.isEmpty() && isAscii(text)) // the general path gives empty text a non-null result
        return lowerAscii(text);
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
        appendCodePoint(out, foldStrokeLetter(c));
    }
    // Recompose what decomposition split without an accent being involved (Hangul syllables).
    return out.normalized(QString::NormalizationForm_C);
}

QString normaliseName(const QString &text) {
    if (isAscii(text))
        return normaliseAscii(text);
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
        appendCodePoint(out, c);
    }
    return out;
}

} // namespace lirn
