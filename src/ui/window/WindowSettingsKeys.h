#pragma once

#include <QString>
#include <QUuid>

namespace lirn::windowkeys {

/// The chosen appearance, an AppAppearance raw value; "System" when unset.
inline const QString appearance = QStringLiteral("lirn.appearance");
inline const QString lastBoardID = QStringLiteral("lirn.lastBoardID");
inline const QString openBoardIDs = QStringLiteral("lirn.openBoardIDs");
inline const QString rightDrawerTab = QStringLiteral("lirn.rightDrawerTab");

/// The text form of a board id in keys and lists: 36 characters, upper-case hexadecimal.
inline QString boardIDText(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

/// "draft." + the board id: the placeholder name of a board that has no lasting name yet.
inline QString draftKey(const QUuid &id) {
    return QStringLiteral("draft.") + boardIDText(id);
}

} // namespace lirn::windowkeys
