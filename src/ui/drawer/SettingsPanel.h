#pragma once

#include "ui/window/FloatingPanelSurface.h"

#include <functional>

class QScrollArea;

namespace lirn {

class AISettingsStore;
class Defaults;
class MusicService;
class SettingsView;
class Theme;

/// The drawer's settings page: a "Settings" header with a close button above the whole
/// settings view, on the shared floating panel surface. It asks for the height of its whole
/// content, so the window shows it without scrolling when there is room and lets it scroll
/// only when there is not. Escape closes it like the button.
class SettingsPanel : public FloatingPanelSurface {
    Q_OBJECT
public:
    SettingsPanel(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults, Theme *theme,
                  QWidget *parent = nullptr);

    /// Hides the drawer (the stored tab stays).
    std::function<void()> onClose;
    SettingsView *settingsView() const { return m_view; }
    /// Puts the keyboard on the page's first control, as a Tab into the page would.
    void takeKeyboardFocus(Qt::FocusReason reason);

    /// The height of the header, the divider and the whole page at the given width.
    int fittedHeight(int width) const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_header;
    QWidget *m_divider;
    QScrollArea *m_scroll;
    SettingsView *m_view;
};

} // namespace lirn
