/*
 * Shows one board in a window and writes what the canvas page reports to the workspace store. The
 * constructor picks or creates the board and installs callbacks on the bridge; each reported
 * snapshot then goes through storeSnapshot, which updates the store and, for the shown board,
 * m_board and the view. Closing takes two passes: the first is refused while pending edits are
 * fetched, and the second is let through by m_mayClose.
 */
#include "canvas/CanvasBoardWindow.h"

#include "canvas/ReportedDocument.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasView.h"
#include "core/Clock.h"
#include "platform/desktop/Alerts.h"
#include "store/BoardContent.h"
#include "store/StoreContext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

namespace lirn {

QString CanvasBoardWindow::saveFailureText() {
    return CloseAfterSaving::failureText();
}

CanvasBoardWindow::CanvasBoardWindow(StoreContext &workspace, TldrawCanvasBridge *bridge,
                                     LirnArtworkSchemeHandler::ArtworkLookup artwork, QWidget *parent,
                                     const QString &resourceRoot)
    : QMainWindow(parent), m_workspace(workspace), m_bridge(bridge) {
    setWindowTitle(QStringLiteral("Lirn"));
    setMinimumSize(1020, 680);
    resize(1280, 800);

    m_board = boardToShow();
    if (!m_board || !bridge) {
        setCentralWidget(new QLabel(QStringLiteral("Lirn could not open a board."), this));
        // Nothing has been installed on the bridge at this point, so the window only shows the
        // message.
        return;
    }
    setWindowTitle(m_board->name + QStringLiteral(" — Lirn"));
    // The returned bool tells the bridge whether the document reached the store.
    bridge->onSnapshotChanged = [this](const QUuid &boardID, const QString &json, qint64 itemCount,
                                       bool edited) {
        return storeSnapshot(boardID, json, itemCount, edited);
    };
    bridge->nativeRecords = [this](const QUuid &boardID) {
        BoardNativeRecords records;
        if (StoreResult<NativeContent> content = fetchNativeContent(m_workspace, boardID)) {
            records.nodes = content->nodes;
            records.zones = content->zones;
            records.edges = content->edges;
        }
        return records;
    };
    // A board the page cannot be given stays untouched in the store; say so instead of
    // showing an empty canvas that would be saved over it.
    connect(bridge, &TldrawCanvasBridge::boardLoadErrorChanged, this, [this] {
        if (m_bridge)
            statusBar()->showMessage(m_bridge->boardLoadError());
    });
    connect(bridge, &TldrawCanvasBridge::snapshotRefused, this,
            [this](const QUuid &, const QString &message) { statusBar()->showMessage(message); });
    m_view = new TldrawCanvasView(bridge, std::move(artwork), this, resourceRoot);
    m_view->setBoard(*m_board);
    setCentralWidget(m_view);
    bridge->setBoardVisible(true);
}

CanvasBoardWindow::~CanvasBoardWindow() {
    // Both callbacks capture this window, so they must be cleared here; a later snapshot would
    // otherwise call into a destroyed object.
    if (m_bridge) {
        m_bridge->onSnapshotChanged = nullptr;
        m_bridge->nativeRecords = nullptr;
        m_bridge->setBoardVisible(false);
    }
}

std::optional<CanvasBoard> CanvasBoardWindow::boardToShow() {
    FetchDescriptor newest;
    newest.sortBy = {SortOrder{QStringLiteral("updatedAt"), false}};
    newest.limit = 1;
    StoreResult<QList<CanvasBoard>> boards = m_workspace.fetch<CanvasBoard>(newest);
    // A failed read ends here and does not fall through to creating a board, so a store that
    // cannot be read gains no extra one.
    if (!boards)
        return std::nullopt;
    if (!boards->isEmpty())
        return boards->first();
    StoreResult<QList<CanvasBoard>> all = m_workspace.fetch<CanvasBoard>();
    CanvasBoard board(nextBoardName(all ? *all : QList<CanvasBoard>()), QString(),
                      QStringLiteral("square.grid.2x2"));
    m_workspace.insert(board);
    if (!m_workspace.save()) {
        // Takes the unsaved board back out, so that a later save does not write one that was never
        // shown.
        m_workspace.discardChanges();
        return std::nullopt;
    }
    return board;
}

bool CanvasBoardWindow::storeSnapshot(const QUuid &boardID, const QString &snapshotJSON, qint64 itemCount,
                                      bool edited) {
    // A document may come for a board that is no longer shown (the page flushes the one it
    // leaves): it is stored on that board all the same.
    std::optional<CanvasBoard> target;
    if (m_board && m_board->id == boardID) {
        target = *m_board;
    } else {
        StoreResult<std::optional<CanvasBoard>> found = m_workspace.fetchOne<CanvasBoard>(boardID);
        // A board that cannot be read or is no longer in the store makes the report fail; it is
        // not created again.
        if (!found || !found.value())
            return false;
        target = *found.value();
    }
    // The changes go to a copy. m_board and the view take it only after the save succeeds, so a
    // failed save leaves m_board as it was.
    applyReportedDocument(*target, snapshotJSON, itemCount, edited, Clock::now());
    m_workspace.update(*target);
    if (!m_workspace.save()) {
        m_workspace.discardChanges();
        return false;
    }
    if (m_board && m_board->id == boardID) {
        m_board = target;
        if (m_view)
            m_view->setBoard(*target);
    }
    return true;
}

void CanvasBoardWindow::closeEvent(QCloseEvent *event) {
    // Closes at once when saving is already done, when the bridge is gone, or when the page is not
    // ready to be asked for its edits.
    if (m_mayClose || !m_bridge || !m_bridge->isReady()) {
        event->accept();
        QMainWindow::closeEvent(event);
        return;
    }
    // The page reports edits after a short pause: ask it for what it still holds first.
    event->ignore();
    // Closing again while the first request still waits is refused too, but starts no second
    // coroutine.
    if (!m_closing)
        closeAfterSaving();
}

QCoro::Task<void> CanvasBoardWindow::closeAfterSaving() {
    m_closing = true;
    // The window or the bridge may be destroyed during the await, so both are held weakly and self
    // is tested before any member is touched again.
    QPointer<CanvasBoardWindow> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    // Stays true without a bridge, as there is then no page to wait for.
    bool saved = true;
    if (bridge)
        saved = co_await bridge->takePendingSnapshot();
    if (!self)
        co_return;
    // Cleared before the outcome is judged, so that after a warning the user can try to close
    // again.
    m_closing = false;
    if (m_closeRule.afterSaving(saved) == CloseAfterSaving::Outcome::warnAndStay) {
        statusBar()->showMessage(saveFailureText());
        if (canShowModalAlerts()) {
            // Opened, not run: no event loop inside this coroutine.
            auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), saveFailureText(),
                                          QMessageBox::Ok, this);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->open();
        }
        emit closingFinished(false);
        co_return;
    }
    // Must be set before close(), which enters closeEvent again: that pass sees the flag and
    // accepts instead of asking the page once more.
    m_mayClose = true;
    // Passes on saved and not a plain true, because the rule decides whether to close and the save
    // itself may have failed.
    emit closingFinished(saved);
    close();
}

} // namespace lirn
