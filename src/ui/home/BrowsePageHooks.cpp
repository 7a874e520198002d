/*
 * Turns a menu choice or a play request on the browse pages into a music item and passes it on.
 * The menu functions only fill in entries; choosing one starts a detached coroutine that looks up
 * the album or artist and then calls sendToBoard, which picks the hook. Playing also looks up
 * first and acts afterwards, but checks that the music service still exists after the wait.
 */
#include "ui/home/BrowsePageHooks.h"

#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowseBoardMenu.h"

namespace lirn {

void sendToBoard(const BrowsePageHooks &hooks, const MusicItemSummary &item,
                 const std::optional<CanvasBoard> &board, bool research) {
    // A given board whose hook is unset drops the request; it does not fall through to making a
    // new board.
    if (board) {
        if (hooks.onAddItemToBoard)
            hooks.onAddItemToBoard(item, *board, research);
    } else if (hooks.onNewBoardWithItem) {
        hooks.onNewBoardWithItem(item, research);
    }
}

void addBoardEntries(QMenu &menu, const QString &word, const QList<CanvasBoard> &boards,
                     const std::function<void(const std::optional<CanvasBoard> &, bool research)> &action) {
    // The menu takes one callback for a new board and one for existing boards; both are folded
    // into the single action here. An existing board is always passed with research off.
    BrowseBoardMenu::fill(
        &menu, word, boards,
        [action](bool research) {
            if (action)
                action(std::nullopt, research);
        },
        [action](const CanvasBoard &board) {
            if (action)
                action(board, false);
        });
}

void addAlbumBoardEntries(QMenu &menu, const BrowseRecord &record, const BrowsePageServices &services,
                          const BrowsePageHooks &hooks) {
    // A weak pointer, since an entry may be chosen after the service has gone. Hooks and record
    // are captured by value because this function has returned by then.
    const QPointer<MusicService> music = services.music;
    addBoardEntries(menu, QStringLiteral("Album"), services.boards,
                    [hooks, music, record](const std::optional<CanvasBoard> &board, bool research) {
                        detach(sendAlbumToBoard(hooks, record, music, board, research));
                    });
}

void addArtistBoardEntries(QMenu &menu, const BrowseArtist &artist, const BrowsePageServices &services,
                           const BrowsePageHooks &hooks) {
    const QPointer<MusicService> music = services.music;
    addBoardEntries(menu, QStringLiteral("Artist"), services.boards,
                    [hooks, music, artist](const std::optional<CanvasBoard> &board, bool research) {
                        // Detached, as for albums: the menu handler returns without waiting and
                        // the lookup finishes on its own.
                        detach(sendArtistToBoard(hooks, artist, music, board, research));
                    });
}

QCoro::Task<void> sendAlbumToBoard(BrowsePageHooks hooks, BrowseRecord record, QPointer<MusicService> music,
                                   std::optional<CanvasBoard> board, bool research) {
    // Copied first: the board action ends even when the page that started it has closed.
    const BrowsePageHooks to = hooks;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QCoro::Task<MusicItemSummary> lookup = BrowseBoardMenu::recordItem(music.data(), record);
    const MusicItemSummary item = co_await lookup;
    sendToBoard(to, item, target, withResearch);
}

QCoro::Task<void> sendArtistToBoard(BrowsePageHooks hooks, BrowseArtist artist, QPointer<MusicService> music,
                                    std::optional<CanvasBoard> board, bool research) {
    const BrowsePageHooks to = hooks;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QCoro::Task<MusicItemSummary> lookup = BrowseBoardMenu::artistItem(music.data(), artist);
    const MusicItemSummary item = co_await lookup;
    sendToBoard(to, item, target, withResearch);
}

void clearPlaybackOrigin(MusicService &music) {
    music.playback()->setSourceBoardID(std::nullopt);
    music.playback()->setSourceBoardName(std::nullopt);
    music.playback()->setSourceShapeID(std::nullopt);
}

QCoro::Task<void> playRecordAlbum(BrowseRecord record, QPointer<MusicService> music) {
    const BrowseRecord wanted = record;
    const QPointer<MusicService> service = music;
    QCoro::Task<std::optional<MusicItemSummary>> lookup =
        BrowseBoardMenu::itemForRecord(service.data(), wanted);
    const std::optional<MusicItemSummary> item = co_await lookup;
    // The service can be destroyed while the lookup is suspended, so it is tested before any
    // further use.
    if (!service)
        co_return;
    if (!item) {
        service->setLastError(service->isAuthorized()
                                  ? QStringLiteral("No exact album match in Apple Music.")
                                  : QStringLiteral("Connect Apple Music in Settings to play this album."));
        co_return;
    }
    // Cleared before playing starts, or this album would be credited to the board card of an
    // earlier play.
    clearPlaybackOrigin(*service);
    QCoro::Task<CanvasNode> playing =
        service->playback()->playCard(item->makeCanvasNode(QString(), false, 0, 0, 0));
    co_await playing;
}

} // namespace lirn
