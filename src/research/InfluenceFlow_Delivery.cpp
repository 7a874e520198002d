// The ranked influences matched in the catalog (the artist, then a cited work of the mix's
// kind, else one of the artist's own) and sent to the board with their evidence.

#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "core/CountText.h"
#include "music/ResearchCatalog.h"
#include "research/InfluenceFlow.h"
#include "research/InfluenceResults.h"
#include "research/OmbrelResearchService.h"
#include "research/ResultMatching.h"

#include <QJsonArray>

namespace lirn {

// Builds one board entry for each ranked influence that can be shown, in ranking order, and sends
// them together in a single payload. Each influence is looked up as an artist first, because that
// match supplies both the artist card and the id used by the fallback search for a work.
// Cancellation or a change of board ends the method silently, with nothing sent. The session
// belongs to run(), which waits for this method, and research() finishes the job afterwards.
QCoro::Task<void> InfluenceFlow::deliverInfluenceResults(QUuid jobID, QList<ScoredInfluence> ranked,
                                                         WebCanvasCard card, QString subject,
                                                         CurateEntityMix mix, std::optional<QUuid> startBoard,
                                                         ResearchSession *session) {
    const QList<ScoredInfluence> influences = ranked;
    const WebCanvasCard theCard = card;
    const QString theSubject = subject;
    const CurateEntityMix theMix = mix;
    const std::optional<QUuid> board = startBoard;
    const CancelToken token = m_jobs.tokenOf(jobID);
    const std::shared_ptr<ResearchPageContext> page = m_page;
    const std::shared_ptr<ResearchCatalog> catalog = m_catalog;
    const QStringList kinds = entityMixKinds(theMix);

    QJsonArray entries;
    int unmatched = 0;
    for (const ScoredInfluence &influence : influences) {
        // Checked before each influence, so a cancelled job or a switched board stops further
        // catalog lookups.
        if (token.isCancelled() || page->currentBoardID() != board)
            co_return;
        // The kinds take turns by the number of entries placed, not by influences visited. With
        // two kinds, entries 0, 1 and 2 get the first, second and first kind. An influence that is
        // set aside does not use up a turn. The list of kinds must not be empty, as its size is
        // the divisor.
        const QString wanted = kinds.at(entries.size() % kinds.size());
        std::optional<MusicItemSummary> matchedArtist;
        if (catalog) {
            QCoro::Task<std::optional<MusicItemSummary>> lookup =
                catalog->resolve(CanvasNodeKind::artist, influence.artist, QString());
            const std::optional<MusicItemSummary> found = co_await lookup;
            if (found)
                matchedArtist = InfluenceResults::artistMatch(*found, influence);
        }
        // The artist card is built even without a match, since the mixed mix may need it after the
        // search for a work fails.
        const QJsonObject artistCard = InfluenceResults::artistCard(influence, matchedArtist);
        const QString note = InfluenceResults::curatorNote(influence, theSubject);
        QJsonObject chosen;
        if (wanted == u"artist") {
            chosen = artistCard;
        } else {
            const CanvasNodeKind wantedKind =
                wanted == u"album" ? CanvasNodeKind::album : CanvasNodeKind::song;
            std::optional<MusicItemSummary> work;
            // At most the first two cited works are tried: five cited works mean two lookups, and
            // one means one. Without a catalog the loop does not run.
            for (qsizetype w = 0; w < std::min<qsizetype>(2, influence.citedArtistWorks.size()) && catalog;
                 ++w) {
                const QString title = influence.citedArtistWorks.at(w);
                QCoro::Task<std::optional<MusicItemSummary>> lookup =
                    catalog->resolve(wantedKind, title, influence.artist);
                const std::optional<MusicItemSummary> found = co_await lookup;
                // A catalog hit counts once it has been compared with the cited title and artist;
                // if it is refused, the next cited work is tried.
                work = bestCatalogMatch(found, title, influence.artist, wantedKind);
                if (work)
                    break;
            }
            // With no cited work found, the first item from the artist's own catalog stands in.
            // The matched artist's id is passed when there is one, otherwise the name alone has to
            // do.
            if (!work && catalog) {
                const std::optional<QString> artistID =
                    matchedArtist ? std::optional<QString>(matchedArtist->id) : std::nullopt;
                QCoro::Task<QList<MusicItemSummary>> fallback =
                    wantedKind == CanvasNodeKind::album
                        ? catalog->artistCatalogMaterial(influence.artist, artistID, {}, 1)
                        : catalog->artistTopSongs(influence.artist, artistID, {}, 1);
                const QList<MusicItemSummary> list = co_await fallback;
                if (!list.isEmpty())
                    work = list.first();
            }
            // The kind is tested again here because the fallback list is not checked when its
            // first item is taken. An item of the wrong kind is treated like no work at all.
            if (work && work->kind == wantedKind)
                chosen = resultCardDictionary(*work, note);
            else if (theMix == CurateEntityMix::mixed)
                chosen = artistCard;
            else {
                ++unmatched;
                // Skipping adds no entry, so the next influence is asked for the same kind.
                continue;
            }
        }
        QJsonArray evidence;
        for (const EvidenceDTO &statement : influence.evidence)
            evidence.append(InfluenceResults::evidenceEntry(statement));
        entries.append(QJsonObject{
            {QStringLiteral("artist"), chosen},
            {QStringLiteral("confidence"), influence.confidence},
            {QStringLiteral("independentSourceCount"), influence.independentSourceCount},
            {QStringLiteral("relationLabel"), InfluenceResults::relationLabel(influence.primaryRelation)},
            {QStringLiteral("curatorNote"), note},
            {QStringLiteral("evidence"), evidence},
        });
    }
    // The last lookup may have been suspended after the loop's own check, so the state is tested
    // once more before anything is reported or sent.
    if (token.isCancelled() || page->currentBoardID() != board)
        co_return;
    // Reached when every influence was set aside, for example with the albums mix and no catalog.
    if (entries.isEmpty()) {
        m_jobs.setLastError(QStringLiteral("No matching recordings found for these influences."));
        co_return;
    }
    if (unmatched > 0)
        // Only the album and song mixes set an influence aside: the others fall back to its artist.
        session->addWarning(countText(unmatched, QStringLiteral("influence"), QStringLiteral("influences")) +
                            (theMix == CurateEntityMix::albums ? QStringLiteral(" had no album")
                                                               : QStringLiteral(" had no song")) +
                            QStringLiteral(" in Apple Music."));
    const QJsonObject payload{{QStringLiteral("mode"), QStringLiteral("researchInfluences")},
                              {QStringLiteral("sourceShapeId"), theCard.shapeID},
                              {QStringLiteral("subjectArtist"), theSubject},
                              {QStringLiteral("influences"), entries}};
    QCoro::Task<Result<void, ResearchError>> finishing = session->finish(payload);
    // The outcome is not acted on here, so a failure to finish sets no error in this method.
    const Result<void, ResearchError> finished = co_await finishing;
    Q_UNUSED(finished);
}

} // namespace lirn
