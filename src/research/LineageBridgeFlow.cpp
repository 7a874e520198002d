// The lineage bridge: a listening path of a fixed number of steps from one card to another,
// taken from the shared server's ready-made bridges when it has one, else from the model.

#include "research/LineageBridgeFlow.h"

#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "knowledge/KnowledgeAPI.h"
#include "music/ResearchCatalog.h"
#include "research/ModelQuestion.h"
#include "research/OmbrelResearchService.h"
#include "research/ResearchReplies.h"
#include "research/ResultMatching.h"

#include <QJsonArray>
#include <QProcessEnvironment>
#include <QUrlQuery>

namespace lirn {

namespace {

// The prompt is cut in two because the number of steps and the rule for allowed kinds vary per
// request. For three steps, run joins "in exactly " with "3 stepping stones." and the mix rule
// before adding the second part.
const QString bridgePartOne =
    QStringLiteral("You are an elite music supervisor, historian, and critic (Ombrel methodology).\n"
                   "Given Node A and Node B on a listener's spatial music board, research the real "
                   "historical, influence, or "
                   "sonic lineage connecting A to B in exactly ");

// These field names are the ones run reads through LineageBridgeResponse, and a reply from the
// shared server goes through the same decoding. A field renamed in this schema alone would no
// longer reach the step objects.
const QString bridgePartTwo = QStringLiteral(
    "\nWrite every `curatorNote` like an authentic music critic / supervisor (1\u20132 vivid, specific "
    "sentences "
    "explaining WHY this piece belongs right here). Whenever a real music critic, journalist, historian, or "
    "artist in "
    "your verified search results introduced or framed the idea/connection, explicitly credit them and their "
    "publication (e.g. \"As critic Daniel Marsh wrote in Wax Quarterly, this is where the tape-loop idea "
    "first "
    "crosses the Atlantic\u2026\") and include their real quote/source in `evidence`. NEVER fabricate a "
    "critic "
    "attribution, quote, or URL.\n"
    "\n"
    "Respond with ONLY a valid JSON object:\n"
    "{\n"
    "  \"steps\": [\n"
    "    {\n"
    "      \"kind\": \"artist\" | \"album\" | \"song\",\n"
    "      \"title\": \"Exact artist name, album title, or song title on Apple Music\",\n"
    "      \"artist\": \"Artist name (same as title if kind is artist)\",\n"
    "      \"curatorNote\": \"1-2 vivid music-critic sentences explaining why this bridges the previous and "
    "next "
    "piece\",\n"
    "      \"edgeLabel\": \"2-4 word musical link from previous item\",\n"
    "      \"relationType\": \"influence|credit|sample|cover|historical|comparison|listening_order\",\n"
    "      \"evidence\": {\n"
    "        \"speaker\": \"Speaker or critic/publication name\",\n"
    "        \"authors\": [\"Byline\"], \"sourceTitle\": \"Article title\", \"quote\": \"Short verbatim "
    "excerpt if "
    "available\",\n"
    "        \"sourceUrl\": \"https://... or empty string\",\n"
    "        \"publisher\": \"Publication name or empty string\"\n"
    "      }\n"
    "    }\n"
    "  ],\n"
    "  \"finalEvidence\": {\"sourceUrl\":\"HTTPS reference for the last step, if any\"},\n"
    "  \"finalEdgeLabel\": \"2-4 word link into B\",\n"
    "  \"finalCuratorNote\": \"1 sentence on how the last step lands on B\"\n"
    "}");

// An artist line has no "by" part, as the title already is the artist. Other kinds put the title
// in quotes, so an album card gives Album: "title" by subtitle; a kind without a branch, songs
// included, is called Track.
QString cardLine(const WebCanvasCard &card) {
    if (card.kind == u"artist")
        return QStringLiteral("Artist: ") + card.title;
    QString label = QStringLiteral("Track");
    if (card.kind == u"album")
        label = QStringLiteral("Album");
    else if (card.kind == u"playlist")
        label = QStringLiteral("Playlist");
    else if (card.kind == u"note")
        label = QStringLiteral("Note");
    return label + QStringLiteral(": \"") + card.title + QStringLiteral("\" by ") + card.subtitle;
}

// Playlists and notes are not sent to the shared server; a bridge with one at either end goes
// straight to the model.
bool sharedKind(const QString &kind) {
    return kind == u"artist" || kind == u"album" || kind == u"song";
}

/// The shared server's bridge request, or none when the cards or the settings rule it out.
std::optional<KnowledgeRequest> sharedBridgeRequest(const WebCanvasCard &a, const WebCanvasCard &b, int steps,
                                                    CurateEntityMix mix) {
    // Both ends need a valid catalog id, since the server is asked by kind and id and gets no
    // titles.
    if (!sharedKind(a.kind) || !sharedKind(b.kind) || !KnowledgeAPI::isValidCatalogID(a.musicKitID) ||
        !KnowledgeAPI::isValidCatalogID(b.musicKitID))
        return std::nullopt;
    const std::optional<QUrl> base = KnowledgeAPI::baseURL(QProcessEnvironment::systemEnvironment());
    if (!base)
        return std::nullopt;
    QUrl url = KnowledgeAPI::endpoint(*base, QStringLiteral("v1/bridges"));
    if (!url.isValid())
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fromKind"), a.kind);
    query.addQueryItem(QStringLiteral("fromId"), a.musicKitID);
    query.addQueryItem(QStringLiteral("toKind"), b.kind);
    query.addQueryItem(QStringLiteral("toId"), b.musicKitID);
    query.addQueryItem(QStringLiteral("steps"), QString::number(steps));
    query.addQueryItem(QStringLiteral("mix"), curateEntityMixRawValue(mix));
    url.setQuery(query);
    KnowledgeRequest request;
    request.url = url;
    // 45 seconds; a request that runs out of time gives no status 200, so run turns to the model.
    request.timeout = std::chrono::milliseconds(45000);
    return request;
}

} // namespace

LineageBridgeFlow::LineageBridgeFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                                     std::shared_ptr<ResearchCatalog> catalog)
    : m_jobs(jobs), m_page(std::move(page)), m_catalog(std::move(catalog)) {}

