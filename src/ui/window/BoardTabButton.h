#pragma once

#include "ui/window/TabBarItem.h"

#include <QWidget>

class QLineEdit;

namespace lirn {

class ChromeButton;
class ProgressSpinner;
class TabBackgroundState;
class Theme;

/// One board tab of the title-bar strip: the title (accent and semibold when active), a spinner
/// before it while the board is busy, a close button on the active tab, and the rename field
/// in place of the title while a rename is in progress. A middle click anywhere on the tab asks
/// to close it, active or not.
class BoardTabButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;
    static constexpr int maximumTitleWidth = 170;

    BoardTabButton(Theme *theme, const TabBarItem &item, QWidget *parent = nullptr);

    const TabBarItem &item() const { return m_item; }
    void setItem(const TabBarItem &item);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }

    /// Shows the rename field with the current title, selected, and focuses it.
    void startRename();
    bool isRenaming() const { return m_renameField != nullptr; }
    /// The rename field while renaming (for the window's focus handling), else null.
    QLineEdit *renameField() const { return m_renameField; }
    ChromeButton *closeButton() const { return m_closeButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    /// A left click (press and release on the tab without a drag).
    void clicked();
    void doubleClicked();
    void closeRequested();
    /// The rename ended with this non-blank, trimmed title.
    void renameCommitted(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishRename(bool commit);
    void layoutChildren();
    QFont titleFont() const;
    int leadingPadding() const { return m_active ? 12 : 13; }
    int trailingPadding() const { return m_active ? 30 : 13; }
    void styleRenameField();

    Theme *m_theme;
    TabBarItem m_item;
    bool m_active = false;
    bool m_hovered = false;
    bool m_pressed = false;
    ChromeButton *m_closeButton;
    QLineEdit *m_renameField = nullptr;
    ProgressSpinner *m_spinner;
    TabBackgroundState *m_background;
};

} // namespace lirn
