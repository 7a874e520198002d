#include "ui/home/BrowseView.h"

#include "music/MusicService.h"
#include "ui/home/BrowseBoardMenu.h"

#include <QMenu>

namespace lirn {

void BrowseView::boardMenu(QMenu *menu, const QString &kindWord, std::function<void(bool research)> newBoard,
                           std::function<void(const CanvasBoard &)> addToBoard) {
    BrowseBoardMenu::fill(menu, kindWord, m_boards, std::move(newBoard), std::move(addToBoard));
}

void BrowseView::recordMenu(QMenu *menu, const BrowseRecord &record) {
    QPointer<BrowseView> self(this);
    boardMenu(
        menu, QStringLiteral("Album"),
        [self, record](bool research) {
            if (!self)
                return;
            QCoro::Task<void> send = self->sendRecordToBoard(record, std::nullopt, research);
            Q_UNUSED(send);
        },
        [self, record](const CanvasBoard &board) {
            if (!self)
                return;
            // Adding to a board never asks for research from this menu.
            QCoro::Task<void> send = self->sendRecordToBoard(record, board, false);
            Q_UNUSED(send);
        });
}

void BrowseView::artistMenu(QMenu *menu, const BrowseArtist &artist) {
    QPointer<BrowseView> self(this);
    boardMenu(
        menu, QStringLiteral("Artist"),
        [self, artist](bool research) {
            if (!self)
                return;
            QCoro::Task<void> send = self->sendArtistToBoard(artist, std::nullopt, research);
            Q_UNUSED(send);
        },
        [self, artist](const CanvasBoard &board) {
            if (!self)
                return;
            QCoro::Task<void> send = self->sendArtistToBoard(artist, board, false);
            Q_UNUSED(send);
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
