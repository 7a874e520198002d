/*
 * Fetches embedding vectors for music items and phrases, and encyclopedia summaries, from the
 * shared knowledge server. The two vector calls post JSON through perform() and return errors to
 * the caller. The encyclopedia lookup sends a GET straight through the session and never fails;
 * its LookupAnswer says instead whether a miss is final or worth another try. Without a base
 * address none of them sends anything.
 */
#include "knowledge/KnowledgeAPI.h"

#include "core/Json.h"
#include "knowledge/KnowledgeSession.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lirn {

namespace {

// Guards both the embedding items and the encyclopedia lookup; the match is exact, so "Artist" is
// refused.
bool isSubjectKind(const QString &kind) {
    return kind == u"artist" || kind == u"album" || kind == u"song";
}

KnowledgeRequest jsonPost(const QUrl &url, const QJsonObject &body, std::chrono::milliseconds timeout) {
    KnowledgeRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.timeout = timeout;
    request.withHeader("Content-Type", QByteArrayLiteral("application/json"));
    request.body = compactJson(body);
    return request;
}

} // namespace

QCoro::Task<KnowledgeResult<QList<SharedMusicEmbedding>>>
KnowledgeAPI::musicEmbeddings(QList<MusicItem> items, QProcessEnvironment environment, CancelToken cancel) {
    const QList<MusicItem> asked = items;
    QList<SharedMusicEmbedding> result;
    if (asked.isEmpty())
        co_return result;
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        co_return result;
    // Items with another kind or an invalid catalog id are left out silently, so the result can
    // cover fewer items than were asked for. If none remain, the loop below does not run and the
    // empty result is a success.
    QList<MusicItem> kept;
    for (const MusicItem &item : asked)
        if (isSubjectKind(item.kind) && isValidCatalogID(item.id))
            kept.append(item);

    const QUrl url = endpoint(*base, QStringLiteral("v1/embeddings/music"));
    // Batches go out one after another, and mid() shortens the last one: with a cap of 100, 250
    // items would start at 0, 100 and 200 and be sent as 100, 100 and 50.
    for (qsizetype start = 0; start < kept.size(); start += maxMusicItemsPerRequest) {
        QJsonArray batch;
        for (const MusicItem &item : kept.mid(start, maxMusicItemsPerRequest))
            batch.append(QJsonObject{{QStringLiteral("kind"), item.kind}, {QStringLiteral("id"), item.id}});
        const KnowledgeRequest request =
            jsonPost(url, QJsonObject{{QStringLiteral("items"), batch}}, std::chrono::milliseconds(60000));
        auto running = perform(request, cancel);
        const KnowledgeResult<KnowledgeResponse> answer = co_await running;
        // An error in any batch ends the call and discards the vectors already gathered, so the
        // caller gets all batches or none.
        if (!answer)
            co_return answer.error();
        if (answer->status != 200)
            co_return KnowledgeAPIError::badResponse(answer->status);
        const std::optional<QList<SharedMusicEmbedding>> embeddings =
            SharedMusicEmbedding::listFromAnswer(answer->body);
        if (!embeddings)
            co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::decoding);
        result.append(*embeddings);
    }
    co_return result;
}

QCoro::Task<KnowledgeResult<QHash<QString, QList<float>>>>
KnowledgeAPI::poleEmbeddings(QStringList phrases, QProcessEnvironment environment, CancelToken cancel) {
    // Unlike music items, phrases are not split into batches: those past the limit are cut off and
    // get no vector.
    const QStringList asked = phrases.mid(0, maxPolePhrases);
    QHash<QString, QList<float>> none;
    if (asked.isEmpty())
        co_return none;
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        co_return none;
    const KnowledgeRequest request =
        jsonPost(endpoint(*base, QStringLiteral("v1/embeddings/poles")),
                 QJsonObject{{QStringLiteral("phrases"), QJsonArray::fromStringList(asked)}},
                 std::chrono::milliseconds(30000));
    auto running = perform(request, cancel);
    const KnowledgeResult<KnowledgeResponse> answer = co_await running;
    if (!answer)
        co_return answer.error();
    if (answer->status != 200)
        co_return KnowledgeAPIError::badResponse(answer->status);
    const auto poles = poleVectorsFromAnswer(answer->body);
    if (!poles)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::decoding);
    co_return *poles;
}

// Gives just the value, so a final miss and a passing failure look the same; callers that remember
// misses need wikipediaAnswer().
QCoro::Task<std::optional<SharedWikipediaSummary>>
KnowledgeAPI::wikipedia(QString kind, QString title, QString subtitle, QProcessEnvironment environment) {
    auto asking = wikipediaAnswer(kind, title, subtitle, environment);
    const LookupAnswer<SharedWikipediaSummary> answer = co_await asking;
    co_return answer.value;
}

QCoro::Task<LookupAnswer<SharedWikipediaSummary>>
KnowledgeAPI::wikipediaAnswer(QString kind, QString title, QString subtitle,
                              QProcessEnvironment environment) {
    using Answer = LookupAnswer<SharedWikipediaSummary>;
    const QString itemKind = kind;
    const QString itemTitle = title;
    const QString itemSubtitle = subtitle;
    // Asking again with the same input would end the same way, so the miss is definite.
    if (!isSubjectKind(itemKind) || itemTitle.isEmpty())
        co_return Answer::definiteMiss();
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        co_return Answer::definiteMiss();
    KnowledgeRequest request;
    request.url = endpoint(*base, QStringLiteral("v1/wikipedia"));
    // The subtitle is sent even when it is empty.
    request.url.setQuery(encodedQuery({{QStringLiteral("kind"), itemKind},
                                       {QStringLiteral("title"), itemTitle},
                                       {QStringLiteral("subtitle"), itemSubtitle}}),
                         QUrl::StrictMode);
    request.timeout = std::chrono::milliseconds(10000);
    if (!request.url.isValid())
        co_return Answer::definiteMiss();

    // No cancel token is passed, so a caller cannot stop this lookup; it ends with the answer or
    // at a time limit.
    auto sending = KnowledgeSession::shared().send(request);
    const auto sent = co_await sending;
    // Every session error counts as passing, whether a time-out, a lost connection or an answer
    // over the size cap.
    if (!sent)
        co_return Answer::passingFailure();
    // For example, 429 or 503 leaves room for a later try, while 400 or 404 is final.
    if (sent->status != 200)
        co_return isPassingHTTPStatus(sent->status) ? Answer::passingFailure() : Answer::definiteMiss();
    // A 200 whose body cannot be read as a summary is final too.
    std::optional<SharedWikipediaSummary> summary = SharedWikipediaSummary::fromJson(sent->body);
    if (!summary)
        co_return Answer::definiteMiss();
    co_return Answer::found(*summary);
}

} // namespace lirn
