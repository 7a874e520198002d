// The sonic map of a board: one vector per card, projected onto three principal components.
#include "sonicmap/EmbeddingService.h"

#include "ai/MapPageContext.h"
#include "core/BoundedTaskRunner.h"
#include "core/NameKeys.h"
#include "knowledge/KnowledgeAPI.h"
#include "music/MusicCatalog.h"
#include "sonicmap/CancelForwarder.h"
#include "sonicmap/PrincipalComponents.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/EmbeddingCache.h"
#include "store/InfluenceEvidence.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include <QCoro/QCoroFuture>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>

namespace lirn {

namespace {

// Answers a map request by finding a vector for each distinct item among the cards asked for and
// projecting them onto three axes. sonicMapReply goes through the local store, the shared
// knowledge service and new embedding requests in turn; table collects the vectors by cacheKey
// while jobs shrinks to what is still missing. The embedChild coroutines work on one shared
// EmbedRun, whose results are committed together after they have ended. buildSonicMap sends the
// reply and clears the status. An empty result ends the run without a reply.
QJsonObject errorReply(const QString &id, const QString &message) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("error"), message}};
}

std::optional<QString> documentedInfluences(const WebCanvasManifestItem &item, StoreContext *knowledge) {
    const QString artist = normaliseName(item.kind == QLatin1String("artist") ? item.title : item.subtitle);
    // A missing name or store, a failed read and an empty result all give nothing. cardText then
    // leaves the line out, so absent influences do not fail a map.
    if (artist.isEmpty() || !knowledge)
        return std::nullopt;
    FetchDescriptor descriptor;
    descriptor.where.append(Condition::equal(QStringLiteral("subjectArtistNormalized"), artist));
    const StoreResult<QList<InfluenceEvidence>> rows = knowledge->fetch<InfluenceEvidence>(descriptor);
    if (!rows || rows->isEmpty())
        return std::nullopt;
    QStringList names;
    for (const InfluenceEvidence &row : rows.value()) {
        if (!names.contains(row.influencedArtist))
            names.append(row.influencedArtist);
        // Counts names and not rows: with a limit of 3, rows A, A, B, C, D give "A, B, C" and D is
        // not looked at.
        if (names.size() == SonicMap::maxInfluenceNames)
            break;
    }
    return names.join(QStringLiteral(", "));
}

// What the embedding children of one map share; handled on the main thread one at a time.
struct EmbedRun {
    // Starts with the vectors already found, grows by one with each embedded job, and is copied
    // back by sonicMapReply after the run.
    QHash<QString, QList<float>> table;
    // Vectors on hand before the run. With 7 known of 10 in total and 2 completed, the status
    // reads "Map ready for 9 of 10…".
    qsizetype known = 0;
    qsizetype total = 0;
    qsizetype completed = 0;
    // Once set, it stays: later outcomes, good or bad, are ignored.
    std::optional<EmbeddingFailure> firstFailure;
    QList<CompletedEmbedResult> results;
    CancelToken group;
};

QCoro::Task<void> embedChild(QPointer<EmbeddingService> service, PendingEmbedJob job, bool withAudio,
                             bool withArtwork, QString apiKey, std::shared_ptr<EmbedRun> run) {
    const QPointer<EmbeddingService> self = service;
    const std::shared_ptr<EmbedRun> shared = run;
    // A child started after a failure finds the group cancelled and ends without sending anything.
    if (!self || shared->group.isCancelled())
        co_return;
    auto embedding = self->embedJob(job, withAudio, withArtwork, apiKey, shared->group);
    const EmbeddingResult<CompletedEmbedResult> outcome = co_await embedding;
    // Another child may have failed during the await. This outcome is then dropped, including an
    // error that is merely the result of the group's cancel.
    if (!self || shared->firstFailure)
        co_return;
    if (!outcome) {
        // Recorded before the cancel, so that siblings ended by it find the slot taken and the
        // reply names the real cause.
        shared->firstFailure = outcome.error();
        shared->group.cancel();
        co_return;
    }
    ++shared->completed;
    self->setStatusMessage(
        QStringLiteral("Map ready for %1 of %2…").arg(shared->known + shared->completed).arg(shared->total));
    shared->table.insert(outcome->job.cacheKey, outcome->vector);
    shared->results.append(outcome.value());
}

// Makes factories and not tasks, because a QCoro task begins to run as soon as it is created and
// the limit on parallel requests would be lost. Each lambda copies its job and the shared pointer,
// so neither depends on the caller's list.
std::vector<TaskFactory> embedFactories(QPointer<EmbeddingService> self, const QList<PendingEmbedJob> &jobs,
                                        bool withAudio, bool withArtwork, const QString &apiKey,
                                        const std::shared_ptr<EmbedRun> &run) {
    std::vector<TaskFactory> factories;
    for (const PendingEmbedJob &job : jobs)
        factories.push_back([=] { return embedChild(self, job, withAudio, withArtwork, apiKey, run); });
    return factories;
}

} // namespace

