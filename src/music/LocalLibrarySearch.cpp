#include "music/LocalLibrarySearch.h"

#include "core/CancelToken.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibraryBlockBound.h"
#include "music/LocalLibraryScoreRules.h"
#include "music/LocalLibrarySearchData.h"
#include "music/RecentKeyMatcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lirn {

using namespace localscore;

namespace {

constexpr qsizetype kCancelCheckInterval = 256;

} // namespace

namespace {

bool isRecentItem(const MusicItemSummary &item, const QSet<QString> &recentKeys) {
    return !recentKeys.isEmpty() &&
           (recentKeys.contains(recentItemKey(item)) || recentKeys.contains(recentArtistKey(item)));
}

enum class ScopeFilter { none, favourites, kind };

} // namespace

bool containsAllTerms(QByteArrayView utf8Text, const QList<QByteArray> &terms) {
    const std::string_view text(utf8Text.data(), std::size_t(utf8Text.size()));
    // The text is the caller's, not padded: use the plain search.
    return std::all_of(terms.begin(), terms.end(),
                       [&](const QByteArray &term) { return text.find(viewOf(term)) != npos; });
}

int localItemScore(const MusicItemSummary &item, const QString &foldedTitle, const QString &foldedSubtitle,
                   const QString &query, const QStringList &terms, const QSet<QString> &recentKeys) {
    const int base =
        baseScoreText(foldedTitle, foldedSubtitle, query, terms, item.kind == CanvasNodeKind::artist);
    return base + bonuses(item.kind, item.isFavorite, isRecentItem(item, recentKeys), item.isLibraryItem,
                          item.artworkURLString.has_value());
}

QList<MusicItemSummary> searchLocalLibrary(const LocalLibraryIndex &index, const QString &query,
                                           const QString &scope, const QSet<QString> &recentKeys,
                                           const CancelToken &cancel) {
    return searchLocalLibrary(index, query, scope, recentKeys, [&cancel] { return cancel.isCancelled(); });
}

