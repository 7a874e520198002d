#pragma once

#include <QFrame>

#include <functional>

namespace lirn {

class AISettingsStore;
class Defaults;
class MusicService;
class SettingsView;
class Theme;

/// The drawer's settings page: a "Settings" header with a close button above the whole
/// settings view, on the floating panel surface. Escape closes it like the button.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    SettingsPanel(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults, Theme *theme,
                  QWidget *parent = nullptr);

    /// Hides the drawer (the stored tab stays).
    std::function<void()> onClose;
    SettingsView *settingsView() const { return m_view; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
    SettingsView *m_view;
};

} // namespace lirn
