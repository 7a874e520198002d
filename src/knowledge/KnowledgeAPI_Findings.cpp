/*
 * Reads the shared findings about one subject and sends new ones to the server. fetchFindings()
 * parses the whole answer and then drops the findings keepsFinding() does not accept, while
 * contribute() posts a filtered list, and only from a client that contributes and holds a token.
 * Both go through perform() and hand failures back as KnowledgeAPIError values.
 */
#include "knowledge/KnowledgeAPI.h"

#include "core/LinkRules.h"
#include "core/NameKeys.h"
#include "store/InfluenceRelationType.h"

namespace lirn {

namespace {

const std::chrono::milliseconds kFindingsTimeout{45000};

// The public-link test of cited sources (trimmed, https, a dotted host, no user part).
bool isPublicSource(const QString &sourceURL) {
    return normalizedSourceURL(sourceURL).has_value();
}

QByteArray bearer(const QString &token) {
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

} // namespace

// Without a token the request goes out with no Authorization header.
void KnowledgeAPI::authorize(KnowledgeRequest &request) const {
    if (m_token)
        request.withHeader("Authorization", bearer(*m_token));
}

// The subject is compared by name only for artists, with both names normalised first. For other
// kinds the work decides, and only when both sides name one: if "Kind of Blue" is expected, "kind
// of blue" stays, "Blue Train" goes, and a finding without a work stays.
bool KnowledgeAPI::keepsFinding(const SharedFinding &finding, const QString &subjectName,
                                const std::optional<QString> &expectedWork) const {
    if (finding.method != kSharedFindingMethod || !influenceRelationTypeFromRaw(finding.relation) ||
        !isPublicSource(finding.sourceURL))
        return false;
    if (finding.subjectKind != m_kind)
        return false;
    if (m_kind == u"artist")
        return normaliseName(finding.subject) == normaliseName(subjectName);
    if (expectedWork && finding.subjectWork)
        return expectedWork->compare(*finding.subjectWork, Qt::CaseInsensitive) == 0;
    return true;
}

QCoro::Task<KnowledgeResult<QList<SharedFinding>>>
KnowledgeAPI::fetchFindings(QString subjectName, std::optional<QString> expectedWork,
                            CancelToken cancel) const {
    // A member coroutine holds just the this pointer, so the filter after the wait uses this copy
    // and does not read the original object.
    const KnowledgeAPI client = *this;
    const QString subject = subjectName;
    const std::optional<QString> work = expectedWork;
    KnowledgeRequest request;
    request.url = client.m_readEndpoint;
    request.timeout = kFindingsTimeout;
    client.authorize(request);

    auto running = perform(request, cancel);
    const KnowledgeResult<KnowledgeResponse> answer = co_await running;
    if (!answer)
        co_return answer.error();
    // Nothing known about the subject is a successful empty answer, not an error.
    if (answer->status == 404)
        co_return QList<SharedFinding>{};
    if (answer->status != 200)
        co_return KnowledgeAPIError::badResponse(answer->status);
    const std::optional<QList<SharedFinding>> findings = SharedFinding::listFromJson(answer->body);
    if (!findings)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::decoding);
    QList<SharedFinding> kept;
    // Unsuitable findings drop out one by one, whereas a single malformed one has already failed
    // the whole list in listFromJson().
    for (const SharedFinding &finding : *findings)
        if (client.keepsFinding(finding, subject, work))
            kept.append(finding);
    co_return kept;
}

QCoro::Task<KnowledgeResult<void>> KnowledgeAPI::contribute(QList<SharedFinding> findings,
                                                            CancelToken cancel) const {
    const KnowledgeAPI client = *this;
    // Not contributing counts as success, so callers need no check of their own.
    if (!client.m_contributes || !client.m_token)
        co_return KnowledgeResult<void>{};
    QList<SharedFinding> kept;
    // Only findings about an artist as a whole are shared; one tied to a work is left out without
    // an error.
    for (const SharedFinding &finding : findings)
        if (finding.subjectKind == u"artist" && !finding.subjectWork && isPublicSource(finding.sourceURL))
            kept.append(finding);
    if (kept.isEmpty())
        co_return KnowledgeResult<void>{};

    KnowledgeRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = client.m_adminEndpoint;
    request.timeout = kFindingsTimeout;
    request.withHeader("Authorization", bearer(*client.m_token))
        .withHeader("Content-Type", QByteArrayLiteral("application/json"));
    request.body = SharedFinding::listToJson(kept);

    auto running = perform(request, cancel);
    const KnowledgeResult<KnowledgeResponse> answer = co_await running;
    if (!answer)
        co_return answer.error();
    // Just 200 is accepted: a 201 or 204 would come back as badResponse.
    if (answer->status != 200)
        co_return KnowledgeAPIError::badResponse(answer->status);
    co_return KnowledgeResult<void>{};
}

} // namespace lirn
