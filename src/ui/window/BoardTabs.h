#pragma once

#include "store/CanvasBoard.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lirn {

class BoardSaving;
class CanvasTask;
class Defaults;
class TldrawCanvasBridge;

/// The window's open board tabs, kept apart from the view that draws them: their order, the
/// selected one, the recently closed ones and where each stood, closing (what the page still
/// holds of the board is stored first; an untouched draft goes), their keeping in the defaults
/// for the next start, and the switch of the canvas to the selected board, one switch after
/// another. What the view shows besides (the home, the drawer) is the view's.
class BoardTabs : public QObject {
    Q_OBJECT
public:
    /// The boards come from `boards`; `busyBoards` names those that work still runs on (they
    /// are never discarded as untouched drafts).
    BoardTabs(BoardSaving *boards, Defaults *defaults, TldrawCanvasBridge *bridge,
              std::function<QSet<QUuid>()> busyBoards, QObject *parent = nullptr);
    ~BoardTabs() override;

    const QList<QUuid> &openBoardIDs() const { return m_openBoardIDs; }
    std::optional<QUuid> selectedBoardID() const { return m_selectedBoardID; }
    std::optional<CanvasBoard> selectedBoard() const;
    /// The boards of the open tabs, in tab order.
    QList<CanvasBoard> openBoards() const;
    const QList<QUuid> &recentlyClosed() const { return m_recentlyClosed; }
    const QSet<QUuid> &closingTabs() const { return m_closingTabs; }
    /// The board the canvas shows or is switching to.
    std::optional<QUuid> canvasBoardID() const { return m_canvasBoardID; }
    /// True while a tab switch or close waits for the page.
    bool isSwitchingBoards() const { return m_switching > 0; }

    /// Gives the board a tab (at the end, when it has none) and selects it.
    void open(const QUuid &boardID);
    /// Closes a board's tab once the page's pending document of it is stored; an untouched draft
    /// that nothing works on is deleted instead of kept. Runs on its own; once per board at a time.
    void close(const CanvasBoard &board);
    /// Puts the most recently closed board that still exists back where its tab stood (after
    /// the tab it followed when that is still open, else at its old index) and returns it, to be
    /// opened; none when no closed board is left.
    std::optional<CanvasBoard> takeReopened();
    /// Whether takeReopened would find a board: one of the closed boards still exists.
    bool canReopen() const;
    /// The board of the open tab `step` places after the selected one (before it when
    /// negative), wrapping around the row; from the home, the first or last tab.
    std::optional<CanvasBoard> adjacent(int step, bool fromHome) const;
    void remove(const QUuid &boardID);
    /// Moves a tab to another position (the tab strip's drag); kept.
    void move(const QUuid &boardID, int toIndex);
    void select(std::optional<QUuid> id);
    /// Opens the tabs kept from the last run (those whose boards still exist), or the last or
    /// oldest board at a first start, and selects the last board shown.
    void restore();

signals:
    /// The tabs, the selection or a switch under way changed.
    void changed();
    /// The canvas is to show this board now (the selected one, once the board it leaves is stored).
    void showBoard(const lirn::CanvasBoard &board);
    /// The last tab went: nothing is selected.
    void allClosed();
    /// A tab switch or close finished its work with the page.
    void switchFinished();
    /// Closing a tab failed; the text says so to the user.
    void failed(const QString &text);

private:
    /// Where a closed tab stood in the row: after which tab (none: it was first), at which index.
    struct ClosedTabPlace {
        std::optional<QUuid> after;
        qsizetype index = 0;
    };

    void persist();
    /// A deleted board leaves every list here.
    void forgetBoard(const QUuid &boardID);
    QCoro::Task<void> runClose(QUuid boardID);
    /// Shows the selected board on the canvas: pulls the page's pending document of the
    /// board it leaves, stores it, then shows the new one; switches run one after another.
    QCoro::Task<void> showSelectedBoard();

    BoardSaving *m_boards;
    QPointer<Defaults> m_defaults;
    QPointer<TldrawCanvasBridge> m_bridge;
    std::function<QSet<QUuid>()> m_busyBoards;
    QList<QUuid> m_openBoardIDs;
    std::optional<QUuid> m_selectedBoardID;
    QList<QUuid> m_recentlyClosed;
    QHash<QUuid, ClosedTabPlace> m_closedTabPlaces;
    QSet<QUuid> m_closingTabs;
    std::optional<QUuid> m_canvasBoardID;
    int m_switching = 0;
    std::shared_ptr<CanvasTask> m_switchChain;
};

} // namespace lirn