PendingEmbedJob EmbeddingService::makeEmbedJob(const WebCanvasManifestItem &item, bool withInfluences) const {
    PendingEmbedJob job;
    job.item = item;
    job.cacheKey = cacheKey(item);
    // A raw kind that is not recognised is treated as an album.
    job.kind = canvasNodeKindFromRaw(item.kind).value_or(CanvasNodeKind::album);
    // Uses only covers already in the catalogue's cache and starts no lookup; a card without a
    // cached one is embedded without a picture.
    if (m_includeArtwork && !item.musicKitID.isEmpty() && m_catalog) {
        const auto found = m_catalog->artworkCache().constFind(item.musicKitID);
        if (found != m_catalog->artworkCache().constEnd()) {
            const QUrl url = found->url(SonicMap::artworkPixels, SonicMap::artworkPixels);
            // downloadArtwork would refuse other schemes anyway, so the job then carries no
            // address at all.
            if (url.isValid() && url.scheme().startsWith(QLatin1String("http")))
                job.artworkURL = url;
        }
    }
    if (withInfluences)
        job.ombrelInfluences = documentedInfluences(item, m_knowledge);
    return job;
}

QCoro::Task<void> EmbeddingService::buildSonicMap(MapRequest request, std::optional<QUuid> boardID,
                                                  QString apiKey, CancelToken cancel) {
    const std::optional<QUuid> board = boardID;
    const CancelToken token = cancel;
    QPointer<EmbeddingService> self(this);
    auto building = sonicMapReply(request, board, apiKey, token);
    const std::optional<QJsonObject> reply = co_await building;
    if (!self)
        co_return;
    // An empty reply sends nothing, yet the lines below still run. They only clear the working
    // state; it is not set in this method.
    if (reply)
        sendReply(*reply, board, token);
    setWorking(false);
    setActiveBoardID(std::nullopt);
    setStatusMessage(QString());
}

