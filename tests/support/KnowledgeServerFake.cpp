/*
 * Serves findings, credits, vectors and summaries over loopback from hash tables and a list that
 * tests fill beforehand. The constructor ties each endpoint to a handler and wraps every one in
 * the same queue step, which may answer 202 before the handler is asked. Handlers look entries up
 * under joined string keys, so a setter and its handler must build the key in the same way.
 * Unknown subjects give 404 and malformed requests 400, while the batch endpoints leave unknown
 * entries out. The admin endpoint is the one that stores what a client sends.
 */
#include "support/KnowledgeServerFake.h"

#include <QJsonDocument>

namespace lirn::test {

namespace {

// Each refusal has the same body, an object whose "error" is the code, so a test can check the
// code as well as the status.
CannedResponse error(const QString &code, int status) {
    return CannedResponse::json(QJsonObject{{QStringLiteral("error"), code}}, status);
}

// The path's segments as sent, each decoded on its own (so "%2F" stays inside its segment).
QStringList decodedSegments(const QString &encodedPath) {
    // Splitting comes before decoding: "/v1/credits/author/A%2FB" gives five segments, the last
    // one "A/B". Decoded first, it would split into six and the name would be lost.
    QStringList segments = encodedPath.split(u'/');
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

} // namespace

KnowledgeServerFake::KnowledgeServerFake(QObject *parent) : LoopbackHttpServer(parent) {
    // The patterns take digits as ids, so a path with another kind of id does not match these
    // routes. The capturing lambdas may hold references, because the queue step calls the handler
    // before it returns.
    routeMatch("GET", QRegularExpression(QStringLiteral("^/v1/artists/([0-9]+)/influences$")),
               [this](const RecordedRequest &request) {
                   return queued(request,
                                 [&] { return findings(u"artist/"_qs + request.captures.value(0)); });
               });
    routeMatch("GET", QRegularExpression(QStringLiteral("^/v1/influences/(album|song)/([0-9]+)$")),
               [this](const RecordedRequest &request) {
                   return queued(request, [&] {
                       return findings(request.captures.value(0) + u'/' + request.captures.value(1));
                   });
               });
    routeMatch("POST", QRegularExpression(QStringLiteral("^/admin/artists/([0-9]+)/influences$")),
               [this](const RecordedRequest &request) {
                   return queued(request, [&] { return contribution(request); });
               });
    route("GET", QStringLiteral("/v1/credits"), [this](const RecordedRequest &request) {
        return queued(request, [&] { return creditList(request); });
    });
    // A prefix route, because the name can be any text; the handler itself checks that the path
    // has the right number of segments.
    routePrefix("GET", QStringLiteral("/v1/credits/"), [this](const RecordedRequest &request) {
        return queued(request, [&] { return creditDetail(request); });
    });
    route("POST", QStringLiteral("/v1/embeddings/music"), [this](const RecordedRequest &request) {
        return queued(request, [&] { return musicVectors(request); });
    });
    route("POST", QStringLiteral("/v1/embeddings/poles"), [this](const RecordedRequest &request) {
        return queued(request, [&] { return poleVectors(request); });
    });
    route("GET", QStringLiteral("/v1/wikipedia"), [this](const RecordedRequest &request) {
        return queued(request, [&] { return summary(request); });
    });
}

void KnowledgeServerFake::acceptFirst(const QString &path, int times, const QByteArray &retryAfter) {
    // Inserting replaces the earlier entry, so a second call for the same path starts a new count
    // and does not add to the old one. A count of 0 ends the queueing.
    m_accepted.insert(path, {times, retryAfter});
}

CannedResponse KnowledgeServerFake::queued(const RecordedRequest &request,
                                           const std::function<CannedResponse()> &handler) {
    // The lookup uses the path alone, without method or query, so requests to one path share one
    // count. While it lasts the handler is not run: a bad body is not refused and a contribution
    // is not stored.
    auto pending = m_accepted.find(request.path);
    if (pending == m_accepted.end() || pending->first <= 0)
        return handler();
    // With a count of 2, two requests get 202 and the third reaches the handler. The spent entry
    // stays in the table at 0, which the test above treats like no entry.
    --pending->first;
    CannedResponse accepted =
        CannedResponse::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}, 202);
    if (!pending->second.isEmpty())
        accepted.withHeader("Retry-After", pending->second);
    return accepted;
}

