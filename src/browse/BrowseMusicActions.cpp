/*
 * Finds the catalog album or artist behind a browse entry and plays it or hands it over as an
 * item. Playing and adding to a board share one album lookup, and the two calls that give board
 * items fall back to one made from the entry. The service may be destroyed while a call is
 * suspended, so its pointer is tested after a wait before it is used again.
 */
#include "browse/BrowseMusicActions.h"

#include "browse/BrowseCollection.h"
#include "browse/BrowseItems.h"
#include "music/MusicService.h"

namespace lirn::BrowseMusicActions {

QCoro::Task<std::optional<MusicItemSummary>> albumItem(BrowseRecord record, QPointer<MusicService> music) {
    const BrowseRecord wanted = record;
    const QPointer<MusicService> service = music;
    if (wanted.album)
        co_return wanted.album;
    if (!service)
        co_return std::nullopt;
    // A board track names one exact song, so its album is tried before the broader search by
    // artist and title. A lookup that finds nothing goes on to that search.
    if (!wanted.boardTracks.isEmpty()) {
        QCoro::Task<std::optional<MusicItemSummary>> ofSong =
            service->albumForSong(wanted.boardTracks.first().id, wanted.artist, wanted.title);
        std::optional<MusicItemSummary> found = co_await ofSong;
        if (found)
            co_return found;
        if (!service)
            co_return std::nullopt;
    }
    QCoro::Task<std::optional<MusicItemSummary>> search =
        service->findCatalogAlbum(wanted.artist, wanted.title, true);
    std::optional<MusicItemSummary> match = co_await search;
    // A search can return a near match, so the hit counts only when its own title and artist give
    // the record's key; anything else ends as no album.
    if (match && match->kind == CanvasNodeKind::album &&
        BrowseCollection::recordKey(match->title, match->subtitle) == wanted.id)
        co_return match;
    co_return std::nullopt;
}

QCoro::Task<void> playAlbum(BrowseRecord record, QPointer<MusicService> music) {
    const BrowseRecord wanted = record;
    const QPointer<MusicService> service = music;
    QCoro::Task<std::optional<MusicItemSummary>> lookup = albumItem(wanted, service);
    const std::optional<MusicItemSummary> item = co_await lookup;
    if (!service)
        co_return;
    if (!item) {
        service->setLastError(service->isAuthorized()
                                  ? QStringLiteral("No exact album match in Apple Music.")
                                  : QStringLiteral("Connect Apple Music in Settings to play this album."));
        co_return;
    }
    // Cleared before playing starts, so this play does not carry the board and shape of an earlier
    // one.
    clearPlaybackOrigin(*service);
    QCoro::Task<CanvasNode> playing = service->playCard(item->makeCanvasNode(QString(), false, 0, 0, 0));
    co_await playing;
}

QCoro::Task<MusicItemSummary> boardAlbum(BrowseRecord record, QPointer<MusicService> music) {
    const BrowseRecord wanted = record;
    QCoro::Task<std::optional<MusicItemSummary>> lookup = albumItem(wanted, music);
    const std::optional<MusicItemSummary> item = co_await lookup;
    co_return item ? *item : BrowseItems::recordAlbum(wanted);
}

QCoro::Task<MusicItemSummary> boardArtist(BrowseArtist artist, QPointer<MusicService> music) {
    const BrowseArtist wanted = artist;
    const QPointer<MusicService> service = music;
    // Without a service or a match, the entry itself supplies the item. The pointer needs no
    // second test here, as it is not used after the wait.
    if (service) {
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            service->resolve(CanvasNodeKind::artist, wanted.name, QString());
        const std::optional<MusicItemSummary> found = co_await lookup;
        if (found)
            co_return *found;
    }
    co_return BrowseItems::artistItem(wanted);
}

void clearPlaybackOrigin(MusicService &music) {
    music.setSourceBoardID(std::nullopt);
    music.setSourceBoardName(std::nullopt);
    music.setSourceShapeID(std::nullopt);
}

} // namespace lirn::BrowseMusicActions