QCoro::Task<std::optional<QJsonObject>> EmbeddingService::sonicMapReply(MapRequest request,
                                                                        std::optional<QUuid> boardID,
                                                                        QString apiKey, CancelToken cancel) {
    const MapRequest req = request;
    const std::optional<QUuid> board = boardID;
    const QString key = apiKey;
    const CancelToken token = cancel;
    QPointer<EmbeddingService> self(this);

    auto listing = m_page.manifest();
    const QList<WebCanvasManifestItem> manifest = co_await listing;
    QList<WebCanvasManifestItem> cards;
    for (const WebCanvasManifestItem &item : manifest)
        if (item.kind == req.kind && req.ids.contains(item.shapeID))
            cards.append(item);
    // The loop above uses only local data, so the checks can wait until here. From here on members
    // are needed, and the cards must belong to the board that asked.
    if (!self || m_page.currentBoardID() != board || token.isCancelled())
        co_return std::nullopt;
    const QPointer<StoreContext> context = m_knowledge;
    if (cards.isEmpty())
        co_return errorReply(req.id, QStringLiteral("No matching cards on this board."));
    if (!context)
        co_return errorReply(req.id, QStringLiteral("The knowledge store is not open."));

    // Runs parallel to cards: keys[i] belongs to cards[i]. Two cards of the same item share a key,
    // and distinct lets them share one vector and one request.
    QStringList keys;
    for (const WebCanvasManifestItem &card : cards)
        keys.append(cacheKey(card));
    const QSet<QString> distinct(keys.cbegin(), keys.cend());
    StoreResult<QHash<QString, QList<float>>> cached =
        fetchCachedMusicEmbeddings(distinct, SonicMap::modelName(), SonicMap::dimensions, *context);
    if (!cached)
        co_return errorReply(req.id, cached.error().message());
    QHash<QString, QList<float>> table = cached.value();

    QList<PendingEmbedJob> jobs;
    QSet<QString> missing;
    for (const QString &k : distinct)
        if (!table.contains(k))
            missing.insert(k);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // remove() is true only the first time a key is taken out. With keys A, A, B all missing,
        // jobs are made for the first and third card only.
        if (missing.remove(keys.at(i)))
            jobs.append(makeEmbedJob(cards.at(i), true));
    }

    if (!jobs.isEmpty()) {
        QList<KnowledgeAPI::MusicItem> catalogItems;
        // Only items with a valid catalogue id can be asked for; the others stay in jobs and are
        // embedded below.
        for (const PendingEmbedJob &job : jobs)
            if (KnowledgeAPI::isValidCatalogID(job.item.musicKitID))
                catalogItems.append({job.item.kind, job.item.musicKitID});
        if (!catalogItems.isEmpty()) {
            setStatusMessage(QStringLiteral("Loading shared sonic vectors…"));
            auto asking =
                KnowledgeAPI::musicEmbeddings(catalogItems, QProcessEnvironment::systemEnvironment(), token);
            const KnowledgeResult<QList<SharedMusicEmbedding>> shared = co_await asking;
            // Both the service and the store may have gone during the await, and both are used
            // below.
            if (!self || !context)
                co_return std::nullopt;
            // A failed or empty shared reply is not reported. All jobs stay as they are and go on
            // to the embedding step.
            if (shared && !shared->isEmpty()) {
                QHash<QString, SharedMusicEmbedding> byKey;
                for (const SharedMusicEmbedding &entry : shared.value())
                    byKey.insert(entry.cacheKey, entry);
                QList<PendingEmbedJob> remaining;
                QList<CompletedEmbedResult> accepted;
                for (const PendingEmbedJob &job : jobs) {
                    const auto entry = byKey.constFind(job.cacheKey);
                    // An item without an entry, or with a vector of another length, stays in the
                    // list of jobs to embed.
                    if (entry == byKey.constEnd() || entry->vector.size() != SonicMap::dimensions) {
                        remaining.append(job);
                        continue;
                    }
                    const QList<float> vector = l2Normalized(entry->vector);
                    table.insert(job.cacheKey, vector);
                    // The flags come from the shared entry and not from this user's settings, so
                    // the stored row tells what the vector was really made from.
                    accepted.append({job, vector, entry->includedArtwork, entry->includedAudio});
                }
                // Saved before any request is sent, so these vectors are kept even if the
                // embedding below fails.
                const StoreResult<void> saved = commitResults(accepted, *context);
                if (!saved)
                    co_return errorReply(req.id, saved.error().message());
                jobs = remaining;
            }
        }
    }

    if (!jobs.isEmpty()) {
        // The key is needed only from here on; a map whose vectors are all stored or shared works
        // without one.
        if (key.isEmpty())
            co_return errorReply(req.id,
                                 QStringLiteral("Add a Gemini API key in Settings to map new music."));
        setStatusMessage(QStringLiteral("Preparing %1 new items…").arg(jobs.size()));
        // Read once for the whole run, so a setting changed halfway does not mix jobs with and
        // without covers or audio.
        const bool withAudio = m_includeAudio;
        const bool withArtwork = m_includeArtwork;

        // At most five requests in flight, started in job order; the first failure stops the
        // rest and nothing of the run is stored.
        auto run = std::make_shared<EmbedRun>();
        run->table = table;
        run->known = table.size();
        run->total = distinct.size();
        // Carries a cancel of the map into the group. A failing child cancels only the group, so
        // the caller's token stays uncancelled and the error reply can still go out with it.
        CancelForwarder forwarder(token, run->group);
        auto running = runBounded(embedFactories(self, jobs, withAudio, withArtwork, key, run),
                                  SonicMap::maxRequestsInFlight, run->group);
        co_await running;
        table = run->table;
        if (!self || !context)
            co_return std::nullopt;
        // Tested before the commit. The reply then carries the error alone, without a partial map
        // of the vectors that did arrive.
        if (run->firstFailure)
            co_return errorReply(req.id, run->firstFailure->description);
        const StoreResult<void> saved = commitResults(run->results, *context);
        if (!saved)
            co_return errorReply(req.id, saved.error().message());
    }
    QList<QPair<WebCanvasManifestItem, QList<float>>> pairs;
    QList<QList<float>> vectors;
    // pairs and vectors grow together, so coordinate i belongs to pair i. Cards that share a key
    // each get a point of their own, at the same place.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const auto found = table.constFind(keys.at(i));
        // Only vectors of the full length reach the projection; a stored row of any other
        // length is never read.
        if (found == table.constEnd() || found->size() != SonicMap::dimensions)
            continue;
        pairs.append({cards.at(i), *found});
        vectors.append(*found);
    }
    if (token.isCancelled())
        co_return std::nullopt;
    // The projection runs on a pool thread and leaves the main thread free. The lambda holds its
    // own copy of the vectors and uses no member, so it does not depend on the service staying
    // alive.
    QFuture<QList<QList<double>>> projecting =
        QtConcurrent::run([vectors] { return principalComponents3D(vectors); });
    const QList<QList<double>> coordinates = co_await projecting;
    co_return QJsonObject{{QStringLiteral("id"), req.id},
                          {QStringLiteral("points"), mapPointPayloads(pairs, coordinates)}};
}

} // namespace lirn
