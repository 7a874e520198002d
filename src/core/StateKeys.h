#pragma once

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

/// Per-board keys are a prefix followed by the board's id as the page writes it: upper-case,
/// without braces.
inline QString boardKeyText(const QUuid &boardID) {
    return boardID.toString(QUuid::WithoutBraces).toUpper();
}
/// The page's unsaved draft of a board.
inline QString draft(const QUuid &boardID) {
    return QStringLiteral("draft.") + boardKeyText(boardID);
}
inline QString draftPrefix() {
    return QStringLiteral("draft.");
}
/// The page's saved views of a board.
inline QString views(const QUuid &boardID) {
    return QStringLiteral("views.") + boardKeyText(boardID);
}
/// What has been heard on a board's listening paths.
inline QString listening(const QUuid &boardID) {
    return QStringLiteral("listening.") + boardKeyText(boardID);
}

} // namespace lirn::statekeys
