#pragma once

// A note on names: `TldrawCanvasBridge`, `TldrawCanvasView` and the board field
// `tldrawSnapshotJSON` keep the names the product has always used for them. The page itself is
// built on React Flow (canvas-web/), and the only board document version the app knows is
// "reactflow-1". See CONTRIBUTING.md for the words used around the bridge.

#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "store/CanvasBoard.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QWebChannel;
class QWebEngineProfile;

namespace lirn {

class CanvasWebPage;
class CanvasWebView;
class DropTargetOutline;
class TldrawCanvasBridge;
class TldrawCanvasCoordinator;
struct MusicItemSummary;

/// Shows one board's canvas: creates the web view that runs the canvas page (with the message
/// channel "lirn" and its own "lirn-art" artwork handler), loads the page, loads the board into
/// it on every appearance and on a change of board, keeps the page's theme in step with the
/// appearance, and adds music items dropped on it to the board.
class TldrawCanvasView : public QWidget {
    Q_OBJECT
public:
    /// The fixed address the page is loaded under (https; a host no server answers).
    static QUrl pageBaseURL();
    /// The page text: "CanvasWeb/index.html" under the resource root, else "index.html" at the
    /// root itself; none when neither can be read.
    static std::optional<QString> loadPageHTML(const QString &resourceRoot);
    /// The page shown when the page bundle is missing.
    static QString missingPageHTML();
    /// The folder beside the executable.
    static QString defaultResourceRoot();
    /// True for debug builds or when LIRN_CANVAS_INSPECTOR=1: the page inspector opens with
    /// F12 or Ctrl+Shift+I. No remote debugging port is ever opened.
    static bool inspectorEnabled();

    /// Builds the web view and starts loading the page. The bridge is marked not ready and
    /// pointed at the new view. resourceRoot empty means defaultResourceRoot().
    TldrawCanvasView(TldrawCanvasBridge *bridge, LirnArtworkSchemeHandler::ArtworkLookup artwork,
                     QWidget *parent = nullptr, const QString &resourceRoot = QString());
    /// Stops any card preview and removes the page's message handler.
    ~TldrawCanvasView() override;

    /// The board to show. A new board id while the view is shown loads it; the same id only
    /// replaces the stored record (it is what the next appearance loads).
    void setBoard(const CanvasBoard &board);
    const std::optional<CanvasBoard> &board() const { return m_board; }

    /// The appearance (until set, it follows the application palette); a change while shown
    /// sends only the theme.
    void setDarkAppearance(bool dark);
    bool isDarkAppearance() const { return m_dark; }

    CanvasWebView *webView() const { return m_webView; }
    CanvasWebPage *webPage() const { return m_page; }
    LirnArtworkSchemeHandler *artworkHandler() const { return m_artwork; }
    TldrawCanvasCoordinator *coordinator() const { return m_coordinator; }
    /// True when the page bundle was missing and the inline page is shown instead.
    bool isShowingMissingPage() const { return m_showingMissingPage; }
    bool isDropTargeted() const;
    /// The opacity of the drop outline now (0.55 while a music drag is over the canvas, else 0).
    double dropOutlineOpacity() const;

signals:
    /// The page (or the inline page) finished loading.
    void pageLoadFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadPage();
    void loadCurrentBoard();
    void addDroppedItems(const QList<MusicItemSummary> &items, const QPointF &position);
    void applyAppearanceColors();
    /// Takes on the dark or light appearance, telling a shown page; nothing when unchanged.
    void switchAppearance(bool dark);
    void openInspector();
    bool paletteIsDark() const;

    QPointer<TldrawCanvasBridge> m_bridge;
    QString m_resourceRoot;
    QWebEngineProfile *m_profile = nullptr;
    LirnArtworkSchemeHandler *m_artwork = nullptr;
    CanvasWebPage *m_page = nullptr;
    CanvasWebView *m_webView = nullptr;
    QWebChannel *m_channel = nullptr;
    TldrawCanvasCoordinator *m_coordinator = nullptr;
    DropTargetOutline *m_outline = nullptr;
    QPointer<QWidget> m_inspector;
    std::optional<CanvasBoard> m_board;
    bool m_appeared = false;
    bool m_dark = false;
    bool m_appearanceSet = false;
    bool m_showingMissingPage = false;
};

} // namespace lirn
