/*
 * Answers the page's map requests and holds the observable state of the embedding work.
 * handleMapRequest notes the board and the cancel token, loads the key, then either starts a sonic
 * map or turns pairs of phrases into lens directions. The answers it sends itself pass through
 * sendReply, which drops them when the page has moved to another board or the token is cancelled.
 * The setters emit their signal only on a real change, and the saved lenses are read from the
 * defaults.
 */
#include "sonicmap/EmbeddingService.h"

#include "ai/AISettingsKeys.h"
#include "ai/APIKeyStore.h"
#include "ai/EmbeddingKeyFollow.h"
#include "ai/MapPageContext.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "music/MusicCatalog.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include "platform/network/NetworkAccess.h"

namespace lirn {

namespace {

// A keychain error is not passed on: it gives an empty key, the same as having none stored.
QCoro::Task<QString> keychainKey() {
    auto loading = APIKeyStore::loadAPIKey(SonicMap::keyAccount());
    const Result<QString, KeychainError> loaded = co_await loading;
    co_return loaded ? loaded.value() : QString();
}

} // namespace

EmbeddingService::EmbeddingService(MapPageContext &page, MusicCatalog *catalog, StoreContext &knowledge,
                                   StoreContext &workspace, Defaults &defaults, WikipediaService &wikipedia,
                                   SharedNetwork &network, QObject *parent)
    : QObject(parent), m_page(page), m_catalog(catalog), m_knowledge(&knowledge), m_workspace(&workspace),
      m_defaults(defaults), m_wikipedia(wikipedia), m_keySource(keychainKey),
      m_session(std::make_unique<NetworkAccess>(network)) {}

EmbeddingService::EmbeddingService(MapPageContext &page, MusicCatalog *catalog, StoreContext &knowledge,
                                   StoreContext &workspace, Defaults &defaults, SharedNetwork &network,
                                   QObject *parent)
    : EmbeddingService(page, catalog, knowledge, workspace, defaults, WikipediaService::shared(), network,
                       parent) {}

// Defined here because the header only forward-declares NetworkAccess, and the unique_ptr needs
// the complete type to delete it.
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
    // The local copy keeps the callable and its captures alive across the wait, even if
    // setKeySource replaces the member meanwhile.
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
    // Cleared before the comparison, so that setting the same text again still resets the mark.
    // Code reporting a key error must therefore set the mark after this call.
    m_lastErrorIsAboutKey = false;
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void EmbeddingService::followKeyOf(AISettingsStore &settings) {
    followEmbeddingKey(settings, *this, [this] {
        // Errors with another cause stay visible when the key changes.
        if (m_lastErrorIsAboutKey)
            setLastError(std::nullopt);
    });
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
    // A missing setting or one of another type empties the list, and so does JSON that cannot be
    // parsed below; lenses from an earlier load never remain.
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray) {
        setSavedLenses({});
        return;
    }
    const std::optional<QList<SemanticLensPreset>> lenses =
        SemanticLensPreset::listFromJson(stored.toByteArray());
    setSavedLenses(lenses.value_or(QList<SemanticLensPreset>()));
}

// ---- Replies --------------------------------------------------------------------------------

bool EmbeddingService::replyAllowed(const std::optional<QUuid> &boardID, const CancelToken &cancel) const {
    return m_page.currentBoardID() == boardID && !cancel.isCancelled();
}

void EmbeddingService::sendReply(const QJsonObject &reply, const std::optional<QUuid> &boardID,
                                 const CancelToken &cancel) {
    if (replyAllowed(boardID, cancel))
        m_page.sendMapResult(reply);
}

void EmbeddingService::sendMapError(const QString &message, const std::optional<QUuid> &boardID,
                                    const QString &requestID, const CancelToken &cancel) {
    sendReply(QJsonObject{{QStringLiteral("id"), requestID}, {QStringLiteral("error"), message}}, boardID,
              cancel);
}

QList<QList<float>> EmbeddingService::lensDirections(const QList<QList<float>> &poles) {
    QList<QList<float>> directions;
    // Poles are read in pairs, first then second, so four poles give two directions: 1 minus 0 and
    // 3 minus 2. A last pole without a partner is ignored.
    for (qsizetype i = 0; i + 1 < poles.size(); i += 2)
        directions.append(l2Normalized(vectorDifference(poles.at(i + 1), poles.at(i))));
    return directions;
}

