/*
 * Builds the status sentence for an unusable reply: the error's fixed text, the detail when there
 * is one, and a closing full stop.
 */
#include "research/ResearchReplyError.h"

namespace lirn {

QString researchReplyErrorText(ResearchReplyError error) {
    switch (error) {
    case ResearchReplyError::notJSON:
    case ResearchReplyError::mistypedField:
        return QStringLiteral("The reply could not be read");
    case ResearchReplyError::notAnObject:
        return QStringLiteral("The reply could not be read: it is not a JSON object");
    }
    return QStringLiteral("The reply could not be read");
}

QString ResearchReplyFailure::message() const {
    const QString text = researchReplyErrorText(error);
    // An empty detail drops the colon as well, so no dangling separator is shown.
    return (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail) + QLatin1Char('.');
}

} // namespace lirn
