// The keyboard in the AI provider group: a control that closes or is drawn again while it has
// the keyboard (an editor closed by Return, a server chip drawn anew, the use-local hint gone
// once it was used) hands the keyboard to the control that takes its place. Left alone, Qt
// moves it to whatever follows in the window, the canvas, or drops it altogether. And the
// control a research form that cannot run sends the keyboard to.

#include "ui/drawer/SettingsView.h"

#include "ai/AIProviderKind.h"
#include "ai/AISettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace lirn {

SettingsView::KeyboardSpot SettingsView::keyboardSpot() const {
    KeyboardSpot spot;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return spot;
    spot.inside = true;
    spot.widget = focus;
    if (focus->parentWidget() == m_chips)
        spot.serverID = focus->property("serverID").toString();
    else if (focus == m_useLocal && !m_detectedLocal.isEmpty())
        spot.serverID = m_detectedLocal.first().id;
    return spot;
}

void SettingsView::keepKeyboard(const KeyboardSpot &spot) {
    if (!spot.inside)
        return;
    QWidget *was = spot.widget;
    if (was && was->isVisibleTo(this))
        return;
    QWidget *next = nullptr;
    if (!spot.serverID.isEmpty()) {
        for (QPushButton *chip : m_chips->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            if (chip->property("serverID").toString() == spot.serverID)
                next = chip;
    } else if (was == m_keyField || was == m_reveal) {
        next = m_keyButton;
    } else if (was == m_modelField) {
        next = m_modelMenu;
    }
    if (!next || !next->isVisibleTo(this))
        next = m_providerMenu;
    next->setFocus(Qt::OtherFocusReason);
}

QWidget *SettingsView::configurationControl() const {
    if (m_ai && m_ai->provider() == AIProviderKind::customOpenAI && m_ai->customBaseURL().trimmed().isEmpty())
        return m_endpoint;
    if (m_providerOnlyKey && m_providerOnlyKey->isVisibleTo(this))
        return m_providerOnlyKey;
    return m_keyButton;
}

void SettingsView::orderChips(QWidget *rescan) {
    // New chips join the end of the window's focus chain; Tab reads them where they stand.
    QWidget *before = m_modelField;
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        setTabOrder(before, chip);
        before = chip;
    }
    setTabOrder(before, rescan);
}

} // namespace lirn