QJsonArray EmbeddingService::mapPointPayloads(const QList<QPair<WebCanvasManifestItem, QList<float>>> &pairs,
                                              const QList<QList<double>> &coordinates) {
    QJsonArray points;
    // Vectors and coordinates are matched by index, so both lists must be in the same order;
    // entries beyond the shorter list are left out.
    const qsizetype count = std::min(pairs.size(), coordinates.size());
    for (qsizetype i = 0; i < count; ++i) {
        QJsonArray xyz;
        for (double value : coordinates.at(i))
            xyz.append(value);
        // The vector is scaled to unit length and sent as base64 text, since JSON cannot carry raw
        // bytes.
        const QByteArray bytes = encodeFloatVector(l2Normalized(pairs.at(i).second));
        points.append(QJsonObject{{QStringLiteral("id"), pairs.at(i).first.shapeID},
                                  {QStringLiteral("xyz"), xyz},
                                  {QStringLiteral("vector"), QString::fromLatin1(bytes.toBase64())}});
    }
    return points;
}

// ---- Dispatch -------------------------------------------------------------------------------

QCoro::Task<void> EmbeddingService::handleMapRequest(MapRequest request) {
    const MapRequest req = request;
    // The page's map request is cancelled by a newer request, a hidden map or another board;
    // the token carries that to the requests in flight. A page that is gone cancels it too.
    const CancelToken cancel = m_page.mapCancelToken();
    if (cancel.isCancelled())
        co_return;

    // Taken before the first wait, so that a reply is later checked against the board that asked,
    // not the one shown by then.
    const std::optional<QUuid> boardID = m_page.currentBoardID();
    // Lens requests are refused too while work is running, not just sonic maps.
    if (m_isWorking) {
        sendMapError(QStringLiteral("Finish the current analysis and try again."), boardID, req.id, cancel);
        co_return;
    }
    // The service may be destroyed while a coroutine waits; each check of this pointer after a
    // wait comes before any member is used again.
    QPointer<EmbeddingService> self(this);
    auto loadingKey = loadKey();
    const QString key = co_await loadingKey;
    if (!self)
        co_return;

    const qsizetype axisPhrases = req.axes.size();
    // No phrases means a sonic map. The state is set before building starts, so observers see the
    // new board and status, and no old error.
    if (axisPhrases == 0) {
        setWorking(true);
        setActiveBoardID(boardID);
        setLastError(std::nullopt);
        setStatusMessage(QStringLiteral("Preparing map…"));
        auto building = buildSonicMap(req, boardID, key, cancel);
        co_await building;
        co_return;
    }
    // Each axis needs two phrases, so only one, two or three axes pass. Three phrases, for
    // example, are answered with an error before any pole is requested.
    if (axisPhrases != 2 && axisPhrases != 4 && axisPhrases != 6) {
        sendMapError(QStringLiteral("Choose two endpoints per axis."), boardID, req.id, cancel);
        co_return;
    }
    auto polling = poleVectors(req.axes, key, cancel);
    // The vectors come back in phrase order, which lensDirections relies on to pair the two ends
    // of each axis.
    const EmbeddingResult<QList<QList<float>>> poles = co_await polling;
    if (!self)
        co_return;
    if (!poles) {
        sendMapError(poles.error().description, boardID, req.id, cancel);
        co_return;
    }
    QJsonArray directions;
    // Each axis becomes its own array of numbers: four phrases give two arrays, in the order of
    // the axes.
    for (const QList<float> &direction : lensDirections(poles.value())) {
        QJsonArray values;
        for (float value : direction)
            values.append(double(value));
        directions.append(values);
    }
    sendReply(QJsonObject{{QStringLiteral("id"), req.id}, {QStringLiteral("directions"), directions}},
              boardID, cancel);
}

QString EmbeddingService::similarityLabel(float score) {
    // Tested from the highest bound down, each bound included: 0.75 fails 0.8 and passes 0.72,
    // giving "Very similar". Anything under 0.62, negative scores too, is "Adjacent".
    if (score >= 0.8f)
        return QStringLiteral("Close match");
    if (score >= 0.72f)
        return QStringLiteral("Very similar");
    if (score >= 0.62f)
        return QStringLiteral("Similar");
    return QStringLiteral("Adjacent");
}

} // namespace lirn