// run has many early exits, so the job is registered and finished here, in one place, instead of
// before each return.
QCoro::Task<void> LineageBridgeFlow::research(WebCanvasCard start, WebCanvasCard destination, int steps,
                                              std::optional<QString> edgeID) {
    const WebCanvasCard a = start;
    const WebCanvasCard b = destination;
    const int count = steps;
    const std::optional<QString> edge = edgeID;
    const ResearchJob job =
        m_jobs.registerJob(QStringLiteral("Researching bridge ") + a.title + QStringLiteral(" \u2192 ") +
                               b.title + QStringLiteral("\u2026"),
                           {a.shapeID, b.shapeID}, edge);
    // The service may be destroyed while run is suspended, so the job is finished only if the
    // service still exists.
    const QPointer<OmbrelResearchService> self(&m_jobs);
    QCoro::Task<void> flow = run(job.id, a, b, count);
    co_await flow;
    if (self)
        m_jobs.finishJob(job.id);
}

// Works in four stages: get a reply from the shared server or the model, check its length, turn
// each step into a card object, and hand all of them to the session at once. A failure before that
// last call returns without sending any step, so no partial bridge is handed over.
QCoro::Task<void> LineageBridgeFlow::run(QUuid jobID, WebCanvasCard start, WebCanvasCard destination,
                                         int steps) {
    const QUuid id = jobID;
    const WebCanvasCard a = start;
    const WebCanvasCard b = destination;
    const int count = steps;
    const QString countText = QString::number(count);
    const std::shared_ptr<ResearchPageContext> page = m_page;
    const std::shared_ptr<ResearchCatalog> catalog = m_catalog;
    const CancelToken token = m_jobs.tokenOf(id);
    std::unique_ptr<ResearchSession> session = m_jobs.beginJob(id, ResearchAction::bridge);
    if (!session)
        co_return;
    const CurateEntityMix mix = page->resultMix();
    // Noted before the first wait, to be compared with the current board once all lookups are
    // done.
    const std::optional<QUuid> startBoard = page->currentBoardID();
    const QString system = bridgePartOne + countText + QStringLiteral(" stepping stones.\n") +
                           entityMixRule(mix) + bridgePartTwo;
    const QString objective =
        QStringLiteral("Start (A): ") + cardLine(a) + QStringLiteral("\nDestination (B): ") + cardLine(b) +
        QStringLiteral("\nBuild a ") + countText + QStringLiteral("-step musical bridge.");

    std::optional<QByteArray> replyBytes;
    if (const std::optional<KnowledgeRequest> request = sharedBridgeRequest(a, b, count, mix)) {
        QCoro::Task<KnowledgeResult<KnowledgeResponse>> asking = KnowledgeAPI::perform(*request, token);
        const KnowledgeResult<KnowledgeResponse> answer = co_await asking;
        // A cancelled request may also come back without a usable answer; leaving here keeps that
        // from being taken for a miss and starting a model call.
        if (token.isCancelled())
            co_return;
        // Any other status or a failed request leaves replyBytes empty, and the model is asked
        // instead; no error is set for it here.
        if (answer && answer.value().status == 200)
            replyBytes = answer.value().body;
    }
    if (!replyBytes) {
        QCoro::Task<std::optional<QByteArray>> asking = askModel(m_jobs, *session, system, objective, token);
        replyBytes = co_await asking;
        if (!replyBytes)
            co_return;
    }
    const std::optional<LineageBridgeResponse> decoded =
        decodeReply<LineageBridgeResponse>(m_jobs, *replyBytes);
    if (!decoded)
        co_return;
    const QList<LineageBridgeResponse::Step> kept = selectByEntityMix(
        decoded.value().steps.value_or(QList<LineageBridgeResponse::Step>()), count, mix,
        [](const LineageBridgeResponse::Step &step) { return step.kind.value_or(QString()); });
    // The path must have exactly the requested length, so a request for 5 steps that keeps 4 is
    // refused as a whole instead of being shortened.
    if (kept.size() != count) {
        m_jobs.setLastError(QStringLiteral("The bridge did not include all ") + countText +
                            QStringLiteral(" steps. Try a shorter path."));
        co_return;
    }
    m_jobs.updateJob(id, QStringLiteral("Resolving ") + countText + QStringLiteral(" bridge picks\u2026"));

    const QString invalidStep =
        QStringLiteral("The bridge contains a repeated or invalid step. Try a shorter path.");
    // Begins with both ends, so a step may repeat neither them nor an earlier step.
    QSet<QString> taken{catalogItemKey(a.title, a.subtitle, a.kind),
                        catalogItemKey(b.title, b.subtitle, b.kind)};
    const QStringList allowed = entityMixKinds(mix);
    QJsonArray stepObjects;
    for (const LineageBridgeResponse::Step &step : kept) {
        if (token.isCancelled())
            co_return;
        // The artist stands in when the title field is missing, as it may be for an artist step; a
        // title that is present but empty is not replaced and ends the run below.
        const QString name = step.title.value_or(step.artist.value_or(QString()));
        if (name.isEmpty()) {
            m_jobs.setLastError(QStringLiteral("The bridge contains an unnamed step."));
            co_return;
        }
        // The kind is lowercased first, and a missing or unrecognised one counts as an album.
        const CanvasNodeKind kind =
            canvasNodeKindFromRaw(step.kind.value_or(QStringLiteral("album")).toLower())
                .value_or(CanvasNodeKind::album);
        const QString artist = step.artist.value_or(QString());
        const QString key = catalogItemKey(name, artist, rawValue(kind));
        // The mix is tested on the final kind, since the fallback to album can bring in a kind the
        // mix does not allow. The key uses the reply's own names, so a repeat is caught before its
        // catalog lookup is made.
        if (!allowed.contains(rawValue(kind)) || taken.contains(key)) {
            m_jobs.setLastError(invalidStep);
            co_return;
        }
        taken.insert(key);
        // Without a catalog this stays empty, and the step is still built from the reply's own
        // text with an empty musicKitId.
        std::optional<MusicItemSummary> found;
        if (catalog) {
            QCoro::Task<std::optional<MusicItemSummary>> lookup =
                catalog->resolve(kind, name, kind == CanvasNodeKind::artist ? QString() : artist);
            found = co_await lookup;
        }
        if (token.isCancelled())
            co_return;
        // The lookup's result is not taken as it is: only what bestCatalogMatch accepts for this
        // name, artist and kind may supply the id, title and artwork.
        const std::optional<MusicItemSummary> match = bestCatalogMatch(found, name, artist, kind);
        // Catalog text replaces the reply's when there is a match. An unmatched artist step gets
        // the subtitle "Artist", because its artist field would just repeat the title.
        QJsonObject object{
            {QStringLiteral("musicKitId"), match ? match->id : QString()},
            {QStringLiteral("kind"), rawValue(kind)},
            {QStringLiteral("title"), match ? match->title : name},
            {QStringLiteral("subtitle"),
             match ? match->subtitle : (kind == CanvasNodeKind::artist ? QStringLiteral("Artist") : artist)},
            {QStringLiteral("notes"), step.curatorNote.value_or(QString())},
            {QStringLiteral("edgeLabel"), step.edgeLabel.value_or(QString())},
            {QStringLiteral("participants"),
             participantObjects(step.participants.value_or(QList<ResearchParticipant>()))},
            {QStringLiteral("relationType"), step.relationType.value_or(QStringLiteral("listening_order"))}};
        if (match) {
            // A match without artwork gets an address built from its catalog id, so each matched
            // step has an artworkUrl, while unmatched steps lack the key.
            object.insert(QStringLiteral("artworkUrl"),
                          match->artworkURLString.value_or(QStringLiteral("lirn-art://item/") + match->id));
            if (match->releaseYear)
                object.insert(QStringLiteral("releaseYear"), *match->releaseYear);
            if (match->durationSeconds)
                object.insert(QStringLiteral("durationSeconds"), *match->durationSeconds);
        }
        if (step.evidence)
            if (const std::optional<QJsonObject> evidence = step.evidence->payloadDictionary())
                object.insert(QStringLiteral("evidence"), QJsonArray{*evidence});
        stepObjects.append(object);
    }
    // The shapes at both ends belong to the board the run began on, so the bridge is dropped if
    // the user has moved to another one.
    if (page->currentBoardID() != startBoard || token.isCancelled())
        co_return;
    // Unlike a step's evidence, this key is sent in every case, as an empty array when the last
    // link has no source.
    QJsonArray finalEvidence;
    if (decoded.value().finalEvidence)
        if (const std::optional<QJsonObject> evidence = decoded.value().finalEvidence->payloadDictionary())
            finalEvidence.append(*evidence);
    QCoro::Task<Result<void, ResearchError>> finishing = session->finish(QJsonObject{
        {QStringLiteral("mode"), QStringLiteral("bridge")},
        {QStringLiteral("sourceShapeId"), a.shapeID},
        {QStringLiteral("targetShapeId"), b.shapeID},
        {QStringLiteral("steps"), stepObjects},
        {QStringLiteral("finalEvidence"), finalEvidence},
        {QStringLiteral("finalEdgeLabel"), decoded.value().finalEdgeLabel.value_or(QString())},
        {QStringLiteral("finalCuratorNote"), decoded.value().finalCuratorNote.value_or(QString())}});
    const Result<void, ResearchError> finished = co_await finishing;
    Q_UNUSED(finished);
}

} // namespace lirn
