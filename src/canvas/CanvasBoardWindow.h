#pragma once

#include "canvas/CloseAfterSaving.h"
#include "canvas/LirnArtworkSchemeHandler.h"
#include "store/CanvasBoard.h"

#include <QMainWindow>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace lirn {

class StoreContext;
class TldrawCanvasBridge;
class TldrawCanvasView;

/// A plain window that shows one board in the canvas: the most recently updated board of the
/// workspace, or a new one when there is none. What the page reports is saved on the board
/// right away, and closing the window first pulls the document the page has not reported yet.
class CanvasBoardWindow : public QMainWindow {
    Q_OBJECT
public:
    /// The text shown when the board could not be saved on closing (the next close closes anyway).
    static QString saveFailureText();

    CanvasBoardWindow(StoreContext &workspace, TldrawCanvasBridge *bridge,
                      LirnArtworkSchemeHandler::ArtworkLookup artwork, QWidget *parent = nullptr,
                      const QString &resourceRoot = QString());
    ~CanvasBoardWindow() override;

    /// The board shown; none when the workspace could not be read or written.
    const std::optional<CanvasBoard> &board() const { return m_board; }
    TldrawCanvasView *canvasView() const { return m_view; }

    /// Stores a reported document on its board and saves it (updatedAt only when edited); true
    /// when the board was found and the save succeeded.
    bool storeSnapshot(const QUuid &boardID, const QString &snapshotJSON, qint64 itemCount, bool edited);

signals:
    /// The window has pulled the page's last document (true: it was saved); it closes unless the
    /// save failed for the first time.
    void closingFinished(bool saved);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::optional<CanvasBoard> boardToShow();
    QCoro::Task<void> closeAfterSaving();

    StoreContext &m_workspace;
    QPointer<TldrawCanvasBridge> m_bridge;
    TldrawCanvasView *m_view = nullptr;
    std::optional<CanvasBoard> m_board;
    bool m_closing = false;
    bool m_mayClose = false;
    CloseAfterSaving m_closeRule;
};

} // namespace lirn
