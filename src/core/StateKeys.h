#pragma once

#include "core/IDText.h"

#include <QString>
#include <QUuid>

/// Keys of the state kept in the user defaults under plain dotted names (application settings
/// begin with "lirn." and are declared by their own area). Each key is spelled here only.
namespace lirn::statekeys {

/// Set once the first-launch setup has finished.
inline QString setupComplete() {
    return QStringLiteral("setup.complete");
}
/// Whether the user connected Apple Music; absent until they chose.
inline QString musicConnected() {
    return QStringLiteral("music.connected");
}
/// The page's "listen later" list (an array of objects).
inline QString listenLater() {
    return QStringLiteral("listenLater");
}

// Per-board keys are a prefix followed by the board's id as the page writes it.
/// The placeholder name of a board that has no lasting name yet (a draft).
inline QString draft(const QUuid &boardID) {
    return QStringLiteral("draft.") + idText(boardID);
}
inline QString draftPrefix() {
    return QStringLiteral("draft.");
}
/// The page's saved views of a board.
inline QString views(const QUuid &boardID) {
    return QStringLiteral("views.") + idText(boardID);
}
/// What has been heard on a board's listening paths.
inline QString listening(const QUuid &boardID) {
    return QStringLiteral("listening.") + idText(boardID);
}

} // namespace lirn::statekeys
