#pragma once

#include <QString>
#include <QStringView>

namespace lirn {

// Small helpers for the plain-ASCII fast paths: most names, titles and links are ASCII, where
// case folding is only lowering A-Z.

/// Whether every code unit is below 0x80.
inline bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

/// A-Z lowered; every other code unit unchanged.
inline char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

/// The text with A-Z lowered and nothing else changed; the same shared string when it holds no
/// A-Z. For ASCII text this equals QString::toLower().
inline QString lowerAscii(const QString &text) {
    const qsizetype n = text.size();
    const QChar *src = text.constData();
    qsizetype i = 0;
    while (i < n && !(src[i] >= u'A' && src[i] <= u'Z'))
        ++i;
    if (i == n)
        return text;
    QString out(n, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype j = 0; j < n; ++j)
        dst[j] = QChar(asciiLower(src[j].unicode()));
    return out;
}

} // namespace lirn