QList<MusicItemSummary> searchLocalLibrary(const LocalLibraryIndex &index, const QString &query,
                                           const QString &scope, const QSet<QString> &recentKeys,
                                           const std::function<bool()> &isCancelled) {
    const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return {};

    ScopeFilter filter = ScopeFilter::none;
    std::uint8_t scopeKind = 0;
    if (scope == QLatin1StringView("Favorites")) {
        filter = ScopeFilter::favourites;
    } else {
        static const std::pair<QLatin1StringView, CanvasNodeKind> kinds[] = {
            {QLatin1StringView("Artists"), CanvasNodeKind::artist},
            {QLatin1StringView("Albums"), CanvasNodeKind::album},
            {QLatin1StringView("Songs"), CanvasNodeKind::song},
            {QLatin1StringView("Playlists"), CanvasNodeKind::playlist},
        };
        for (const auto &[word, kind] : kinds) {
            if (scope == word) {
                filter = ScopeFilter::kind;
                scopeKind = std::uint8_t(kind);
            }
        }
    }

    // Plain ASCII terms are compared as bytes on the prepared UTF-8 text, converted once here;
    // anything else with the text's own substring search.
    const bool bytewise = std::all_of(terms.begin(), terms.end(), isPlainAscii);
    const QByteArray query8 = query.toUtf8();
    const std::string_view q = viewOf(query8);
    QList<QByteArray> terms8;
    terms8.reserve(terms.size());
    for (const QString &term : terms)
        terms8 << term.toUtf8();
    // A repeated term is looked up once; the rules only ask whether each term occurs.
    std::vector<std::string_view> termViews;
    for (const QByteArray &term : terms8) {
        if (std::find(termViews.begin(), termViews.end(), viewOf(term)) == termViews.end())
            termViews.push_back(viewOf(term));
    }
    const bool severalTerms = terms.size() >= 2;
    const bool queryIsOneTerm = terms.size() == 1 && termViews[0] == q;
    // The signature test holds for any term of whole characters (no lone surrogate halves).
    const bool useSignature = !std::any_of(terms.begin(), terms.end(), hasSurrogate);
    TextSignature needed;
    if (useSignature) {
        for (std::string_view term : termViews)
            needed.add(term);
    }
    std::vector<std::size_t> firstHits(termViews.size());

    const LocalLibrarySearchData &data = index.searchData();
    const RecentKeyMatcher recent(recentKeys);
    // Index positions of the matches per score, at most 40 each.
    std::vector<std::vector<qsizetype>> groups(std::size_t(kHighestScore) + 1);
    // Scope as a test on the entry's flags: (flags & mask) == value.
    std::uint8_t flagMask = 0, flagValue = 0;
    if (filter == ScopeFilter::favourites)
        flagMask = flagValue = EntryFavorite;
    else if (filter == ScopeFilter::kind)
        flagMask = EntryKindMask, flagValue = scopeKind;
    // The slices of the bits every match must have: ANDing them gives, 64 entries at a time,
    // the only entries whose text needs to be read.
    std::vector<int> neededBits;
    for (int w = 0; w < TextSignature::Words; ++w) {
        for (std::uint64_t bits = needed.bits[std::size_t(w)]; bits; bits &= bits - 1)
            neededBits.push_back(w * 64 + __builtin_ctzll(bits));
    }
    // The sparsest slice first: for most words it alone leaves no candidate.
    std::sort(neededBits.begin(), neededBits.end(), [&data](int a, int b) {
        return data.sliceCounts[std::size_t(a)] < data.sliceCounts[std::size_t(b)];
    });
    std::vector<const std::uint64_t *> neededSlices;
    neededSlices.reserve(neededBits.size());
    for (int bit : neededBits)
        neededSlices.push_back(data.slice(bit));
    const std::uint8_t *allFlags = data.flags.data();

    // The kept matches scoring above `listCut` fill the whole list already; `above` counts them.
    // Every score up to `cut` is out of the results for good: that is every score up to the
    // list's cut, and the one above it too, since a later match ties after the kept ones of its
    // score and so comes after all of them. An entry that cannot score above the cut is passed
    // over without reading its text or its recent keys.
    int listCut = -1, cut = -1;
    qsizetype above = 0;
    // The highest score an entry can reach, from its flags and its title's length alone: the
    // title rules need a title at least as long as the query, equal length to be equal.
    // A title that does not start with the query's first bytes can only contain it.
    const std::size_t queryLength = q.size();
    const std::uint16_t headMask = queryLength > 1 ? 0xffff : 0x00ff;
    const std::uint16_t queryHead =
        std::uint16_t(std::uint8_t(q[0]) | (queryLength > 1 ? std::uint8_t(q[1]) << 8 : 0));
    // Base scores for the bound, by whether the entry is an artist: a title shorter than the
    // query, or one that does not start like it, can reach no more than these.
    const int shortTitleBase = severalTerms ? kAllTermsInTitleAndSubtitle : kSubtitleEquals;
    const int containsBase[2] = {severalTerms ? kAllTermsInTitleAndSubtitle : kTitleContains[0],
                                 severalTerms ? kAllTermsInTitleAndSubtitle : kTitleContains[1]};
    // Title lengths are capped, so the bound reads them only for queries below the cap.
    const bool titleBound = bytewise && queryLength < LocalLibrarySearchData::kTitleLengthCap;
    // A whole block is bounded by the best its titles can do: a title shorter than the query
    // reaches no more than one that only contains it, and that no more than one starting like it.
    static_assert(kSubtitleEquals <= kTitleContains[0] && kAllTermsInTitleAndSubtitle <= kTitlePrefix[0]);
    std::optional<LocalLibraryBlockBound> blockBound;
    if (titleBound)
        blockBound.emplace(data, q, containsBase);
    const auto boundBase = [&](std::size_t i) -> int {
        const std::uint16_t info = data.boundInfo[i];
        const bool artist = info & BoundArtist;
        if (!titleBound || (info & BoundNoTitle))
            return kTitleEquals[artist];
        const std::size_t titleLength = data.titleLengths[i];
        if (titleLength < queryLength)
            return shortTitleBase;
        if ((data.titleHeads[i] & headMask) != queryHead)
            return containsBase[artist];
        return titleLength == queryLength ? kTitleEquals[artist] : kTitlePrefix[artist];
    };
    // Whether an entry may score above the cut, told without reading its text (where no title
    // of its block starts like the query, by its flags alone); its reference is read only when
    // the recent bonus decides.
    const auto mayPassCut = [&](std::size_t i) {
        const int best = blockBound && !blockBound->startsLike(i / 64)
                             ? blockBound->otherTitleBest(allFlags[i])
                             : boundBase(i) + (data.boundInfo[i] & BoundBonusMask);
        return best > cut || (best + kRecentBonus > cut && recent.mayHold(data.textRefs[i]));
    };
#if defined(__SSE2__)
    // The same bound for the 64 entries of a word, eight at a time, as if every one were
    // recent: the bits of the entries that may score above the cut.
    const auto boundMask = [&](std::size_t word) -> std::uint64_t {
        const auto splat = [](int v) { return _mm_set1_epi16(short(v)); };
        const auto select = [](__m128i m, __m128i a, __m128i b) {
            return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
        };
        const __m128i length = splat(int(queryLength)), head = splat(queryHead), mask = splat(headMask);
        const __m128i artistBit = splat(BoundArtist), noTitleBit = splat(BoundNoTitle),
                      bonusMask = splat(BoundBonusMask);
        const __m128i cutLine = splat(cut - kRecentBonus), shortBase = splat(shortTitleBase);
        const __m128i equals0 = splat(kTitleEquals[0]), equals1 = splat(kTitleEquals[1]);
        const __m128i prefix0 = splat(kTitlePrefix[0]), prefix1 = splat(kTitlePrefix[1]);
        const __m128i contains0 = splat(containsBase[0]), contains1 = splat(containsBase[1]);
        std::uint64_t passing = 0;
        for (std::size_t g = 0; g < 8; ++g) {
            const std::size_t i = word * 64 + g * 8;
            const auto load = [i](const ZeroedArray<std::uint16_t> &v) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(v.data() + i));
            };
            const __m128i info = load(data.boundInfo);
            const __m128i titleLength = load(data.titleLengths);
            const __m128i artist = _mm_cmpeq_epi16(_mm_and_si128(info, artistBit), artistBit);
            const __m128i noTitle = _mm_cmpeq_epi16(_mm_and_si128(info, noTitleBit), noTitleBit);
            const __m128i equals = select(artist, equals1, equals0);
            const __m128i startsLike = _mm_cmpeq_epi16(_mm_and_si128(load(data.titleHeads), mask), head);
            __m128i base =
                select(_mm_cmpeq_epi16(titleLength, length), equals, select(artist, prefix1, prefix0));
            base = select(startsLike, base, select(artist, contains1, contains0));
            base = select(_mm_cmplt_epi16(titleLength, length), shortBase, base);
            base = select(noTitle, equals, base);
            const __m128i best = _mm_add_epi16(base, _mm_and_si128(info, bonusMask));
            const __m128i above = _mm_cmpgt_epi16(best, cutLine);
            const auto bits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(above, _mm_setzero_si128())));
            passing |= std::uint64_t(bits & 0xff) << (g * 8);
        }
        return passing;
    };
