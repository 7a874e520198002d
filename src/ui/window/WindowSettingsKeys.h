#pragma once

#include <QString>
#include <QUuid>

namespace lirn::windowkeys {

/// The chosen appearance, an AppAppearance raw value; "System" when unset.
inline const QString appearance = QStringLiteral("lirn.appearance");
inline const QString lastBoardID = QStringLiteral("lirn.lastBoardID");
inline const QString openBoardIDs = QStringLiteral("lirn.openBoardIDs");
inline const QString rightDrawerTab = QStringLiteral("lirn.rightDrawerTab");

} // namespace lirn::windowkeys
