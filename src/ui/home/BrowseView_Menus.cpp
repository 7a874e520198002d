#include "ui/home/BrowseView.h"

#include "music/MusicService.h"
#include "ui/home/BrowseBoardMenu.h"

#include <QMenu>

namespace lirn {

void BrowseView::boardMenu(QMenu *menu, const QString &kindWord, std::function<void(bool research)> newBoard,
                           std::function<void(const CanvasBoard &)> addToBoard) {
    BrowseBoardMenu::fill(menu, kindWord, m_boards, std::move(newBoard), std::move(addToBoard));
}

void BrowseView::sendingMenu(
    QMenu *menu, const QString &kindWord,
    std::function<QCoro::Task<void>(BrowseView &, std::optional<CanvasBoard>, bool)> send) {
    QPointer<BrowseView> self(this);
    boardMenu(
        menu, kindWord,
        [self, send](bool research) {
            if (!self)
                return;
            QCoro::Task<void> sending = send(*self, std::nullopt, research);
            Q_UNUSED(sending);
        },
        [self, send](const CanvasBoard &board) {
            if (!self)
                return;
            // Adding to a board never asks for research from these menus.
            QCoro::Task<void> sending = send(*self, board, false);
            Q_UNUSED(sending);
        });
}

void BrowseView::recordMenu(QMenu *menu, const BrowseRecord &record) {
    sendingMenu(menu, QStringLiteral("Album"),
                [record](BrowseView &view, std::optional<CanvasBoard> board, bool research) {
                    return view.sendRecordToBoard(record, std::move(board), research);
                });
}

void BrowseView::artistMenu(QMenu *menu, const BrowseArtist &artist) {
    sendingMenu(menu, QStringLiteral("Artist"),
                [artist](BrowseView &view, std::optional<CanvasBoard> board, bool research) {
                    return view.sendArtistToBoard(artist, std::move(board), research);
                });
}

void BrowseView::deliverToBoard(const MusicItemSummary &item, const std::optional<CanvasBoard> &board,
                                bool research) {
    if (board) {
        if (onAddItemToBoard)
            onAddItemToBoard(item, *board, research);
    } else if (onNewBoardWithItem) {
        onNewBoardWithItem(item, research);
    }
}

QCoro::Task<void> BrowseView::sendRecordToBoard(BrowseRecord record, std::optional<CanvasBoard> board,
                                                bool research) {
    const BrowseRecord wanted = record;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QPointer<BrowseView> self(this);
    QCoro::Task<MusicItemSummary> lookup = BrowseBoardMenu::recordItem(m_music, wanted);
    const MusicItemSummary item = co_await lookup;
    if (self)
        self->deliverToBoard(item, target, withResearch);
}

QCoro::Task<void> BrowseView::sendArtistToBoard(BrowseArtist person, std::optional<CanvasBoard> board,
                                                bool research) {
    const BrowseArtist artist = person;
    const std::optional<CanvasBoard> target = board;
    const bool withResearch = research;
    QPointer<BrowseView> self(this);
    QCoro::Task<MusicItemSummary> lookup = BrowseBoardMenu::artistItem(m_music, artist);
    const MusicItemSummary item = co_await lookup;
    if (self)
        self->deliverToBoard(item, target, withResearch);
}

} // namespace lirn
