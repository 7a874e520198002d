#pragma once

#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/window/CommandPaletteView.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include <QMessageBox>
class QVBoxLayout;
class QWidget;

namespace lirn {

class BoardsHomeView;
class BrowseView;
class ContentAreaFrame;
class BridgeCommandPaletteSource;
class ContentView;
class ExpandedNowPlayingView;
class NowPlayingDockView;
class Theme;
class TopTabBarView;
class StatusPill;
class TldrawCanvasView;

/// The widgets of the main window's content, drawn from ContentView's state on every
/// update(): the tab strip, the layered content area (canvas, Browse, boards home, settings
/// panel, status column), the dock, the overlays and the delete confirmation.
class ContentViewWidgets : public QObject {
    Q_OBJECT
public:
    explicit ContentViewWidgets(ContentView *view);
    ~ContentViewWidgets() override;

    void update();
    /// Puts the canvas at the bottom of the content area.
    void placeCanvas(TldrawCanvasView *canvas);

    TopTabBarView *tabBar() const { return m_tabBar; }
    Theme *theme() const { return m_theme; }
    BoardsHomeView *boardsHome() const { return m_home; }
    BrowseView *browse() const { return m_browse; }
    /// The drawer's pages while they show; null otherwise (each is made afresh when shown).
    SettingsPanel *settingsPanel() const { return m_settings; }
    AIStudioPanel *researchLauncher() const { return m_launcher; }
    /// The palette while it shows; null otherwise.
    CommandPaletteView *commandPalette() const { return m_palette; }
    ExpandedNowPlayingView *expandedPlayer() const { return m_player; }
    NowPlayingDockView *dock() const { return m_dock; }
    QMessageBox *deleteAlert() const { return m_deleteAlert; }
    QList<StatusPill *> pills() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutArea();
    void layoutOverlays();
    void updatePills();
    void updateDeleteAlert();
    void updatePalette();
    void updateDrawer();

    ContentView *m_view;
    Theme *m_theme;
    TopTabBarView *m_tabBar;
    QWidget *m_area;
    QPointer<TldrawCanvasView> m_canvas;
    QWidget *m_emptyCanvas;
    BrowseView *m_browse;
    BoardsHomeView *m_home;
    QPointer<SettingsPanel> m_settings;
    ContentAreaFrame *m_frame;
    QWidget *m_statusColumn;
    QVBoxLayout *m_statusLayout;
    StatusPill *m_saveFailurePill;
    StatusPill *m_loadErrorPill;
    StatusPill *m_pill;
    NowPlayingDockView *m_dock;
    QPointer<AIStudioPanel> m_launcher;
    std::unique_ptr<BridgeCommandPaletteSource> m_paletteSource;
    QPointer<CommandPaletteView> m_palette;
    ExpandedNowPlayingView *m_player;
    QPointer<QMessageBox> m_deleteAlert;
};

} // namespace lirn