#endif

    const auto score = [&](std::size_t i) -> int {
        const std::uint8_t flags = allFlags[i];
        const CanvasNodeKind kind = CanvasNodeKind(flags & EntryKindMask);
        const bool artist = kind == CanvasNodeKind::artist;
        int base = 0;
        if (bytewise) {
            std::string_view combined;
            std::size_t titleLength = 0, subtitleLength = 0;
            if (!(flags & EntryLongText)) {
                const LocalLibraryTextRef &ref = data.textRefs[i];
                combined = data.textView().substr(ref.offset, ref.length);
                titleLength = ref.titleLength;
                subtitleLength = ref.subtitleLength;
            } else {
                combined = data.combined(data.rows[i]);
            }
            for (std::size_t t = 0; t < termViews.size(); ++t) {
                firstHits[t] = findBytes(combined, termViews[t]);
                if (firstHits[t] == npos)
                    return -1;
            }
            if (!(flags & EntryLongText)) {
                // Hits beyond title + " " + subtitle lie in the album title.
                base = baseScoreBytes(combined.substr(0, titleLength + 1 + subtitleLength), titleLength, q,
                                      queryIsOneTerm, severalTerms, termViews, firstHits.data(), artist);
            } else {
                // Texts not laid out as one block: find the terms again in title + subtitle.
                const LocalLibrarySearchRow &row = data.rows[i];
                const std::string_view c = data.titleSubtitle(row);
                for (std::size_t t = 0; t < termViews.size(); ++t) {
                    const std::size_t hit = findBytes(c, termViews[t]);
                    firstHits[t] = hit == npos ? c.size() + 1 : hit;
                }
                base = baseScoreBytes(c, row.titleLength, q, queryIsOneTerm, severalTerms, termViews,
                                      firstHits.data(), artist);
            }
        } else {
            const LocalLibraryFoldedTexts texts = data.foldedTexts(i);
            if (!std::all_of(terms.begin(), terms.end(),
                             [&](const QString &term) { return texts.combined.contains(term); }))
                return -1;
            base = baseScoreText(texts.title, texts.subtitle, query, terms, artist);
        }
        const int withoutRecent = base + localEntryBonuses(flags);
        if (withoutRecent + kRecentBonus <= cut)
            return -1;
        return withoutRecent + (recent.isRecent(data.textRefs[i], data.fingerprints[i]) ? kRecentBonus : 0);
    };

    const std::size_t count = data.count;
    static_assert(kCancelCheckInterval % 64 == 0, "cancellation is checked at word boundaries");
    const std::size_t wordsPerCheck = std::size_t(kCancelCheckInterval) / 64;
    const std::size_t words = (count + 63) / 64;
    // The candidates of one word of entries: those whose signature holds every needed bit.
    const auto candidatesOf = [&](std::size_t word) {
        std::uint64_t candidates = ~std::uint64_t(0);
        if (word == words - 1 && count % 64 != 0)
            candidates = (std::uint64_t(1) << (count % 64)) - 1;
        for (const std::uint64_t *slice : neededSlices) {
            candidates &= slice[word];
            if (!candidates)
                break;
        }
        return candidates;
    };
