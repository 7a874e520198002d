/*
 * Looks up credits on the shared knowledge server: a list filtered by kind and search text, or the
 * detail of one named credit. Both lookups check the kind, take the base address from the
 * environment they are given and send one GET through the shared session. Failures are quiet: they
 * come back as an empty list or nullopt, so a caller cannot tell a broken connection from a credit
 * the server does not know.
 */
#include "knowledge/KnowledgeAPI.h"

#include "knowledge/KnowledgeSession.h"
#include "knowledge/URLPathSegment.h"

namespace lirn {

namespace {

// The match is exact, so "Author" is refused. creditDetailURL() relies on this check when it puts
// the kind into a path unencoded.
bool isCreditKind(const QString &kind) {
    return kind == u"author" || kind == u"publisher" || kind == u"speaker";
}

} // namespace

QCoro::Task<QList<CreditSummary>> KnowledgeAPI::credits(QString kind, QString search, int minimumArtistCount,
                                                        int limit, QProcessEnvironment environment,
                                                        CancelToken cancel) {
    const QString creditKind = kind;
    const QString text = search;
    const CancelToken cancelled = cancel;
    if (!isCreditKind(creditKind))
        co_return QList<CreditSummary>{};
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        co_return QList<CreditSummary>{};

    QList<QPair<QString, QString>> query{{QStringLiteral("kind"), creditKind},
                                         {QStringLiteral("limit"), QString::number(limit)},
                                         {QStringLiteral("minArtists"), QString::number(minimumArtistCount)}};
    // A blank search leaves "q" out altogether; any other text is sent untrimmed.
    if (!text.trimmed().isEmpty())
        query.append({QStringLiteral("q"), text});
    KnowledgeRequest request;
    request.url = endpoint(*base, QStringLiteral("v1/credits"));
    // The query is already percent-encoded, so strict mode takes it as it stands; a malformed one
    // makes the URL invalid and ends the call below.
    request.url.setQuery(encodedQuery(query), QUrl::StrictMode);
    request.timeout = std::chrono::milliseconds(10000);
    if (!request.url.isValid())
        co_return QList<CreditSummary>{};

    auto sending = KnowledgeSession::shared().send(request, cancelled);
    const auto answer = co_await sending;
    if (!answer || answer->status != 200)
        co_return QList<CreditSummary>{};
    co_return CreditSummary::listFromJson(answer->body).value_or(QList<CreditSummary>{});
}

std::optional<QUrl> KnowledgeAPI::creditDetailURL(const QUrl &base, const QString &kind,
                                                  const QString &name) {
    if (!isCreditKind(kind))
        return std::nullopt;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The name is one path segment: a "/" in it is encoded, never a step to another path.
    const std::optional<QString> segment = encodedURLPathSegment(trimmed);
    if (!segment)
        return std::nullopt;
    // Only the name needs encoding, as the kind is one of three plain words: "speaker" and " AC/DC
    // " give v1/credits/speaker/AC%2FDC.
    const QUrl url = endpoint(base, QStringLiteral("v1/credits/") + kind + u'/' + *segment);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<CreditDetail>>
KnowledgeAPI::creditDetail(QString kind, QString name, QProcessEnvironment environment, CancelToken cancel) {
    const QString creditKind = kind;
    const QString creditName = name;
    const CancelToken cancelled = cancel;
    // creditDetailURL() repeats these checks; here they stop bad input before the environment is
    // read.
    if (!isCreditKind(creditKind) || creditName.trimmed().isEmpty())
        co_return std::nullopt;
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        co_return std::nullopt;
    const std::optional<QUrl> url = creditDetailURL(*base, creditKind, creditName);
    if (!url)
        co_return std::nullopt;

    KnowledgeRequest request;
    request.url = *url;
    request.timeout = std::chrono::milliseconds(12000);
    auto sending = KnowledgeSession::shared().send(request, cancelled);
    const auto answer = co_await sending;
    // A 404 and a lost connection end alike here.
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    co_return CreditDetail::fromJson(answer->body);
}

} // namespace lirn
