#pragma once

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace lirn {

class TitleBarChrome;

/// The main window: one window whose content is either the first-launch view or the main
/// content, at least 1020 × 680. Closing it asks the application to quit (closeRequested).
/// The main content draws its own title bar (the tab strip with the window's buttons), so the
/// window drops the system's frame while it shows; the first-launch view keeps the frame.
class LirnMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LirnMainWindow(QWidget *parent = nullptr);

    /// Where the title bar comes from.
    enum class TitleBar { system, drawnByContent };

    /// Shows the content in place of the current one, which is deleted.
    void setContent(QWidget *content, TitleBar titleBar = TitleBar::system);
    QWidget *content() const { return m_content; }

    /// Lets the window close (the quit has been decided).
    void allowClose() { m_mayClose = true; }

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *m_stack = nullptr;
    void setTitleBar(TitleBar titleBar);

    QPointer<QWidget> m_content;
    QPointer<TitleBarChrome> m_chrome;
    bool m_mayClose = false;
};

} // namespace lirn