#if defined(__SSE2__)
    // The entries of a word in scope, sixteen flags at a time.
    const auto scopeMask = [&](std::size_t word) -> std::uint64_t {
        const __m128i mask = _mm_set1_epi8(char(flagMask)), value = _mm_set1_epi8(char(flagValue));
        std::uint64_t inScope = 0;
        for (std::size_t g = 0; g < 4; ++g) {
            const __m128i flags =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(allFlags + word * 64 + g * 16));
            const auto bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(flags, mask), value)));
            inScope |= std::uint64_t(bits) << (g * 16);
        }
        return inScope;
    };
#endif
    // The candidates of a word, less those the scope or the bound turns away without reading
    // their references.
    const auto narrowed = [&](std::size_t word) -> std::uint64_t {
        // A block none of whose entries can beat the cut is not read at all.
        if (blockBound && cut >= 0 && blockBound->best(word) <= cut)
            return 0;
        std::uint64_t candidates = candidatesOf(word);
#if defined(__SSE2__)
        if (flagMask && candidates)
            candidates &= scopeMask(word);
#endif
        if (!titleBound || cut < 0 || !candidates)
            return candidates;
        if (blockBound->startsLike(word)) {
#if defined(__SSE2__)
            candidates &= boundMask(word);
#endif
            return candidates;
        }
        for (std::uint64_t left = candidates; left; left &= left - 1) {
            const int b = __builtin_ctzll(left);
            if (blockBound->otherTitleBest(allFlags[word * 64 + std::size_t(b)]) + kRecentBonus <= cut)
                candidates &= ~(std::uint64_t(1) << b);
        }
        return candidates;
    };
    // An entry is admitted to the text test when it is in scope and can still score above the
    // cut; the cut only grows, so an entry turned away stays out.
    const auto admitted = [&](std::size_t word, std::uint64_t candidates) {
        std::uint64_t kept = 0;
        for (; candidates; candidates &= candidates - 1) {
            const int b = __builtin_ctzll(candidates);
            const std::size_t i = word * 64 + std::size_t(b);
            if ((allFlags[i] & flagMask) == flagValue && mayPassCut(i))
                kept |= std::uint64_t(1) << b;
        }
        return kept;
    };
    // The references and texts lie all over memory. They are asked for ahead of their turn,
    // the references of a word's narrowed candidates two words ahead and the texts of its
    // admitted entries one word ahead, so that their loads overlap instead of each one
    // stalling the search in turn; the texts of entries the cut turns away are never loaded.
    const bool prefetchTexts = bytewise;
    const auto prefetchReferences = [&](std::size_t word, std::uint64_t candidates) {
        constexpr int perLine = 64 / int(sizeof(LocalLibraryTextRef));
        constexpr std::uint64_t lineMask = (std::uint64_t(1) << perLine) - 1;
        for (int line = 0; line < 64 / perLine; ++line) {
            if (candidates >> (line * perLine) & lineMask)
                __builtin_prefetch(&data.textRefs[word * 64 + std::size_t(line * perLine)]);
        }
    };
    const auto prefetchText = [&](std::size_t word, std::uint64_t entries) {
        for (; entries; entries &= entries - 1) {
            const std::size_t i = word * 64 + std::size_t(__builtin_ctzll(entries));
            if (!(allFlags[i] & EntryLongText))
                __builtin_prefetch(data.text.data() + data.textRefs[i].offset);
        }
    };
    // The candidates of the next word (not yet admitted), and the admitted entries of this one.
    std::uint64_t next = words > 1 ? narrowed(1) : 0;
    std::uint64_t current = 0;
    if (words > 0) {
        const std::uint64_t first = narrowed(0);
        prefetchReferences(0, first);
        prefetchReferences(1, next);
        current = admitted(0, first);
        if (prefetchTexts)
            prefetchText(0, current);
    }
    for (std::size_t word = 0; word < words; ++word) {
        if (word % wordsPerCheck == 0 && isCancelled && isCancelled())
            return {};
        const std::uint64_t later = word + 2 < words ? narrowed(word + 2) : 0;
        prefetchReferences(word + 2, later);
        const std::uint64_t nextAdmitted = word + 1 < words ? admitted(word + 1, next) : 0;
        if (prefetchTexts)
            prefetchText(word + 1, nextAdmitted);
        std::uint64_t candidates = current;
        current = nextAdmitted;
        next = later;
        for (; candidates; candidates &= candidates - 1) {
            const std::size_t i = word * 64 + std::size_t(__builtin_ctzll(candidates));
            if (!mayPassCut(i))
                continue;
            const int s = score(i);
            if (s <= cut)
                continue;
            std::vector<qsizetype> &group = groups[std::size_t(s)];
            if (qsizetype(group.size()) >= kLocalSearchLimit)
                continue;
            group.push_back(qsizetype(i));
            ++above;
            while (listCut < kHighestScore &&
                   above - qsizetype(groups[std::size_t(listCut + 1)].size()) >= kLocalSearchLimit) {
                ++listCut;
                above -= qsizetype(groups[std::size_t(listCut)].size());
            }
            if (above >= kLocalSearchLimit)
                cut = listCut + 1;
        }
    }

    QList<MusicItemSummary> results;
    results.reserve(kLocalSearchLimit);
    for (auto group = groups.crbegin(); group != groups.crend(); ++group) {
        for (qsizetype k : *group) {
            if (results.size() == kLocalSearchLimit)
                return results;
            results << data.summary(std::size_t(k));
        }
    }
    return results;
}

QList<MusicItemSummary> localMatchScore(const QList<MusicItemSummary> &items, const QString &query,
                                        const QSet<QString> &recentKeys) {
    const QString q = foldForLibrarySearch(query).trimmed();
    const QStringList terms = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<int> scores;
    scores.reserve(std::size_t(items.size()));
    for (const MusicItemSummary &item : items) {
        scores.push_back(localItemScore(item, foldForLibrarySearch(item.title),
                                        foldForLibrarySearch(item.subtitle), q, terms, recentKeys));
    }
    std::vector<qsizetype> order(std::size_t(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return scores[std::size_t(a)] > scores[std::size_t(b)];
    });
    QList<MusicItemSummary> sorted;
    sorted.reserve(items.size());
    for (qsizetype i : order)
        sorted << items.at(i);
    return sorted;
}

} // namespace lirn
