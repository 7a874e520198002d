#pragma once

#include <QAbstractButton>

namespace lirn {

class KeyboardStop;
class TactilePress;
class TabBackgroundState;
class Theme;

/// A toolbar button of the title bar: a tinted symbol on the shared tab background, accent when
/// selected, primary when hovered, secondary otherwise, with the tactile pressed look.
class ChromeButton : public QAbstractButton {
    Q_OBJECT
public:
    /// hoverName identifies the button ("home", "search", ...); it is also its object name.
    ChromeButton(Theme *theme, const QString &hoverName, const QString &symbolName,
                 QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString &symbolName);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    /// Draw the tab background behind the symbol (off for the small close buttons).
    void setDrawsBackground(bool draws);
    /// Symbol size in pixels (14 by default).
    void setSymbolSize(int pixels);
    bool isHovered() const { return m_hovered; }
    /// Make the button a stop of the keyboard's Tab order, with an accent ring while it has the
    /// focus and Space or Return pressing it (the toolbar's buttons; the tabs' close buttons are
    /// not stops, their tab is).
    void setTakesKeyboard(bool takes);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Theme *m_theme;
    QString m_symbolName;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_drawsBackground = true;
    int m_symbolSize = 14;
    TabBackgroundState *m_background;
    TactilePress *m_press;
    KeyboardStop *m_keyboard;
};

} // namespace lirn
