#pragma once

#include "canvas/CloseAfterSaving.h"

#include <QMainWindow>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace lirn {

class ContentView;

/// The main window around ContentView: at least 1020 × 680, titled "Lirn". Closing it first
/// stores what the page still holds and every board whose save failed; when that fails the
/// window stays open once and says so, and the next close goes through.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static QString saveFailureText() { return CloseAfterSaving::failureText(); }

    explicit MainWindow(ContentView *content, QWidget *parent = nullptr);
    ContentView *content() const { return m_content; }

signals:
    /// The window has tried to store the boards before closing (true: all saved).
    void closingFinished(bool saved);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<void> closeAfterSaving();

    QPointer<ContentView> m_content;
    CloseAfterSaving m_closeRule;
    bool m_closing = false;
    bool m_mayClose = false;
};

} // namespace lirn
