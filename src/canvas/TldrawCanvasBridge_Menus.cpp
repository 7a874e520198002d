// Native context menus for the page.

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasMenuTarget.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace lirn {

namespace {

/// Menu texts are the page's own words: "&" is a plain character, not a mnemonic.
QString menuText(const QString &title) {
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

QMenu *TldrawCanvasBridge::buildCanvasMenu(const QList<CanvasMenuRequest::Entry> &entries,
                                           CanvasMenuTarget *target, QWidget *parent) {
    auto *menu = new QMenu(parent);
    for (const CanvasMenuRequest::Entry &entry : entries) {
        if (entry.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        if (entry.children) {
            QMenu *submenu = buildCanvasMenu(*entry.children, target, menu);
            submenu->setTitle(menuText(entry.title));
            menu->addMenu(submenu);
            continue;
        }
        QAction *action = menu->addAction(menuText(entry.title));
        if (!entry.index) {
            action->setEnabled(false);
            continue;
        }
        const qint64 index = *entry.index;
        action->setData(index);
        QObject::connect(action, &QAction::triggered, target, [target, index] { target->choose(index); });
    }
    return menu;
}

void TldrawCanvasBridge::showCanvasMenu(const CanvasMenuRequest &request) {
    QWidget *view = webView();
    if (!view)
        return;

    auto *target = new CanvasMenuTarget;
    QMenu *menu = buildCanvasMenu(request.entries, target, view);
    // One target per menu; it goes with the menu.
    target->setParent(menu);

    const double y0 = request.above ? request.y - menu->sizeHint().height() : request.y;
    const QPoint anchor = view->mapToGlobal(QPoint(qRound(request.x), qRound(y0)));

    // A chosen item fires after the menu has begun to close, so the answer goes out on the
    // next turn of the event loop, once the choice is known. If the view (and with it the
    // menu) goes first, the choice is lost and nothing is answered.
    const qint64 id = request.id;
    QPointer<QMenu> menuGuard(menu);
    QPointer<CanvasMenuTarget> targetGuard(target);
    QObject::connect(menu, &QMenu::aboutToHide, this, [this, menuGuard, targetGuard, id] {
        QTimer::singleShot(0, this, [this, menuGuard, targetGuard, id] {
            if (!menuGuard || !targetGuard)
                return;
            const qint64 selected = targetGuard->selected();
            menuGuard->deleteLater();
            finishMenu(id, selected);
        });
    });
    menu->popup(anchor);
}

void TldrawCanvasBridge::finishMenu(qint64 id, qint64 selected) {
    evaluateFireAndForget(QStringLiteral("window.lirnBridge?.finishMenu(") + QString::number(id) +
                          QStringLiteral(", ") + QString::number(selected) + QLatin1Char(')'));
}

} // namespace lirn
