/*
 * Builds the collection behind the browse screen and swaps it in. takeInputs gathers values,
 * rebuildCollection builds from them on a pool thread, carries over what the old collection must
 * keep and replaces m_library, and resolveSharedInfluences then looks up albums for influences
 * that have no record yet. m_completedInputs ties the passes together: it is set when a pass has
 * run to its end, and matching inputs then skip the next rebuild. Portraits are loaded ahead
 * separately, once the first collection is in place.
 */
#include "ui/home/BrowseView.h"

#include "browse/BrowseArtwork.h"
#include "core/Clock.h"
#include "music/MusicService.h"
#include "store/InfluenceEvidence.h"
#include "store/StoreContext.h"

#include <QCoroFuture>
#include <QThread>
#include <QtConcurrent>

#include <utility>
#include <vector>

namespace lirn {

namespace {

// Upper limit of catalog lookups in one run of resolveSharedInfluences; groups skipped without a
// lookup do not count.
constexpr int kSharedInfluenceLookups = 16;
// With batches of three, 32 artists make eleven batches, the last one holding two.
constexpr int kPortraitPrefetch = 32;
constexpr int kPortraitBatch = 3;

/// The covers of the first nine records of the first four Discover shelves, in order.
QList<QUrl> discoverCovers(const BrowseCollection &collection) {
    QList<QUrl> covers;
    for (qsizetype g = 0; g < std::min<qsizetype>(4, collection.discoverSections.size()); ++g) {
        const QList<BrowseRecord> &items = collection.discoverSections.at(g).items;
        for (qsizetype r = 0; r < std::min<qsizetype>(9, items.size()); ++r) {
            // A record without a cover still uses up one of the nine places, so the result holds
            // at most 36 URLs and often fewer. Duplicates stay in; the caller's QSet drops them.
            const std::optional<QString> &cover = items.at(r).cover;
            if (!cover)
                continue;
            const QUrl url(*cover, QUrl::StrictMode);
            if (url.isValid() && !url.isEmpty())
                covers.append(url);
        }
    }
    return covers;
}

} // namespace

// Takes everything a build needs as values, so that the worker does not reach into the view, the
// store or the boards.
BrowseInputs BrowseView::takeInputs() const {
    BrowseInputs inputs;
    inputs.revision = m_music ? m_music->library()->libraryRevision() : 0;
    inputs.authorized = authorized();
    for (const CanvasBoard &board : m_boards)
        if (board.tldrawSnapshotJSON)
            inputs.snapshots.append(BoardSnapshot{board.id, board.name, *board.tldrawSnapshotJSON});
    if (m_knowledge) {
        FetchDescriptor newestFirst;
        newestFirst.sortBy = {SortOrder{QStringLiteral("discoveredAt"), false}};
        StoreResult<QList<InfluenceEvidence>> rows = m_knowledge->fetch<InfluenceEvidence>(newestFirst);
        // A failed fetch leaves the sources empty, just as a store without evidence does.
        if (rows.ok())
            for (const InfluenceEvidence &row : rows.value())
                inputs.sources.append(row.dto());
    }
    inputs.date = Clock::now();
    return inputs;
}

// Runs in a fixed order: take inputs, build, carry over, prepare covers, swap, look up. The view
// and the token are checked after each wait, and a cancelled pass leaves m_library as it was.
QCoro::Task<void> BrowseView::rebuildCollection(CancelToken token) {
    const CancelToken cancel = token;
    QPointer<BrowseView> self(this);
    if (!m_visible)
        co_return;
    const BrowseInputs inputs = takeInputs();
    if (m_completedInputs && inputs.matches(*m_completedInputs))
        co_return;
    // Cleared before the work starts: if this pass is cancelled, the next one finds no completed
    // inputs and runs, even when nothing has changed.
    m_completedInputs.reset();
    const DiscoveryLibrary discovery =
        m_music ? DiscoveryLibrary::fromMusicService(*m_music) : DiscoveryLibrary{};

    // The build sees only values and hands back a value; the main thread stays free.
    const QList<BoardSnapshot> snapshots = inputs.snapshots;
    const QList<EvidenceDTO> sources = inputs.sources;
    // The worker touches nothing of the view, which may be gone before the pool runs it: it
    // reads the boards through a copy of the cards read before, and the thread it ran on and
    // the updated cards come back with the collection.
    struct Built {
        BrowseCollection collection;
        QThread *thread = nullptr;
        BoardCardsCache cards;
    };
    QFuture<Built> building =
        QtConcurrent::run([snapshots, sources, discovery, cards = m_boardCards]() mutable {
            BrowseCollection collection =
                BrowseCollection::build(snapshots, sources, discovery, Clock::now(), cards);
            return Built{std::move(collection), QThread::currentThread(), std::move(cards)};
        });
    Built result = co_await building;
    if (!self)
        co_return;
    m_lastBuildThread = result.thread;
    // Kept even when the pass was cancelled, since the cards already read help the next build.
    m_boardCards = std::move(result.cards);
    if (cancel.isCancelled())
        co_return;
    BrowseCollection built = std::move(result.collection);

    const BrowseCollection &old = m_library;
    // Artists still on screen or reachable through Back survive the swap.
    for (auto it = old.artists.cbegin(); it != old.artists.cend(); ++it) {
        if (built.artists.contains(it.key()))
            continue;
        // An unset m_nav.artist equals no key, so without an open profile only the history
        // decides.
        bool reachable = m_nav.artist == it.key();
        for (const Visit &visit : m_nav.history)
            reachable = reachable || visit.artist == it.key();
        if (reachable)
            built.addArtist(*it);
    }
    // Albums found by earlier catalog lookups lie on no board; they stay while their artist
    // still has evidence.
    QList<MusicItemSummary> kept;
    for (const BrowseRecord &record : old.records) {
        // A record that lies on a board is left to the new build, and one without an album has
        // nothing to carry over.
        if (!record.boards.isEmpty() || !record.album)
            continue;
        if (!built.byArtist.value(normaliseName(record.artist)).isEmpty())
            kept.append(*record.album);
    }
    built.mergeAlbums(kept);

    const QList<QUrl> covers = discoverCovers(built);
    // Skipped when the same covers in the same order were prepared before, or while the library is
    // still loading and has no album index. In the second case m_preparedCovers stays as it was,
    // so a later pass can still prepare them.
    if (!covers.isEmpty() && covers != m_preparedCovers &&
        (discovery.hasAlbumIndex || !m_music || !m_music->library()->isLoadingLibrary())) {
        QCoro::Task<void> preparing =
            BrowseArtwork::shared().prepareDiscoverCovers(QSet<QUrl>(covers.cbegin(), covers.cend()));
        co_await preparing;
        if (!self || cancel.isCancelled())
            co_return;
        // Set only after the preparation has finished uncancelled; set earlier, a cancelled pass
        // would make the next one skip these covers.
        m_preparedCovers = covers;
    }

    // From here to the end nothing suspends: the screen never shows half a swap.
    m_library = std::move(built);
    if (m_nav.artist) {
        // The open profile's albums go into the new collection's answer, so those already fetched
        // do not vanish with the swap.
        const auto visited = std::optional<BrowseAlbums>(m_nav.profileAlbums);
        showProfile(m_library.albums(*m_nav.artist, visited));
        // A refreshProfile pass still waiting on a request fails its next check against this ID
        // and ends without writing albums based on the old collection.
        m_nav.refreshID = QUuid::createUuid();
    }
    m_loading = false;
    const bool lookUp = authorized();
    // Without authorization no lookups follow, so the pass is complete here. Otherwise
    // resolveSharedInfluences records the inputs once its lookups are done.
    if (!lookUp)
        m_completedInputs = inputs;
    refresh();
    emit collectionApplied();
    // The view is tested again because a slot connected to the signal may have deleted it.
    if (!lookUp || !self || cancel.isCancelled())
        co_return;
    QCoro::Task<void> resolving = resolveSharedInfluences(inputs, cancel);
    co_await resolving;
}

// Goes through the evidence groups in sorted order and asks the catalog for one album per
// influence. Finds are collected and merged in one step at the end, so a cancelled run changes
// nothing in m_library.
QCoro::Task<void> BrowseView::resolveSharedInfluences(BrowseInputs inputs, CancelToken token) {
    const BrowseInputs taken = inputs;
    const CancelToken cancel = token;
    QPointer<BrowseView> self(this);
    QList<QList<EvidenceDTO>> groups = m_library.byArtist.values();
    sortSharedInfluenceGroups(groups);
    const QStringList recordKeys = BrowseCollection::recordArtistKeys(m_library.records);
    const QSet<QString> keys(recordKeys.cbegin(), recordKeys.cend());
    // Numbers the run, so that a cancelled one can tell whether a newer run now owns m_resolving.
    const quint64 run = ++m_resolveRun;
    m_resolving = true;
    refresh();
    QList<MusicItemSummary> found;
    int lookups = 0;
    for (const QList<EvidenceDTO> &group : groups) {
        if (cancel.isCancelled() || lookups >= kSharedInfluenceLookups)
            break;
        if (group.isEmpty())
            continue;
        const QString influence = group.first().influencedArtist;
        const QString key = normaliseName(influence);
        // An influence that already has a record needs no album from the catalog.
        if (key.isEmpty() || keys.contains(key))
            continue;
        std::optional<QString> title;
        // The first row that names a work supplies the title; later ones are ignored.
        for (const EvidenceDTO &row : group)
            if (row.artistWork && !title)
                title = row.artistWork;
        if (!title) {
            QSet<QString> subjects;
            for (const EvidenceDTO &row : group)
                subjects.insert(row.subjectArtist);
            // Without a title the influence must be shared: two rows about the same subject artist
            // count as one and are skipped, while rows about two different artists go on to a
            // lookup by name alone.
            if (subjects.size() < 2)
                continue;
        }
        if (!self || !self->m_music)
            break;
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            self->m_music->catalog()->findCatalogAlbum(influence, title, false);
        const std::optional<MusicItemSummary> album = co_await lookup;
        if (!self)
            co_return;
        if (album && !cancel.isCancelled())
            found.append(*album);
        // Misses count too, so the limit holds however few albums are found.
        ++lookups;
    }
    if (!self)
        co_return;
    if (cancel.isCancelled()) {
        // Found albums are dropped; the flag stays with a newer run that is still looking.
        if (m_resolveRun == run) {
            m_resolving = false;
            refresh();
        }
        co_return;
    }
    m_library.mergeAlbums(found);
    // From here on, a rebuild with matching inputs returns early.
    m_completedInputs = taken;
    if (m_nav.artist && !found.isEmpty())
        showProfile(m_nav.profileAlbums);
    m_resolving = false;
    refresh();
}

QCoro::Task<void> BrowseView::prefetchPortraits(CancelToken token) {
    const CancelToken cancel = token;
    QPointer<BrowseView> self(this);
    // While m_loading is set there is no first collection to take artists from.
    if (!m_visible || m_loading || !authorized())
        co_return;
    const QList<BrowseArtist> artists = m_library.sortedArtists.mid(0, kPortraitPrefetch);
    for (qsizetype start = 0; start < artists.size() && !cancel.isCancelled(); start += kPortraitBatch) {
        // At most three portraits load at a time.
        std::vector<QCoro::Task<std::optional<QImage>>> batch;
        for (qsizetype i = start; i < std::min(start + kPortraitBatch, artists.size()); ++i)
            batch.push_back(BrowseArtwork::shared().loadPortrait(artists.at(i), m_music));
        // The loads of a batch are already running; the next batch starts only when each of these
        // has ended. The loop touches no member, so the view is checked once after it.
        for (QCoro::Task<std::optional<QImage>> &load : batch)
            co_await load;
        if (!self)
            co_return;
    }
}

} // namespace lirn
