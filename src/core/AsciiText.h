#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lirn {

// Small helpers for the plain-ASCII fast paths: most names, titles and links are ASCII, where
// case folding is only lowering A-Z.

/// Whether every code unit is below 0x80.
inline bool isAscii(QStringView text) {
    // Many units at a time, and one test at the end instead of one per unit.
    const char16_t *units = text.utf16();
    qsizetype left = text.size();
#if defined(__SSE2__)
    if (left >= 8) {
        // Eight units a step; the last step takes the last eight, overlapping the one before.
        const auto block = [&](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        };
        __m128i all = block(left - 8);
        for (qsizetype at = 0; at < left - 8; at += 8)
            all = _mm_or_si128(all, block(at));
        const __m128i high = _mm_and_si128(all, _mm_set1_epi16(std::int16_t(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    std::uint64_t all = 0;
    for (; left >= 4; left -= 4, units += 4) {
        std::uint64_t word;
        std::memcpy(&word, units, sizeof word);
        all |= word;
    }
    for (; left > 0; --left, ++units)
        all |= *units;
    return (all & 0xFF80FF80FF80FF80ull) == 0;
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
