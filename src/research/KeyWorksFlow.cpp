// The key songs or key albums of a card, placed around it; no model call and no session.

#include "research/KeyWorksFlow.h"

#include "ai/ResearchPageContext.h"
#include "music/CatalogText.h"
#include "music/ResearchCatalog.h"
#include "research/OmbrelResearchService.h"
#include "research/ResultMatching.h"

#include <QJsonArray>

namespace lirn {

KeyWorksFlow::KeyWorksFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                           std::shared_ptr<ResearchCatalog> catalog)
    : m_jobs(jobs), m_page(std::move(page)), m_catalog(std::move(catalog)) {}

// Each way out finishes the registered job, except the two where the service itself is gone and
// m_jobs may no longer be touched. A job left unfinished by a new early return would stay
// registered.
QCoro::Task<void> KeyWorksFlow::attach(WebCanvasCard card, bool keySongs) {
    const WebCanvasCard theCard = card;
    const bool songs = keySongs;
    const std::shared_ptr<ResearchPageContext> page = m_page;
    const std::shared_ptr<ResearchCatalog> catalog = m_catalog;
    const QString phrase = songs ? QStringLiteral("key songs") : QStringLiteral("key albums");
    const ResearchJob job = m_jobs.registerJob(QStringLiteral("Loading ") + phrase + QStringLiteral(" for ") +
                                                   theCard.title + QStringLiteral("\u2026"),
                                               {theCard.shapeID}, std::nullopt);
    // The job's token lets the launcher's Cancel stop the expansion before its cards are sent.
    const CancelToken token = m_jobs.tokenOf(job.id);
    // The service owns this flow, and both can be destroyed while a co_await is suspended. The
    // guard is read after each wait before the service is used again, and page and catalog are
    // held in local pointers so they outlive the flow.
    const QPointer<OmbrelResearchService> self(&m_jobs);
    if (!catalog || !catalog->isAuthorized()) {
        m_jobs.setLastError(QStringLiteral("Connect Apple Music first to load ") + phrase +
                            QStringLiteral(" for ") + theCard.title + QLatin1Char('.'));
        m_jobs.finishJob(job.id);
        co_return;
    }
    QCoro::Task<QList<WebCanvasManifestItem>> manifest = page->manifest();
    const QList<WebCanvasManifestItem> cards = co_await manifest;
    if (!self)
        co_return;
    // Titles already on the board, normalised, go to the lookup as exclusions so that the same
    // work is not placed twice.
    QSet<QString> excluded;
    for (const WebCanvasManifestItem &item : cards)
        excluded.insert(normalizedAlbumTitle(item.title));

    const std::optional<QString> catalogID = theCard.musicKitID;
    // Albums are looked up by the card's title as artist. For songs, an album card asks for its
    // own tracks, and any other kind, an unrecognised one included, goes to the top songs.
    QCoro::Task<QList<MusicItemSummary>> lookup =
        !songs ? catalog->artistCatalogMaterial(theCard.title, catalogID, excluded, 4)
        : canvasNodeKindFromRaw(theCard.kind) == CanvasNodeKind::album
            ? catalog->catalogAlbumTracks(theCard.title, theCard.subtitle, catalogID, excluded, 4)
            : catalog->artistTopSongs(theCard.title, catalogID, excluded, 4);
    const QList<MusicItemSummary> works = co_await lookup;
    if (!self)
        co_return;
    // The user may have cancelled or switched boards during the waits. The centre shape belongs to
    // the board the job began on, so nothing is placed on another.
    if (token.isCancelled() || page->currentBoardID() != job.boardID) {
        m_jobs.finishJob(job.id);
        co_return;
    }
    if (works.isEmpty()) {
        m_jobs.setLastError(QStringLiteral("No additional ") + phrase + QStringLiteral(" found for ") +
                            theCard.title + QLatin1Char('.'));
        m_jobs.finishJob(job.id);
        co_return;
    }
    QJsonArray satellites;
    for (const MusicItemSummary &work : works)
        satellites.append(resultCardDictionary(work, QString()));
    page->applyAIGeneration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("attachCluster")},
                                        {QStringLiteral("centerShapeId"), theCard.shapeID},
                                        {QStringLiteral("satellites"), satellites}});
    m_jobs.finishJob(job.id);
}

} // namespace lirn