QString KnowledgeServerFake::token() {
    return QStringLiteral("knowledge-test-token");
}

QString KnowledgeServerFake::encodedPath(const RecordedRequest &request) {
    return request.url.path(QUrl::FullyEncoded);
}

void KnowledgeServerFake::setFindings(const QString &kind, const QString &id, const QJsonArray &findings) {
    // The key is kind and id joined by a slash, such as "album/12", the form the routes build from
    // their captures. Setting a subject again replaces its findings.
    m_findings.insert(kind + u'/' + id, findings);
}

void KnowledgeServerFake::addCredit(const QJsonObject &summary) {
    m_credits.append(summary);
}

void KnowledgeServerFake::setCreditDetail(const QString &kind, const QString &name,
                                          const QJsonArray &findings) {
    // The bar separates kind and name because a name may itself hold a slash.
    m_creditDetails.insert(kind + u'|' + name, findings);
}

void KnowledgeServerFake::setMusicVector(const QString &kind, const QString &id,
                                         const QJsonObject &embedding) {
    m_musicVectors.insert(kind + u'/' + id, embedding);
}

void KnowledgeServerFake::setPoleVector(const QString &phrase, const QJsonArray &vector) {
    m_poleVectors.insert(phrase, vector);
}

void KnowledgeServerFake::setSummary(const QString &kind, const QString &title, const QString &subtitle,
                                     const QJsonObject &summary) {
    m_summaries.insert(kind + u'|' + title + u'|' + subtitle, summary);
}

CannedResponse KnowledgeServerFake::findings(const QString &key) const {
    // Asking whether the key exists keeps two cases apart: a subject stored with an empty array
    // answers 200 with [], an unknown one 404.
    if (!m_findings.contains(key))
        return error(QStringLiteral("not_found"), 404);
    return CannedResponse::json(m_findings.value(key));
}

CannedResponse KnowledgeServerFake::contribution(const RecordedRequest &request) {
    // The token is checked first, so a request that is wrong in both token and body gets 401.
    if (request.header("Authorization") != "Bearer " + token().toUtf8())
        return error(QStringLiteral("unauthorized"), 401);
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    // A prefix test lets a charset follow the type. A body that does not parse gives a null
    // document, which is not an array and so ends here as well.
    if (!request.header("Content-Type").startsWith("application/json") || !body.isArray())
        return error(QStringLiteral("bad_request"), 400);
    // The whole array is kept as one entry per request, and the first contribution for an artist
    // creates its list. A body of three findings adds one entry and answers {"accepted": 3}.
    m_contributions[request.captures.value(0)].append(body.array());
    return CannedResponse::json(QJsonObject{{QStringLiteral("accepted"), int(body.array().size())}});
}

CannedResponse KnowledgeServerFake::creditList(const RecordedRequest &request) const {
    const QString kind = request.queryValue(QStringLiteral("kind"));
    bool limitOK = false;
    bool minimumOK = false;
    const int limit = request.queryValue(QStringLiteral("limit")).toInt(&limitOK);
    const int minimum = request.queryValue(QStringLiteral("minArtists")).toInt(&minimumOK);
    // Both numbers are required: a missing or non-numeric value fails to convert and gives 400, as
    // does a kind outside the three.
    if (!limitOK || !minimumOK || (kind != u"author" && kind != u"publisher" && kind != u"speaker"))
        return error(QStringLiteral("bad_request"), 400);
    const QString search = request.queryValue(QStringLiteral("q"));
    QJsonArray answer;
    for (const QJsonObject &credit : m_credits) {
        // Tested before appending, so a limit of 0 gives an empty array. Credits come in the order
        // they were added, and the limit counts matches, not credits looked at.
        if (answer.size() >= limit)
            break;
        // The search is a trimmed substring match: " king " finds "Barking Press". Without a
        // search text every name matches, and kind and artist count alone decide.
        if (credit.value(u"kind").toString() == kind && credit.value(u"artistCount").toInt() >= minimum &&
            credit.value(u"name").toString().contains(search.trimmed(), Qt::CaseInsensitive))
            answer.append(credit);
    }
    return CannedResponse::json(answer);
}

