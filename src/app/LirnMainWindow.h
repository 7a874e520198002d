#pragma once

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;

namespace lirn {

/// The main window: one window whose content is either the first-launch view or the main
/// content, at least 1020 × 680. Closing it asks the application to quit (closeRequested).
class LirnMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LirnMainWindow(QWidget *parent = nullptr);

    /// Shows the content in place of the current one, which is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    /// Lets the window close (the quit has been decided).
    void allowClose() { m_mayClose = true; }

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *m_stack = nullptr;
    QPointer<QWidget> m_content;
    bool m_mayClose = false;
};

} // namespace lirn
