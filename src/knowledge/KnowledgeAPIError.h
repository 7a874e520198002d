#pragma once

#include <QString>

namespace lirn {

/// Why a request to the shared knowledge server failed. The first three codes are the
/// server's own answers; the others are what the transport or the client itself ran into.
/// Descriptions never carry a token, a body or an address.
struct KnowledgeAPIError {
    enum class Code {
        badResponse,        ///< an HTTP status the call does not accept (status holds it)
        rateLimited,        ///< 429: the free daily research limit
        dailyBudgetReached, ///< 429 with {"error": "daily_budget_reached"}
        transport,          ///< no answer: no connection, or a connection broken off
        timedOut,           ///< the answer was not complete by its deadline
        tooLarge,           ///< the answer passed its size cap and was dropped unread
        badServerResponse,  ///< an answer that is not HTTP
        decoding,           ///< a body that is not the expected JSON
        encoding,           ///< a request body that could not be written
        cancelled,          ///< the caller's cancel token was set
    };

    Code code = Code::transport;
    /// The HTTP status for badResponse; 0 otherwise.
    int status = 0;

    static KnowledgeAPIError badResponse(int status) { return {Code::badResponse, status}; }
    static KnowledgeAPIError of(Code code) { return {code, 0}; }

    /// The text a caller shows, e.g. "Shared research returned HTTP 500.".
    QString description() const;

    bool operator==(const KnowledgeAPIError &other) const = default;
};

} // namespace lirn
