#pragma once

#include "ai/page/WebCanvasCard.h"
#include "store/CanvasBoard.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn::bench {

class SoakWorld;

/// One round of what a user does, driven through the real window and page: a new board, three
/// cards from the palette, influences researched, a preview played and paused, an undo and a
/// redo, a board curated from a sentence, a tab switch, Browse and an artist page, the boards
/// home, a tab closed and reopened, and the two new tabs closed. The first board of the run
/// stays open throughout. A step that does not finish reports its work as not done.
class SoakCycle {
public:
    SoakCycle(SoakWorld &world, QUuid anchorBoardID);

    /// Runs the round; false when a step did not finish.
    bool run();
    /// Deletes the two boards the round made (after run), so the number of stored boards stays
    /// the same from round to round; false when one is still stored.
    bool deleteItsBoards();

private:
    bool newBoard(QUuid *boardID, const QString &step);
    bool addFromPalette(int row);
    bool researchInfluences();
    bool playAndPausePreview();
    bool undoAndRedo();
    bool curateBoard();
    bool switchTab();
    bool browseArtist();
    bool boardsHome();
    bool closeAndReopenTab();
    bool closeTabs();

    std::optional<CanvasBoard> storedBoard(const QUuid &boardID) const;
    QList<WebCanvasCard> pageCards() const;
    std::optional<WebCanvasCard> cardOfKind(const QString &kind) const;
    bool waitForResearch(qsizetype requestsBefore, const QString &step);
    bool waitForSwitches(const QString &step);

    SoakWorld &m_world;
    QUuid m_anchor;
    QUuid m_board;
    QUuid m_curated;
};

} // namespace lirn::bench
