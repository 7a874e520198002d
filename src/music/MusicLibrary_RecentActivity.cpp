// Recent activity: recently played and added items, and the artists they name.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"

#include "core/TextLimits.h"
#include "music/LibraryKeys.h"

#include <QPointer>

#include <vector>

namespace lirn {

using applemusic::AppleMusicResult;

// Keeps the recently played and added lists current and derives the recent artists from them.
// refreshRecentActivity starts its page reads together, merges the played pages, and ends early
// when nothing changed outside an import. Otherwise it stores the lists, gathers artist names
// through recentArtistName, where an empty result means the item names no usable artist, and has
// buildRecentArtists turn them into items. The index is rebuilt after that, since it reads the
// stored lists, and the cache is written last. After a pause the code checks that the library
// object still exists before touching its members.
QString MusicLibrary::recentArtistName(const MusicItemSummary &item) {
    const QString name = (item.kind == CanvasNodeKind::artist ? item.title : item.subtitle).trimmed();
    const QString lowered = name.toLower();
    if (lowered.isEmpty() || lowered == QLatin1String("various artists") ||
        lowered == QLatin1String("playlist") || lowered == QLatin1String("apple music"))
        return {};
    // Only names of 33 characters or more are cut, at the first " & ": "The Northern Lights
    // Orchestra & Friends" has 39 and becomes "The Northern Lights Orchestra", while "Salt &
    // Pepper" stays whole.
    if (characterCount(name) >= 33) {
        const qsizetype cut = name.indexOf(QLatin1String(" & "));
        if (cut >= 0)
            return name.left(cut).trimmed();
    }
    return name;
}

QCoro::Task<QList<MusicItemSummary>> MusicLibrary::buildRecentArtists(QStringList names) {
    const QStringList wanted = names;
    QPointer<MusicLibrary> self(this);
    std::vector<QCoro::Task<std::pair<int, std::optional<MusicItemSummary>>>> lookups;
    QList<std::pair<int, std::optional<MusicItemSummary>>> known;
    for (int i = 0; i < wanted.size(); ++i) {
        const auto reused =
            std::find_if(m_recentArtists.cbegin(), m_recentArtists.cend(), [&](const MusicItemSummary &a) {
                return a.title.compare(wanted.at(i), Qt::CaseInsensitive) == 0;
            });
        if (reused != m_recentArtists.cend())
            known.append({i, *reused});
        else
            lookups.push_back(m_music->catalog()->catalogArtistNamed(wanted.at(i), i));
    }
    // The lookups were started in the loop above, so they overlap; awaiting them one by one only
    // collects the results.
    for (auto &lookup : lookups) {
        auto result = co_await std::move(lookup);
        if (!self)
            co_return {};
        known.append(std::move(result));
    }
    // Reused artists were added before looked-up ones, so the order of the names must be restored:
    // with name 0 looked up and name 1 reused, the list holds 1, 0 until it is sorted.
    std::sort(known.begin(), known.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<MusicItemSummary> artists;
    for (const auto &[position, artist] : known) {
        if (artist)
            artists.append(*artist);
    }
    co_return artists;
}

QCoro::Task<void>
MusicLibrary::refreshRecentActivity(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded,
                                    bool fromImport) {
    const std::optional<QList<MusicItemSummary>> prefetched = prefetchedRecentlyAdded;
    const bool importing = fromImport;
    if (!m_music->isAuthorized() || !m_music->client())
        co_return;
    QPointer<MusicLibrary> self(this);
    // A copy of the token, because cancelImport() replaces the member; this copy still reports the
    // cancelling of the run it came from.
    const CancelToken cancel = m_importCancel;
    const quint64 generation = m_generation;
    // After every pause: a log-out stops the refresh; within an import its time-out does, and
    // outside one an import that started meanwhile brings its own.
    const auto stopped = [this, &self, &cancel, generation, importing] {
        return !self || cancelledSince(generation) || (importing ? cancel.isCancelled() : m_isLoadingLibrary);
    };
    auto played = webAPIGet(webAPIAddress(QStringLiteral("/v1/me/recent/played?limit=10")));
    auto tracks = webAPIGet(webAPIAddress(QStringLiteral("/v1/me/recent/played/tracks?limit=10")));
    QList<MusicItemSummary> added;
    if (prefetched) {
        added = *prefetched;
    } else {
        auto reading = recentlyAddedPage();
        const AppleMusicResult<WebAPIPage> page = co_await std::move(reading);
        if (stopped())
            co_return;
        // When this read fails, the list already held stands in for it.
        added = page ? page->items : m_recentlyAdded;
    }
    const AppleMusicResult<WebAPIPage> playedPage = co_await std::move(played);
    if (stopped())
        co_return;
    const AppleMusicResult<WebAPIPage> tracksPage = co_await std::move(tracks);
    if (stopped())
        co_return;

    QList<MusicItemSummary> recent;
    QSet<QString> keys;
    for (const AppleMusicResult<WebAPIPage> *page : {&playedPage, &tracksPage}) {
        if (!*page)
            continue;
        for (const MusicItemSummary &item : (*page)->items) {
            // The played page comes first, so an item found in both pages keeps its place from
            // there.
            const QString key = libraryItemKey(item);
            if (!keys.contains(key)) {
                keys.insert(key);
                recent.append(item);
            }
        }
    }
    // A partial answer never replaces a known list.
    if ((!playedPage || !tracksPage) && !m_recentlyPlayed.isEmpty())
        recent = m_recentlyPlayed;
    // Set even when the reads failed, so librarySectionItems does not start another refresh for
    // each section it is asked for.
    setHasLoadedRecentActivity(true);
    // An import goes on even with equal lists, as its library lists may have changed and must
    // reach the index and the cache.
    if (!importing && recent == m_recentlyPlayed && added == m_recentlyAdded)
        co_return;
    setRecentlyPlayed(recent);
    setRecentlyAdded(added);

    QStringList names;
    QSet<QString> nameKeys;
    const auto collect = [&](const QList<MusicItemSummary> &items, qsizetype limit) {
        // The limit counts items looked at, not names gained, while the cap of 12 spans all the
        // calls: if the played items gave 9 names, the first 20 favourites can add at most 3.
        for (qsizetype i = 0; i < items.size() && i < limit && names.size() < 12; ++i) {
            const QString name = recentArtistName(items.at(i));
            if (name.isEmpty() || nameKeys.contains(name.toLower()))
                continue;
            nameKeys.insert(name.toLower());
            names.append(name);
        }
    };
    collect(recent, recent.size());
    collect(m_music->favorites()->favoriteSongs(), 20);
    collect(added, added.size());
    if (!names.isEmpty()) {
        auto building = buildRecentArtists(names);
        const QList<MusicItemSummary> artists = co_await std::move(building);
        if (stopped())
            co_return;
        // With no artist found, the former ones stay.
        if (!artists.isEmpty())
            setRecentArtists(artists);
    }
    setLibraryRevision(m_libraryRevision + 1);
    co_await rebuildLocalIndex();
    if (stopped())
        co_return;
    writeLibraryCache();
}

} // namespace lirn
