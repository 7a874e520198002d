/*
 * Turns an error's code into one English sentence; only badResponse draws on another field, the
 * HTTP status.
 */
#include "knowledge/KnowledgeAPIError.h"

namespace lirn {

QString KnowledgeAPIError::description() const {
    // There is no default label, so a compiler that warns about unhandled enumerators can point to
    // a code added without a text.
    switch (code) {
    case Code::badResponse:
        return QStringLiteral("Shared research returned HTTP %1.").arg(status);
    case Code::rateLimited:
        return QStringLiteral(
            "Daily free research limit reached. Add your own AI key in Settings for unlimited research.");
    // KnowledgeAPI::perform() picks this code for a 429 whose body names "daily_budget_reached";
    // its other 429 answers get the text above.
    case Code::dailyBudgetReached:
        return QStringLiteral(
            "Shared research is busy right now. Add your own AI key in Settings or try again tomorrow.");
    case Code::transport:
        return QStringLiteral("Shared research could not be reached.");
    case Code::timedOut:
        return QStringLiteral("Shared research did not answer in time.");
    case Code::tooLarge:
        return QStringLiteral("Shared research sent an answer larger than Lirn accepts.");
    case Code::badServerResponse:
        return QStringLiteral("Shared research sent an answer that is not HTTP.");
    case Code::decoding:
        return QStringLiteral("Shared research sent an answer that could not be read.");
    case Code::encoding:
        return QStringLiteral("The request to shared research could not be written.");
    case Code::cancelled:
        return QStringLiteral("The request to shared research was cancelled.");
    }
    // Reached only by a value that matches no case; the text is then a null string.
    return {};
}

} // namespace lirn
