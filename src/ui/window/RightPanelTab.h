#pragma once

#include <QString>

namespace lirn {

/// The right drawer's panels, stored by raw text under "lirn.rightDrawerTab".
enum class RightPanelTab { ai, settings };

inline QString rawValue(RightPanelTab tab) {
    return tab == RightPanelTab::settings ? QStringLiteral("Settings") : QStringLiteral("Research");
}

/// A missing or unknown text reads as the research tab.
inline RightPanelTab rightPanelTabFromRaw(const QString &raw) {
    return raw == QStringLiteral("Settings") ? RightPanelTab::settings : RightPanelTab::ai;
}

} // namespace lirn
