/*
 * Shows the window's minimise, maximise and close buttons and carries out their clicks on whatever
 * window holds the view. setButtonLayout() rebuilds the row from a layout, and m_buttons keeps the
 * order of m_layout.buttons so that button() can find one by position. A filter on the window,
 * installed at show, keeps the maximise button's symbol in step with the window state.
 */
#include "ui/window/WindowButtonsView.h"

#include "ui/window/ChromeButton.h"

#include <QEvent>
#include <QHBoxLayout>

namespace lirn {

WindowButtonsView::WindowButtonsView(Theme *theme, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("windowButtons"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    // The empty braces mean the default layout, so there are three buttons before any setting is
    // read.
    setButtonLayout({});
}

void WindowButtonsView::setButtonLayout(const WindowButtonLayout &layout) {
    m_layout = layout;
    // Deleting a button also takes it out of m_row. It happens at once, so this must not be called
    // from a button's own click.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const WindowButtonLayout::Button kind : layout.buttons) {
        QString name, symbol, tip;
        switch (kind) {
        case WindowButtonLayout::Button::minimize:
            name = QStringLiteral("minimize"), symbol = QStringLiteral("window.minimize"),
            tip = tr("Minimise");
            break;
        case WindowButtonLayout::Button::maximize:
            name = QStringLiteral("maximize"), symbol = QStringLiteral("window.maximize"),
            tip = tr("Maximise");
            break;
        case WindowButtonLayout::Button::close:
            name = QStringLiteral("closeWindow"), symbol = QStringLiteral("window.close"), tip = tr("Close");
            break;
        }
        auto *button = new ChromeButton(m_theme, name, symbol, this);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setSymbolSize(13);
        button->setFixedSize(28, 28);
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            // Looked up at each click, so the buttons act on the right window even after the view
            // gets a new parent.
            QWidget *top = window();
            if (kind == WindowButtonLayout::Button::minimize)
                top->showMinimized();
            else if (kind == WindowButtonLayout::Button::maximize)
                top->isMaximized() ? top->showNormal() : top->showMaximized();
            else
                top->close();
        });
        m_row->addWidget(button);
        m_buttons.append(button);
    }
    // A new maximise button starts with the plain symbol, though the window may already be
    // maximised.
    updateMaximizeSymbol();
}

// Relies on the two lists having equal order; a kind the layout leaves out gives null, which
// callers must check.
ChromeButton *WindowButtonsView::button(WindowButtonLayout::Button kind) const {
    const qsizetype index = m_layout.buttons.indexOf(kind);
    return index < 0 ? nullptr : m_buttons.value(index);
}

void WindowButtonsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The view may have changed windows since the last show, so the filter is moved to the present
    // one. The symbol is then refreshed, as state changes before this were not seen.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateMaximizeSymbol();
}

bool WindowButtonsView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateMaximizeSymbol();
    return QWidget::eventFilter(watched, event);
}

void WindowButtonsView::updateMaximizeSymbol() {
    if (ChromeButton *maximize = button(WindowButtonLayout::Button::maximize)) {
        const bool maximized = window()->isMaximized();
        maximize->setSymbolName(maximized ? QStringLiteral("window.restore")
                                          : QStringLiteral("window.maximize"));
        maximize->setToolTip(maximized ? tr("Restore") : tr("Maximise"));
    }
}

} // namespace lirn
