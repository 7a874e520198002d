#include "sonicmap/EmbeddingService.h"

#include "ai/AISettingsKeys.h"
#include "ai/APIKeyStore.h"
#include "canvas/CanvasTask.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "music/MusicService.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/VectorMath.h"

#include "platform/network/NetworkAccess.h"

namespace lirn {

namespace {

QCoro::Task<QString> keychainKey() {
    auto loading = APIKeyStore::loadAPIKey(SonicMap::keyAccount());
    const Result<QString, KeychainError> loaded = co_await loading;
    co_return loaded ? loaded.value() : QString();
}

} // namespace

EmbeddingService::EmbeddingService(Defaults &defaults, WikipediaService &wikipedia, SharedNetwork &network,
                                   QObject *parent)
    : QObject(parent), m_defaults(defaults), m_wikipedia(wikipedia), m_keySource(keychainKey),
      m_session(std::make_unique<NetworkAccess>(network)) {}

EmbeddingService::EmbeddingService(Defaults *defaults, SharedNetwork &network, QObject *parent)
    : EmbeddingService(*defaults, WikipediaService::shared(), network, parent) {}

EmbeddingService::~EmbeddingService() = default;

QString EmbeddingService::savedLensesKey() {
    return QStringLiteral("lirn.savedSemanticLenses");
}

QString EmbeddingService::baseURLKey() {
    return AISettingsKeys::geminiBaseURL();
}

QString EmbeddingService::defaultBaseURL() {
    return AISettingsDefaults::geminiBaseURL();
}

NetworkAccess &EmbeddingService::session() {
    return *m_session;
}

QCoro::Task<QString> EmbeddingService::loadKey() {
    KeySource source = m_keySource;
    auto loading = source();
    const QString key = co_await loading;
    co_return key.trimmed();
}

// ---- State ----------------------------------------------------------------------------------

void EmbeddingService::setWorking(bool working) {
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged();
}

void EmbeddingService::setActiveBoardID(const std::optional<QUuid> &boardID) {
    if (m_activeBoardID == boardID)
        return;
    m_activeBoardID = boardID;
    emit activeBoardIDChanged();
}

void EmbeddingService::setStatusMessage(const QString &message) {
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

void EmbeddingService::setLastError(const std::optional<QString> &error) {
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void EmbeddingService::setIncludeAudio(bool include) {
    if (m_includeAudio == include)
        return;
    m_includeAudio = include;
    emit includeAudioChanged();
}

void EmbeddingService::setIncludeArtwork(bool include) {
    if (m_includeArtwork == include)
        return;
    m_includeArtwork = include;
    emit includeArtworkChanged();
}

void EmbeddingService::setSavedLenses(const QList<SemanticLensPreset> &lenses) {
    if (m_savedLenses == lenses)
        return;
    m_savedLenses = lenses;
    emit savedLensesChanged();
}

void EmbeddingService::loadSavedLenses() {
    const QVariant stored = m_defaults.value(savedLensesKey());
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray) {
        setSavedLenses({});
        return;
    }
    const std::optional<QList<SemanticLensPreset>> lenses =
        SemanticLensPreset::listFromJson(stored.toByteArray());
    setSavedLenses(lenses.value_or(QList<SemanticLensPreset>()));
}

// ---- Replies --------------------------------------------------------------------------------

bool EmbeddingService::replyAllowed(TldrawCanvasBridge *bridge, const std::optional<QUuid> &boardID,
                                    const CancelToken &cancel) const {
    if (!bridge || bridge->currentBoardID() != boardID)
        return false;
    return !cancel.isCancelled();
}

void EmbeddingService::sendReply(const QJsonObject &reply, TldrawCanvasBridge *bridge,
                                 const std::optional<QUuid> &boardID, const CancelToken &cancel) {
    if (replyAllowed(bridge, boardID, cancel))
        bridge->sendMapResult(reply);
}

void EmbeddingService::sendMapError(const QString &message, TldrawCanvasBridge *bridge,
                                    const std::optional<QUuid> &boardID, const QString &requestID,
                                    const CancelToken &cancel) {
    sendReply(QJsonObject{{QStringLiteral("id"), requestID}, {QStringLiteral("error"), message}}, bridge,
              boardID, cancel);
}

QList<QList<float>> EmbeddingService::lensDirections(const QList<QList<float>> &poles) {
    QList<QList<float>> directions;
    for (qsizetype i = 0; i + 1 < poles.size(); i += 2)
        directions.append(l2Normalized(vectorDifference(poles.at(i + 1), poles.at(i))));
    return directions;
}

QJsonArray EmbeddingService::mapPointPayloads(const QList<QPair<WebCanvasManifestItem, QList<float>>> &pairs,
                                              const QList<QList<double>> &coordinates) {
    QJsonArray points;
    const qsizetype count = std::min(pairs.size(), coordinates.size());
    for (qsizetype i = 0; i < count; ++i) {
        QJsonArray xyz;
        for (double value : coordinates.at(i))
            xyz.append(value);
        const QByteArray bytes = encodeFloatVector(l2Normalized(pairs.at(i).second));
        points.append(QJsonObject{{QStringLiteral("id"), pairs.at(i).first.shapeID},
                                  {QStringLiteral("xyz"), xyz},
                                  {QStringLiteral("vector"), QString::fromLatin1(bytes.toBase64())}});
    }
    return points;
}

// ---- Dispatch -------------------------------------------------------------------------------

QCoro::Task<void> EmbeddingService::handleMapRequest(MapRequest request, TldrawCanvasBridge *bridge,
                                                     MusicService *music, StoreContext *knowledge,
                                                     StoreContext *workspace) {
    const MapRequest req = request;
    QPointer<TldrawCanvasBridge> page(bridge);
    QPointer<MusicService> musicService(music);
    StoreContext *knowledgeContext = knowledge;
    StoreContext *workspaceContext = workspace;
    if (!page)
        co_return;

    // The bridge's map task is cancelled by a newer request, a hidden map or another board;
    // the token carries that to the requests in flight.
    CancelToken cancel;
    QPointer<CanvasTask> task(page->mapTask());
    if (task) {
        if (task->isCancelled())
            cancel.cancel();
        connect(task, &CanvasTask::cancelled, this, [cancel] { cancel.cancel(); });
    }

    const std::optional<QUuid> boardID = page->currentBoardID();
    if (m_isWorking) {
        sendMapError(QStringLiteral("Finish the current analysis and try again."), page, boardID, req.id,
                     cancel);
        co_return;
    }
    auto loadingKey = loadKey();
    const QString key = co_await loadingKey;

    const qsizetype axisPhrases = req.axes.size();
    if (axisPhrases == 0) {
        setWorking(true);
        setActiveBoardID(boardID);
        setLastError(std::nullopt);
        setStatusMessage(QStringLiteral("Preparing map…"));
        auto building = buildSonicMap(req, page, boardID, key, musicService, knowledgeContext, cancel);
        co_await building;
        co_return;
    }
    if (axisPhrases != 2 && axisPhrases != 4 && axisPhrases != 6) {
        sendMapError(QStringLiteral("Choose two endpoints per axis."), page, boardID, req.id, cancel);
        co_return;
    }
    auto polling = poleVectors(req.axes, key, workspaceContext, cancel);
    const EmbeddingResult<QList<QList<float>>> poles = co_await polling;
    if (!poles) {
        sendMapError(poles.error().description, page, boardID, req.id, cancel);
        co_return;
    }
    QJsonArray directions;
    for (const QList<float> &direction : lensDirections(poles.value())) {
        QJsonArray values;
        for (float value : direction)
            values.append(double(value));
        directions.append(values);
    }
    sendReply(QJsonObject{{QStringLiteral("id"), req.id}, {QStringLiteral("directions"), directions}}, page,
              boardID, cancel);
}

QString EmbeddingService::similarityLabel(float score) {
    if (score >= 0.8f)
        return QStringLiteral("Close match");
    if (score >= 0.72f)
        return QStringLiteral("Very similar");
    if (score >= 0.62f)
        return QStringLiteral("Similar");
    return QStringLiteral("Adjacent");
}

} // namespace lirn
