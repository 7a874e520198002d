#include "ui/home/BrowsePageHooks.h"

#include "browse/BrowseMusicActions.h"

namespace lirn {

void sendToBoard(const BrowsePageHooks &hooks, const MusicItemSummary &item,
                 const std::optional<CanvasBoard> &board, bool research) {
    if (board) {
        if (hooks.onAddItemToBoard)
            hooks.onAddItemToBoard(item, *board, research);
    } else if (hooks.onNewBoardWithItem) {
        hooks.onNewBoardWithItem(item, research);
    }
}

QCoro::Task<void> sendAlbumToBoard(BrowsePageHooks hooks, BrowseRecord record, QPointer<MusicService> music,
                                   std::optional<CanvasBoard> board, bool research) {
    // Copied first: the board action ends even when the page that started it has closed.
    const BrowsePageHooks to = hooks;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QCoro::Task<MusicItemSummary> lookup = BrowseMusicActions::boardAlbum(record, music);
    const MusicItemSummary item = co_await lookup;
    sendToBoard(to, item, target, withResearch);
}

QCoro::Task<void> sendArtistToBoard(BrowsePageHooks hooks, BrowseArtist artist, QPointer<MusicService> music,
                                    std::optional<CanvasBoard> board, bool research) {
    const BrowsePageHooks to = hooks;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QCoro::Task<MusicItemSummary> lookup = BrowseMusicActions::boardArtist(artist, music);
    const MusicItemSummary item = co_await lookup;
    sendToBoard(to, item, target, withResearch);
}

} // namespace lirn