CannedResponse KnowledgeServerFake::creditDetail(const RecordedRequest &request) const {
    // "", "v1", "credits", kind, name: a name of its own segment, never more.
    const QStringList segments = decodedSegments(encodedPath(request));
    // A raw slash in the name makes a sixth segment and gives 404, so a client has to send it
    // percent-encoded.
    if (segments.size() != 5)
        return error(QStringLiteral("not_found"), 404);
    const QString key = segments[3] + u'|' + segments[4];
    if (!m_creditDetails.contains(key))
        return error(QStringLiteral("not_found"), 404);
    return CannedResponse::json(QJsonObject{{QStringLiteral("kind"), segments[3]},
                                            {QStringLiteral("name"), segments[4]},
                                            {QStringLiteral("findings"), m_creditDetails.value(key)}});
}

CannedResponse KnowledgeServerFake::musicVectors(const RecordedRequest &request) const {
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    const QJsonValue items = body.object().value(u"items");
    // Missing items are not an array and are refused like a list that is too long; 40 items pass
    // and 41 do not.
    if (!items.isArray() || items.toArray().size() > 40)
        return error(QStringLiteral("bad_request"), 400);
    QJsonArray embeddings;
    for (const QJsonValue &item : items.toArray()) {
        // Both fields must be JSON strings, since toString() gives an empty string for a number
        // and the key would then miss.
        const QString key = item[u"kind"].toString() + u'/' + item[u"id"].toString();
        // Unknown items are skipped without a placeholder, so positions shift: for items A, B and
        // C with B unknown, the reply holds A and C. An item asked for twice comes back twice.
        if (m_musicVectors.contains(key))
            embeddings.append(m_musicVectors.value(key));
    }
    return CannedResponse::json(QJsonObject{{QStringLiteral("embeddings"), embeddings}});
}

CannedResponse KnowledgeServerFake::poleVectors(const RecordedRequest &request) const {
    const QJsonValue phrases = QJsonDocument::fromJson(request.body).object().value(u"phrases");
    if (!phrases.isArray() || phrases.toArray().size() > 12)
        return error(QStringLiteral("bad_request"), 400);
    QJsonObject poles;
    // The reply is keyed by phrase, so a repeated phrase appears once and an unknown one is simply
    // absent.
    for (const QJsonValue &phrase : phrases.toArray())
        if (m_poleVectors.contains(phrase.toString()))
            poles.insert(phrase.toString(), m_poleVectors.value(phrase.toString()));
    return CannedResponse::json(QJsonObject{{QStringLiteral("poles"), poles}});
}

CannedResponse KnowledgeServerFake::summary(const RecordedRequest &request) const {
    const QStringList names{QStringLiteral("kind"), QStringLiteral("title"), QStringLiteral("subtitle")};
    for (const QString &name : names)
        if (!request.query.hasQueryItem(name))
            return error(QStringLiteral("bad_request"), 400);
    // Same order and separators as the setter uses; with an empty subtitle the key still ends in a
    // bar, as in "album|Title|".
    const QString key = request.queryValue(names[0]) + u'|' + request.queryValue(names[1]) + u'|' +
                        request.queryValue(names[2]);
    if (!m_summaries.contains(key))
        return error(QStringLiteral("not_found"), 404);
    return CannedResponse::json(m_summaries.value(key));
}

} // namespace lirn::test
