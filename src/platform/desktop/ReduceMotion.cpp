/*
 * Keeps a motion flag in step with the portal's animation setting and signals when it flips.
 */
#include "platform/desktop/ReduceMotion.h"

#include "platform/desktop/DesktopPortalSettings.h"

namespace lirn {

ReduceMotion::ReduceMotion(DesktopPortalSettings *portal, QObject *parent)
    : QObject(parent), m_portal(portal) {
    if (m_portal) {
        connect(m_portal, &DesktopPortalSettings::enableAnimationsChanged, this, &ReduceMotion::follow);
        // An absent optional never equals false, so an unknown setting leaves the flag off. No
        // signal is sent here.
        m_enabled = m_portal->enableAnimations() == false;
    }
}

void ReduceMotion::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed(enabled);
}

void ReduceMotion::follow() {
    setEnabled(m_portal && m_portal->enableAnimations() == false);
}

} // namespace lirn
