#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/MapRequest.h"
#include "ai/page/WebCanvasCard.h"
#include "ai/page/WebCanvasManifestItem.h"
#include "core/CancelToken.h"
#include "knowledge/WikipediaSummary.h"
#include "platform/network/ServiceLimits.h"
#include "sonicmap/CompletedEmbedResult.h"
#include "sonicmap/EmbeddingFailure.h"
#include "store/SemanticLensPreset.h"
#include "store/StoreResult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lirn {

class AISettingsStore;
class Defaults;
class MapPageContext;
class MusicCatalog;
class NetworkAccess;
class SharedNetwork;
class StoreContext;
class WikipediaService;

/// Owns all embedding work: the sonic map of a board, the semantic lens, find similar, the card
/// embedding request and the saved lenses. One per application, on the main thread. Its long
/// operations never fail to the caller: progress goes to statusMessage, map failures to the
/// page as error replies, find-similar failures to lastError. isWorking keeps a sonic map and a
/// find-similar run from overlapping.
///
/// Its collaborators come once, with the service: the page it answers (its map requests, find
/// similar's neighbours), the catalog for artwork, preview clips and resolving (none leaves
/// those out), the knowledge store (card vectors) and the workspace store (lens poles).
class EmbeddingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)

public:
    /// Downloaded media for an inline part.
    struct Media {
        QByteArray data;
        QString mimeType;
    };

    /// Reads the embedding key; the keychain unless replaced.
    using KeySource = std::function<QCoro::Task<QString>()>;

    /// On the process's shared encyclopedia service.
    /// Sends through the application's network.
    EmbeddingService(MapPageContext &page, MusicCatalog *catalog, StoreContext &knowledge,
                     StoreContext &workspace, Defaults &defaults, SharedNetwork &network,
                     QObject *parent = nullptr);
    EmbeddingService(MapPageContext &page, MusicCatalog *catalog, StoreContext &knowledge,
                     StoreContext &workspace, Defaults &defaults, WikipediaService &wikipedia,
                     SharedNetwork &network, QObject *parent = nullptr);
    ~EmbeddingService() override;

    // ---- Observable state ------------------------------------------------------------------
    bool isWorking() const { return m_isWorking; }
    std::optional<QUuid> activeBoardID() const { return m_activeBoardID; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool includeAudio() const { return m_includeAudio; }
    bool includeArtwork() const { return m_includeArtwork; }
    QList<SemanticLensPreset> savedLenses() const { return m_savedLenses; }
    void setWorking(bool working);
    void setActiveBoardID(const std::optional<QUuid> &boardID);
    void setStatusMessage(const QString &message);
    /// The banner's dismiss sets it to none.
    void setLastError(const std::optional<QString> &error);
    /// From now on a find-similar error about the embedding key (none, or one the service
    /// refused) goes once the key changes in these settings; the next run says anew how it went.
    void followKeyOf(AISettingsStore &settings);
    void setIncludeAudio(bool include);
    void setIncludeArtwork(bool include);
    void setSavedLenses(const QList<SemanticLensPreset> &lenses);

    /// Reads "lirn.savedSemanticLenses"; anything unreadable gives the empty list.
    void loadSavedLenses();
    static QString savedLensesKey();
    /// The setting holding the embedding service's base address.
    static QString baseURLKey();
    static QString defaultBaseURL();
    void setKeySource(KeySource source) { m_keySource = std::move(source); }
    /// Replaces the size cap and the deadline of the embedding requests (tests use short ones).
    void setEmbeddingLimits(NetworkLimits limits) { m_embeddingLimits = limits; }

    // ---- Map requests ----------------------------------------------------------------------
    /// Answers one page request: the sonic map (no axes), the lens directions (2, 4 or 6
    /// phrases) or an error; replies only while the page still shows the request's board and
    /// the page's map request has not been cancelled.
    QCoro::Task<void> handleMapRequest(MapRequest request);
    void sendMapError(const QString &message, const std::optional<QUuid> &boardID, const QString &requestID,
                      const CancelToken &cancel = {});
    /// One unit direction per axis: second pole minus first pole.
    static QList<QList<float>> lensDirections(const QList<QList<float>> &poles);

    // ---- Find similar ------------------------------------------------------------------------
    /// Attaches up to limit stored items that sound closest to the card as neighbours.
    /// Without a mix, the page's result mix.
    QCoro::Task<void> findSimilar(WebCanvasCard card, int limit, std::optional<CurateEntityMix> mix);
    static QString similarityLabel(float score);

    // ---- Lens poles ------------------------------------------------------------------------
    /// One unit vector per phrase, in phrase order: stored rows, then the shared server, then
    /// text-only embeddings; every new vector is stored in the workspace store.
    QCoro::Task<EmbeddingResult<QList<QList<float>>>> poleVectors(QStringList phrases, QString apiKey,
                                                                  CancelToken cancel = {});
    static QString phraseKey(const QString &phrase);

    // ---- Card embedding --------------------------------------------------------------------
    static QString cacheKey(const WebCanvasManifestItem &item);
    static QString cardText(const PendingEmbedJob &job, const std::optional<WikipediaSummary> &summary);
    QCoro::Task<EmbeddingResult<CompletedEmbedResult>> embedJob(PendingEmbedJob job, bool includeAudio,
                                                                bool includeArtwork, QString apiKey,
                                                                CancelToken cancel = {});
    /// One embedding; the vector is of unit length and exactly 768 values long. A rate limit
    /// with a short wait is waited out (cancellable) and the request sent again, a few times.
    QCoro::Task<EmbeddingResult<QList<float>>> requestEmbedding(QJsonArray parts, QString apiKey,
                                                                CancelToken cancel = {});
    QCoro::Task<EmbeddingResult<QList<float>>> requestEmbeddingOnce(QJsonArray parts, QString apiKey,
                                                                    CancelToken cancel);
    /// The job's cover: an image of status 200, not empty and not larger than the cap.
    QCoro::Task<std::optional<Media>> downloadArtwork(PendingEmbedJob job, bool includeArtwork,
                                                      CancelToken cancel = {});
    /// Stages the vector as the row of the job's cache key (changing the row of this model and
    /// length in place); does not save.
    static StoreResult<void> storeResult(const CompletedEmbedResult &result, StoreContext &context);
    /// Stages every result and saves them in one transaction; on failure nothing of them stays
    /// staged.
    static StoreResult<void> commitResults(const QList<CompletedEmbedResult> &results, StoreContext &context);

    static QJsonArray mapPointPayloads(const QList<QPair<WebCanvasManifestItem, QList<float>>> &pairs,
                                       const QList<QList<double>> &coordinates);

signals:
    void isWorkingChanged();
    void activeBoardIDChanged();
    void statusMessageChanged();
    void lastErrorChanged();
    void includeAudioChanged();
    void includeArtworkChanged();
    void savedLensesChanged();

private:
    QCoro::Task<QString> loadKey();
    QCoro::Task<void> buildSonicMap(MapRequest request, std::optional<QUuid> boardID, QString apiKey,
                                    CancelToken cancel);
    /// The reply of a sonic map, or none when it stops silently.
    QCoro::Task<std::optional<QJsonObject>> sonicMapReply(MapRequest request, std::optional<QUuid> boardID,
                                                          QString apiKey, CancelToken cancel);
    /// Why a find-similar run stopped, and whether another key could change that.
    struct SimilarFailure {
        QString text;
        bool aboutKey = false;
    };
    /// The end of find similar: its error (if any), then the resets.
    QCoro::Task<std::optional<SimilarFailure>> findSimilarRun(WebCanvasCard card, int limit,
                                                              CurateEntityMix mix);
    /// With influences, the documented influences from the knowledge store.
    PendingEmbedJob makeEmbedJob(const WebCanvasManifestItem &item, bool withInfluences) const;
    bool replyAllowed(const std::optional<QUuid> &boardID, const CancelToken &cancel) const;
    void sendReply(const QJsonObject &reply, const std::optional<QUuid> &boardID, const CancelToken &cancel);
    NetworkAccess &session();

    MapPageContext &m_page;
    QPointer<MusicCatalog> m_catalog;
    QPointer<StoreContext> m_knowledge;
    QPointer<StoreContext> m_workspace;
    Defaults &m_defaults;
    WikipediaService &m_wikipedia;
    KeySource m_keySource;
    std::unique_ptr<NetworkAccess> m_session;
    NetworkLimits m_embeddingLimits = ServiceLimits::embeddingReply;

    bool m_isWorking = false;
    std::optional<QUuid> m_activeBoardID;
    QString m_statusMessage;
    std::optional<QString> m_lastError;
    bool m_lastErrorIsAboutKey = false;
    bool m_includeAudio = true;
    bool m_includeArtwork = true;
    QList<SemanticLensPreset> m_savedLenses;
};

} // namespace lirn
