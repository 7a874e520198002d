/*
 * Presents the revealed sleeves of the collage to assistive tools as child elements of one
 * graphic. The factory wraps the widget when Qt asks for its interface, and the number of children
 * is worked out from the widget on every call. Children are made on first request and handed to
 * Qt's interface cache, while m_sleeves keeps their ids so that one index keeps giving the same
 * element. Hit tests and index lookups pass through the same count.
 */
#include "ui/onboarding/WelcomeCoversAccessible.h"

#include "ui/onboarding/WelcomeCovers.h"

#include <QPointer>

namespace lirn {

/// One sleeve in view: a picture with its record's title and the story of its link.
class WelcomeCoversAccessible::Sleeve : public QAccessibleInterface {
public:
    Sleeve(WelcomeCovers *covers, int index) : m_covers(covers), m_index(index) {}

    // Qt's cache can hold a sleeve longer than the widget lives; the QPointer then turns null and
    // the interface reports itself invalid.
    bool isValid() const override { return !m_covers.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_covers ? m_covers->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_covers); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const WelcomeCovers::Sleeve &sleeve = WelcomeCovers::sleeves()[size_t(m_index)];
        switch (kind) {
        case QAccessible::Name:
            return sleeve.title;
        case QAccessible::Description:
        case QAccessible::Help:
            return sleeve.connection;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        if (!m_covers)
            return {};
        const QRect local = m_covers->sleeveBounds(m_index);
        return QRect(m_covers->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // revealed() is the index of the last sleeve in view: at 2, sleeves 0 to 2 are visible and
        // 3 is not.
        state.invisible = !m_covers || m_covers->revealed() < m_index;
        return state;
    }
    int index() const { return m_index; }

private:
    QPointer<WelcomeCovers> m_covers;
    int m_index;
};

WelcomeCoversAccessible::WelcomeCoversAccessible(WelcomeCovers *covers)
    : QAccessibleWidget(covers, QAccessible::Graphic) {}

void WelcomeCoversAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            auto *covers = qobject_cast<WelcomeCovers *>(object);
            // Qt asks the factories once for each class name up the inheritance chain, so only the
            // collage's own name is answered.
            if (!covers || className != QLatin1String(WelcomeCovers::staticMetaObject.className()))
                return nullptr;
            return new WelcomeCoversAccessible(covers);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

WelcomeCovers *WelcomeCoversAccessible::covers() const {
    return static_cast<WelcomeCovers *>(widget());
}

int WelcomeCoversAccessible::childCount() const {
    // The sleeves come into view in order; the revealed ones are the first ones.
    const WelcomeCovers *shown = covers();
    return shown && !shown->needsSpace() ? shown->revealed() + 1 : 0;
}

QAccessibleInterface *WelcomeCoversAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // The id may outlive its cache entry; the lookup then gives null, and a new sleeve takes over
    // the index below.
    if (const auto id = m_sleeves.constFind(index); id != m_sleeves.cend())
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(*id))
            return known;
    auto *sleeve = new Sleeve(covers(), index);
    // Registering passes ownership to Qt's cache, so nothing here deletes the sleeve.
    m_sleeves.insert(index, QAccessible::registerAccessibleInterface(sleeve));
    return sleeve;
}

int WelcomeCoversAccessible::indexOfChild(const QAccessibleInterface *child) const {
    for (auto it = m_sleeves.cbegin(); it != m_sleeves.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    return -1;
}

QAccessibleInterface *WelcomeCoversAccessible::childAt(int x, int y) const {
    const WelcomeCovers *shown = covers();
    if (!shown)
        return nullptr;
    // child() checks the range, so a hit outside the revealed sleeves gives null.
    return child(shown->sleeveAt(shown->mapFromGlobal(QPoint(x, y))));
}

} // namespace lirn
