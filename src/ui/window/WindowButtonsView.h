#pragma once

#include "ui/window/WindowButtonLayout.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace lirn {

class ChromeButton;
class Theme;

/// The window's own minimise, maximise (restore while maximised) and close buttons, standing in
/// for a system title bar's, in the order of the desktop's button layout.
class WindowButtonsView : public QWidget {
    Q_OBJECT
public:
    explicit WindowButtonsView(Theme *theme, QWidget *parent = nullptr);

    void setButtonLayout(const WindowButtonLayout &layout);
    const WindowButtonLayout &buttonLayout() const { return m_layout; }
    /// The button of that kind, null when the layout leaves it out.
    ChromeButton *button(WindowButtonLayout::Button kind) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateMaximizeSymbol();

    Theme *m_theme;
    QHBoxLayout *m_row;
    WindowButtonLayout m_layout;
    QList<ChromeButton *> m_buttons;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace lirn
