/*
 * Turns history errors into user-facing text, where message() lets a store failure speak for
 * itself and otherwise joins the fixed text and the detail.
 */
#include "ai/ResearchHistoryError.h"

namespace lirn {

QString researchHistoryErrorText(ResearchHistoryError error) {
    switch (error) {
    case ResearchHistoryError::storeFailed:
        return QStringLiteral("The research history could not be reached in the store.");
    case ResearchHistoryError::unreadable:
        // Ends in a colon because message() appends the parser's message after a space.
        return QStringLiteral("The board's research history could not be read:");
    case ResearchHistoryError::damaged:
        return QStringLiteral("The board's research history is damaged and cannot be read.");
    case ResearchHistoryError::boardGone:
        return QStringLiteral("The board of this research no longer exists.");
    }
    return QStringLiteral("The board's research history is damaged and cannot be read.");
}

QString ResearchHistoryFailure::message() const {
    // With a store failure present, both error and detail are ignored.
    if (store)
        return store->message();
    const QString text = researchHistoryErrorText(error);
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

} // namespace lirn
