/*
 * Decides whether a board view may close after a save attempt: the first failure warns, the next
 * one closes unsaved, and a success in between resets the warning.
 */
#include "canvas/CloseAfterSaving.h"

namespace lirn {

CloseAfterSaving::Outcome CloseAfterSaving::afterSaving(bool saved) {
    if (saved) {
        m_warned = false;
        return Outcome::close;
    }
    if (m_warned)
        return Outcome::closeUnsaved;
    m_warned = true;
    return Outcome::warnAndStay;
}

QString CloseAfterSaving::failureText() {
    return QStringLiteral(
        "Lirn could not save the board. Close it again to close without the latest changes.");
}

} // namespace lirn
