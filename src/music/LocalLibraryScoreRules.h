#pragma once

// The relevance rules of the local library search: base scores, bonuses and the byte-wise
// substring search, shared by the search and by the scoring of any list of items. Inline, as
// the search applies them to every entry it reads.

#include "music/LocalLibrarySearchData.h"
#include "store/CanvasNodeKind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lirn::localscore {

inline constexpr std::size_t npos = std::string_view::npos;

// Base scores: (other kinds, artist).
inline constexpr int kTitleEquals[2] = {900, 1050};
inline constexpr int kTitlePrefix[2] = {540, 680};
inline constexpr int kTitleContains[2] = {320, 400};
inline constexpr int kSubtitleEquals = 280;
inline constexpr int kAllTermsInTitleAndSubtitle = 460;
inline constexpr int kSubtitleContains = 160;
inline constexpr int kRecentBonus = 140;
inline constexpr int kLibraryBonus = 110;
inline constexpr int kArtworkBonus = 25;
// A favourite artist's, the largest of kindBonus().
inline constexpr int kLargestKindBonus = 210;
// Scores index a list of that many groups, and the search compares them as 16-bit signed numbers.
inline constexpr int kHighestScore =
    kTitleEquals[1] + kLargestKindBonus + kRecentBonus + kLibraryBonus + kArtworkBonus;
static_assert(kHighestScore < 0x7fff);

// Byte-wise search by lengths, not terminators, so a zero byte in either text is harmless.
// The haystack must lie in the index's text block, which is padded so that reading up to
// LocalLibrarySearchData::kTextPadding bytes past any text stays inside it: the search tests
// 16 candidate positions at a time by their first and last byte, and compares the rest only
// where both match.
inline std::size_t findBytes(std::string_view haystack, std::string_view needle) {
    const std::size_t hn = haystack.size(), nn = needle.size();
    if (nn == 0)
        return 0;
    if (nn > hn)
        return npos;
    const char *h = haystack.data();
    if (nn == 1) {
        const void *hit = std::memchr(h, needle[0], hn);
        return hit ? std::size_t(static_cast<const char *>(hit) - h) : npos;
    }
#if defined(__SSE2__)
    static_assert(LocalLibrarySearchData::kTextPadding >= 15, "the block search reads 15 bytes past a text");
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[nn - 1]);
    const std::size_t starts = hn - nn + 1;
    for (std::size_t i = 0; i < starts; i += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + nn - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, atFirst), _mm_cmpeq_epi8(last, atLast))));
        if (starts - i < 16)
            mask &= (1u << (starts - i)) - 1;
        while (mask) {
            const std::size_t at = i + std::size_t(__builtin_ctz(mask));
            if (std::memcmp(h + at + 1, needle.data() + 1, nn - 2) == 0)
                return at;
            mask &= mask - 1;
        }
    }
    return npos;
#else
    return haystack.find(needle);
#endif
}

inline bool bytesContain(std::string_view haystack, std::string_view needle) {
    return needle.size() <= haystack.size() && findBytes(haystack, needle) != npos;
}

inline std::string_view viewOf(const QByteArray &bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

inline bool isPlainAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() != 0 && c.unicode() < 0x80; });
}

inline bool hasSurrogate(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

inline int kindBonus(CanvasNodeKind kind, bool favourite) {
    switch (kind) {
    case CanvasNodeKind::song:
        return favourite ? 190 : 10;
    case CanvasNodeKind::album:
        return favourite ? 200 : 20;
    case CanvasNodeKind::artist:
        return favourite ? kLargestKindBonus : 30;
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::note:
        break;
    }
    return favourite ? 180 : 0;
}

inline int bonuses(CanvasNodeKind kind, bool favourite, bool recent, bool library, bool artwork) {
    return kindBonus(kind, favourite) + (recent ? kRecentBonus : 0) + (library ? kLibraryBonus : 0) +
           (artwork ? kArtworkBonus : 0);
}

// The bonuses of an entry with these flags (LocalLibraryEntryFlag), the recent one left out.
inline int localEntryBonuses(std::uint8_t flags) {
    return bonuses(CanvasNodeKind(flags & EntryKindMask), flags & EntryFavorite, false,
                   flags & EntryLibraryItem, flags & EntryHasArtwork);
}

// The base score on UTF-16 text; the reference form of the rules.
inline int baseScoreText(QStringView t, QStringView s, QStringView q, const QStringList &terms, bool artist) {
    if (t == q)
        return kTitleEquals[artist];
    if (t.startsWith(q))
        return kTitlePrefix[artist];
    if (t.contains(q))
        return kTitleContains[artist];
    if (s == q)
        return kSubtitleEquals;
    if (terms.size() >= 2) {
        QString c;
        c.reserve(t.size() + 1 + s.size());
        c.append(t).append(QLatin1Char(' ')).append(s);
        if (std::all_of(terms.begin(), terms.end(), [&](const QString &term) { return c.contains(term); }))
            return kAllTermsInTitleAndSubtitle;
    }
    if (s.contains(q))
        return kSubtitleContains;
    return 0;
}

// The same rules on UTF-8 bytes. firstHits holds, per term, the position of its first
// occurrence in the entry's combined text (title + " " + subtitle + " " + album), which also
// settles most rules: since no term holds a space and the parts are joined by spaces, an
// occurrence never crosses from one part into the next, and the first occurrence in a part
// comes before any occurrence in a later part.
inline int baseScoreBytes(std::string_view c, std::size_t titleLength, std::string_view q,
                          bool queryIsOneTerm, bool severalTerms, const std::vector<std::string_view> &terms,
                          const std::size_t *firstHits, bool artist) {
    const std::string_view t = c.substr(0, titleLength);
    const std::string_view s = c.substr(titleLength + 1);
    if (queryIsOneTerm) {
        const std::size_t hit = firstHits[0];
        if (hit < titleLength) {
            if (hit > 0)
                return kTitleContains[artist];
            return t.size() == q.size() ? kTitleEquals[artist] : kTitlePrefix[artist];
        }
        if (s == q)
            return kSubtitleEquals;
        return hit < c.size() ? kSubtitleContains : 0;
    }
    if (t.size() >= q.size()) {
        if (t == q)
            return kTitleEquals[artist];
        if (t.starts_with(q))
            return kTitlePrefix[artist];
        if (findBytes(t, q) != npos)
            return kTitleContains[artist];
    }
    if (s == q)
        return kSubtitleEquals;
    if (severalTerms) {
        bool all = true;
        for (std::size_t i = 0; i < terms.size() && all; ++i)
            all = firstHits[i] + terms[i].size() <= c.size();
        if (all)
            return kAllTermsInTitleAndSubtitle;
    }
    if (bytesContain(s, q))
        return kSubtitleContains;
    return 0;
}

} // namespace lirn::localscore
