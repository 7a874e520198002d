#include "music/LocalLibrarySearch.h"

#include "core/CancelToken.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibrarySearchData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <string_view>
#include <vector>

namespace lirn {

namespace {

constexpr qsizetype kCancelCheckInterval = 256;

bool bytesContain(std::string_view haystack, std::string_view needle) {
    // memmem compares lengths, not terminators, so a zero byte in either text is harmless.
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

std::string_view viewOf(const QByteArray &bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

bool isPlainAscii(const QString &text) {
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool hasSurrogate(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

int kindBonus(CanvasNodeKind kind, bool favourite) {
    switch (kind) {
    case CanvasNodeKind::Song:
        return favourite ? 190 : 10;
    case CanvasNodeKind::Album:
        return favourite ? 200 : 20;
    case CanvasNodeKind::Artist:
        return favourite ? 210 : 30;
    case CanvasNodeKind::Playlist:
    case CanvasNodeKind::Note:
        break;
    }
    return favourite ? 180 : 0;
}

int bonuses(CanvasNodeKind kind, bool favourite, bool recent, bool library, bool artwork) {
    return kindBonus(kind, favourite) + (recent ? 140 : 0) + (library ? 110 : 0) + (artwork ? 25 : 0);
}

// The base score on UTF-8 bytes. c is title + " " + subtitle.
int baseScoreBytes(std::string_view t, std::string_view s, std::string_view c, std::string_view q,
                   const std::vector<std::string_view> &terms, bool artist) {
    if (t == q)
        return artist ? 1050 : 900;
    if (t.starts_with(q))
        return artist ? 680 : 540;
    if (bytesContain(t, q))
        return artist ? 400 : 320;
    if (s == q)
        return 280;
    if (terms.size() >= 2 &&
        std::all_of(terms.begin(), terms.end(), [&](std::string_view term) { return bytesContain(c, term); }))
        return 460;
    if (bytesContain(s, q))
        return 160;
    return 0;
}

// The same on UTF-16 text, for queries outside ASCII.
int baseScoreText(QStringView t, QStringView s, QStringView q, const QStringList &terms, bool artist) {
    if (t == q)
        return artist ? 1050 : 900;
    if (t.startsWith(q))
        return artist ? 680 : 540;
    if (t.contains(q))
        return artist ? 400 : 320;
    if (s == q)
        return 280;
    if (terms.size() >= 2) {
        QString c;
        c.reserve(t.size() + 1 + s.size());
        c.append(t).append(QLatin1Char(' ')).append(s);
        if (std::all_of(terms.begin(), terms.end(), [&](const QString &term) { return c.contains(term); }))
            return 460;
    }
    if (s.contains(q))
        return 160;
    return 0;
}

bool isRecentItem(const MusicItemSummary &item, const QSet<QString> &recentKeys) {
    return !recentKeys.isEmpty() &&
           (recentKeys.contains(recentItemKey(item)) || recentKeys.contains(recentArtistKey(item)));
}

// A quick membership test of the precomputed recent-key hashes of an entry; a hit is
// confirmed against the real key texts.
class RecentKeyMatcher {
public:
    explicit RecentKeyMatcher(const QSet<QString> &keys) : m_keys(keys) {
        m_hashes.reserve(std::size_t(keys.size()));
        for (const QString &key : keys) {
            const std::uint64_t hash = recentKeyHash(key);
            m_hashes.push_back(hash);
            m_filter[(hash >> 6) & (kFilterWords - 1)] |= std::uint64_t(1) << (hash & 63);
        }
        std::sort(m_hashes.begin(), m_hashes.end());
    }

    bool isRecent(const LocalLibrarySearchRow &row, const MusicItemSummary &item) const {
        if (m_hashes.empty())
            return false;
        if (!mayHold(row.recentItemHash) && !mayHold(row.recentArtistHash))
            return false;
        return isRecentItem(item, m_keys);
    }

private:
    static constexpr std::size_t kFilterWords = 64;

    bool mayHold(std::uint64_t hash) const {
        if (!(m_filter[(hash >> 6) & (kFilterWords - 1)] & (std::uint64_t(1) << (hash & 63))))
            return false;
        return std::binary_search(m_hashes.begin(), m_hashes.end(), hash);
    }

    const QSet<QString> &m_keys;
    std::vector<std::uint64_t> m_hashes;
    std::array<std::uint64_t, kFilterWords> m_filter{};
};

enum class ScopeFilter { None, Favourites, Kind };

} // namespace

bool containsAllTerms(QByteArrayView utf8Text, const QList<QByteArray> &terms) {
    const std::string_view text(utf8Text.data(), std::size_t(utf8Text.size()));
    return std::all_of(terms.begin(), terms.end(),
                       [&](const QByteArray &term) { return bytesContain(text, viewOf(term)); });
}

int localItemScore(const MusicItemSummary &item, const QString &foldedTitle, const QString &foldedSubtitle,
                   const QString &query, const QStringList &terms, const QSet<QString> &recentKeys) {
    const int base =
        baseScoreText(foldedTitle, foldedSubtitle, query, terms, item.kind == CanvasNodeKind::Artist);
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

    ScopeFilter filter = ScopeFilter::None;
    std::uint8_t scopeKind = 0;
    if (scope == QLatin1StringView("Favorites")) {
        filter = ScopeFilter::Favourites;
    } else {
        static const std::pair<QLatin1StringView, CanvasNodeKind> kinds[] = {
            {QLatin1StringView("Artists"), CanvasNodeKind::Artist},
            {QLatin1StringView("Albums"), CanvasNodeKind::Album},
            {QLatin1StringView("Songs"), CanvasNodeKind::Song},
            {QLatin1StringView("Playlists"), CanvasNodeKind::Playlist},
        };
        for (const auto &[word, kind] : kinds) {
            if (scope == word) {
                filter = ScopeFilter::Kind;
                scopeKind = std::uint8_t(kind);
            }
        }
    }

    // Plain ASCII terms are compared as bytes on the prepared UTF-8 text; anything else with
    // the text's own substring search.
    const bool bytewise = std::all_of(terms.begin(), terms.end(), isPlainAscii);
    const QByteArray query8 = query.toUtf8();
    QList<QByteArray> terms8;
    std::vector<std::string_view> termViews;
    TextSignature needed;
    const bool useSignature = !std::any_of(terms.begin(), terms.end(), hasSurrogate);
    terms8.reserve(terms.size());
    for (const QString &term : terms)
        terms8 << term.toUtf8();
    for (const QByteArray &term : terms8) {
        termViews.push_back(viewOf(term));
        if (useSignature)
            needed.add(viewOf(term));
    }

    const LocalLibrarySearchData &data = index.searchData();
    const RecentKeyMatcher recent(recentKeys);
    std::map<int, std::vector<qsizetype>, std::greater<int>> groups;
    const qsizetype count = data.items.size();
    for (qsizetype k = 0; k < count; ++k) {
        if (k % kCancelCheckInterval == 0 && isCancelled && isCancelled())
            return {};
        const std::uint8_t flags = data.flags[std::size_t(k)];
        if (filter == ScopeFilter::Favourites && !(flags & EntryFavorite))
            continue;
        if (filter == ScopeFilter::Kind && (flags & EntryKindMask) != scopeKind)
            continue;
        if (useSignature && !data.signatures[std::size_t(k)].covers(needed))
            continue;

        const IndexedLibraryItem &entry = data.items.at(k);
        const LocalLibrarySearchRow &row = data.rows[std::size_t(k)];
        const bool artist = entry.summary.kind == CanvasNodeKind::Artist;
        int base = 0;
        if (bytewise) {
            const std::string_view combined = data.combined(row);
            if (!std::all_of(termViews.begin(), termViews.end(),
                             [&](std::string_view term) { return bytesContain(combined, term); }))
                continue;
            const std::string_view c = data.titleSubtitle(row);
            base = baseScoreBytes(c.substr(0, row.titleLength), c.substr(row.titleLength + 1), c,
                                  viewOf(query8), termViews, artist);
        } else {
            if (!std::all_of(terms.begin(), terms.end(),
                             [&](const QString &term) { return entry.normCombined.contains(term); }))
                continue;
            base = baseScoreText(entry.normTitle, entry.normSubtitle, query, terms, artist);
        }
        const int score =
            base + bonuses(entry.summary.kind, flags & EntryFavorite, recent.isRecent(row, entry.summary),
                           flags & EntryLibraryItem, flags & EntryHasArtwork);
        std::vector<qsizetype> &group = groups[score];
        if (qsizetype(group.size()) < kLocalSearchLimit)
            group.push_back(k);
    }

    QList<MusicItemSummary> results;
    results.reserve(kLocalSearchLimit);
    for (const auto &[score, members] : groups) {
        for (qsizetype k : members) {
            if (results.size() == kLocalSearchLimit)
                return results;
            results << data.items.at(k).summary;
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
