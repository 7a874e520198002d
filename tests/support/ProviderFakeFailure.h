#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace lirn::test {

/// How a provider fake answers the next requests instead of a normal reply.
enum class ProviderFakeFailure {
    none,
    rateLimited,   ///< 429 with "retry-after", as the service sends it
    serverError,   ///< 500 with the service's error body
    malformedJSON, ///< 200 with a body that is not JSON
    emptyObject,   ///< 200 with "{}"
};

/// One web source a fake's search tool "found".
struct FakeSource {
    QString url;
    QString title;
    QString passage;
};

} // namespace lirn::test
