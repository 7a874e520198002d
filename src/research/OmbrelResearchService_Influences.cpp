// The influence research: the shared server's findings first, then the saved evidence, then
// web-search passes when the evidence is thin or fresh research was asked for; the ranked
// influences are matched in the catalog and sent to the board with their evidence.

#include "ai/AISettingsStore.h"
#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "core/CountText.h"
#include "core/IDText.h"
#include "core/LinkRules.h"
#include "core/NameKeys.h"
#include "knowledge/KnowledgeAPI.h"
#include "music/ResearchCatalog.h"
#include "research/InfluencePass.h"
#include "research/InfluenceResults.h"
#include "research/OmbrelResearchService.h"
#include "research/ResultMatching.h"
#include "store/FetchDescriptor.h"
#include "store/StoreContext.h"

#include <QJsonArray>
#include <QProcessEnvironment>

namespace lirn {

namespace {

// Handed to rankInfluences() as its limit, both when counting what is already known and when
// choosing what goes to the board.
const int influenceResultLimit = 6;
const QString noSavedInfluencesText = QStringLiteral(
    "No saved influences found. Set up a search provider in Settings to research this artist.");
const QString ellipsis = QStringLiteral("\u2026");

QList<EvidenceDTO> dtosOf(const QList<InfluenceEvidence> &rows) {
    QList<EvidenceDTO> dtos;
    dtos.reserve(rows.size());
    for (const InfluenceEvidence &row : rows)
        dtos.append(row.dto());
    return dtos;
}

// A kind that is not recognised counts as a work, in line with influenceTarget(), which words such
// a card as a song. Artist, playlist and note cards are not works.
bool isWorkCard(const WebCanvasCard &card) {
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(card.kind);
    return !kind || *kind == CanvasNodeKind::song || *kind == CanvasNodeKind::album;
}

/// The shared server's failures the user can act on keep their own text.
QString sharedLookupWarning(const KnowledgeAPIError &error) {
    switch (error.code) {
    case KnowledgeAPIError::Code::badResponse:
    case KnowledgeAPIError::Code::rateLimited:
    case KnowledgeAPIError::Code::dailyBudgetReached:
        return error.description();
    default:
        return QStringLiteral("Shared research unavailable. Using local research.");
    }
}

} // namespace

// The name whose influences are researched. A song card titled "Song A" with the subtitle "Band B"
// gives "Band B"; an artist card, or a card without a subtitle, gives its own title. The result
// can still be blank, which researchInfluences() checks.
QString OmbrelResearchService::influenceSubject(const WebCanvasCard &card) {
    if (canvasNodeKindFromRaw(card.kind) == CanvasNodeKind::artist || card.subtitle.isEmpty())
        return card.title;
    return card.subtitle;
}

// Words the subject for the model's question. An unrecognised kind is described as a song, while
// playlist and note cards fall through to the artist wording with whatever influenceSubject()
// returned.
QString OmbrelResearchService::influenceTarget(const WebCanvasCard &card, const QString &subject) {
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(card.kind);
    const QString quoted = QLatin1Char('"') + card.title + QLatin1Char('"');
    if (!kind || *kind == CanvasNodeKind::song)
        return QStringLiteral("the song ") + quoted + QStringLiteral(" by ") + subject +
               QStringLiteral(" (focus specifically on the artists, records, grooves, or techniques that "
                              "directly influenced this track)");
    if (*kind == CanvasNodeKind::album)
        return QStringLiteral("the album ") + quoted + QStringLiteral(" by ") + subject +
               QStringLiteral(" (focus specifically on the artists, records, sessions, producers, and scenes "
                              "that directly influenced this album)");
    return QStringLiteral("the artist ") + subject;
}

// For a work card, both the kind and the work's title (ignoring case) must match, so evidence
// about the artist in general is not used for one song. For other cards, a row without a subject
// kind also passes. Set checkLink to false only when the caller has already tested the row's link.
bool OmbrelResearchService::isSavedEvidenceRelevant(const InfluenceEvidence &row, bool workFlag,
                                                    const WebCanvasCard &card, bool checkLink) {
    if (checkLink && !normalizedSourceURL(row.sourceURL))
        return false;
    if (workFlag)
        return row.subjectKind == card.kind && row.subjectWork &&
               QString::localeAwareCompare(row.subjectWork->toLower(), card.title.toLower()) == 0;
    return !row.subjectKind || *row.subjectKind == card.kind;
}

// Fetches by artist alone and filters by card in memory, so subjectKey must be in the normalised
// form that the column holds. A failed fetch gives an empty list, which callers cannot tell from
// having no evidence.
QList<InfluenceEvidence> OmbrelResearchService::savedInfluenceEvidence(const QString &subjectKey,
                                                                       StoreContext &knowledge, bool workFlag,
                                                                       const WebCanvasCard &card) {
    FetchDescriptor descriptor;
    descriptor.where.append(Condition::equal(QStringLiteral("subjectArtistNormalized"), subjectKey));
    StoreResult<QList<InfluenceEvidence>> fetched = knowledge.fetch<InfluenceEvidence>(descriptor);
    QList<InfluenceEvidence> rows;
    if (!fetched)
        return rows;
    // Many rows cite the same source: each link is judged once.
    QHash<QString, bool> publicLinks;
    for (const InfluenceEvidence &row : fetched.value()) {
        auto link = publicLinks.constFind(row.sourceURL);
        if (link == publicLinks.cend())
            link = publicLinks.insert(row.sourceURL, normalizedSourceURL(row.sourceURL).has_value());
        // The link verdict comes from the cache, so the relevance test is told not to parse the
        // link again.
        if (*link && isSavedEvidenceRelevant(row, workFlag, card, false))
            rows.append(row);
    }
    return rows;
}

// Wraps the research in a job: registers it, awaits runInfluenceResearch() and finishes it
// whichever way that ended. The inner coroutine can therefore return early anywhere without
// cleaning up the job.
QCoro::Task<void> OmbrelResearchService::researchInfluences(WebCanvasCard card, int passes,
                                                            std::optional<CurateEntityMix> mix,
                                                            bool refresh) {
    const WebCanvasCard target = card;
    const QString subject = influenceSubject(target);
    // Tested before registerJob(), so a card with no usable name leaves no job behind and keeps
    // the last error as it was.
    if (subject.trimmed().isEmpty())
        co_return;
    // For example, 0 becomes 1 and 7 becomes 3.
    const int clamped = std::clamp(passes, 1, 3);
    const ResearchJob job =
        registerJob(QStringLiteral("Researching ") + subject + ellipsis, {target.shapeID}, std::nullopt);
    const CurateEntityMix resolvedMix = mix.value_or(m_page->resultMix());
    const QPointer<OmbrelResearchService> self(this);
    QCoro::Task<void> flow = runInfluenceResearch(job.id, target, subject, influenceTarget(target, subject),
                                                  clamped, influenceResultLimit, resolvedMix, refresh);
    co_await flow;
    // After a cancel the job is already gone and this only signals again. If the service itself
    // was destroyed during the wait, nothing of it may be touched.
    if (self)
        finishJob(job.id);
}

// Gathers evidence in stages and keeps it in rows, which is read again from the store after new
// findings are saved instead of being appended to, so every ranking sees rows that passed the same
// link and relevance filter. After an await, the token and the store pointer are checked before
// any member is used: the service's destructor cancels the tokens, so an unset token also means
// the service still exists.
QCoro::Task<void> OmbrelResearchService::runInfluenceResearch(QUuid jobID, WebCanvasCard card,
                                                              QString subject, QString target, int passes,
                                                              int resultLimit, CurateEntityMix mix,
                                                              bool refresh) {
    const QUuid id = jobID;
    const WebCanvasCard theCard = card;
    const QString theSubject = subject;
    const QString theTarget = target;
    const int passCount = passes;
    const int limit = resultLimit;
    const CurateEntityMix theMix = mix;
    const bool wantsRefresh = refresh;
    // A shared copy, so the page can still be asked for its board after an await even if the
    // service is gone.
    const std::shared_ptr<ResearchPageContext> page = m_page;
    // Does not keep the store alive, so it has to be tested again after each await before it is
    // used.
    QPointer<StoreContext> store = m_knowledge;

    std::unique_ptr<ResearchSession> session = beginJob(id, ResearchAction::influences);
    if (!session)
        co_return;
    if (!store) {
        setLastError(QStringLiteral("Lirn could not open its data stores."));
        co_return;
    }
    const CancelToken token = tokenOf(id);
    const QString subjectKey = normaliseName(theSubject);
    const bool workFlag = isWorkCard(theCard);
    QList<InfluenceEvidence> rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
    // Remembered so that findings and results are dropped when the user has moved to another board
    // in the meantime.
    const std::optional<QUuid> startBoard = page->currentBoardID();

    std::optional<KnowledgeAPI> shared;
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(theCard.kind);
    // An unrecognised kind passes this test, because an empty optional differs from both values.
    if (kind != CanvasNodeKind::playlist && kind != CanvasNodeKind::note)
        shared =
            KnowledgeAPI::make(theCard.kind, theCard.musicKitID, QProcessEnvironment::systemEnvironment());

    const bool configured = m_settings.isConfigured();
    // The shared server is asked only while the saved rows rank to fewer than three influences:
    // two lead to a lookup, three do not. A refresh skips it when web search is usable, since the
    // passes below will run in any case; a refresh without a usable provider still asks here.
    if (shared && !(wantsRefresh && configured && session->search()) &&
        rankInfluences(dtosOf(rows), 10).size() < 3) {
        const std::optional<QString> work = workFlag ? std::optional<QString>(theCard.title) : std::nullopt;
        QCoro::Task<KnowledgeResult<QList<SharedFinding>>> lookup =
            shared->fetchFindings(theSubject, work, token);
        KnowledgeResult<QList<SharedFinding>> findings = co_await lookup;
        if (token.isCancelled() || !store)
            co_return;
        if (findings) {
            if (page->currentBoardID() != startBoard)
                co_return;
            QSet<QString> keys;
            // The store may have changed during the await, so the known keys come from a new read
            // and not from rows.
            for (const InfluenceEvidence &row : savedInfluenceEvidence(subjectKey, *store, workFlag, theCard))
                keys.insert(row.dedupeKey());
            for (const SharedFinding &finding : findings.value()) {
                const InfluenceEvidence row = finding.makeEvidence(QUuid::createUuid());
                const QString key = row.dedupeKey();
                if (keys.contains(key))
                    continue;
                // Recording the key at once also drops duplicates within the same reply.
                keys.insert(key);
                store->insert(row);
                // The origin is tied to its evidence by the row's new id, and both are written by
                // the one save below.
                store->insert(makeFindingOrigin(row.id, finding, true));
            }
            StoreResult<void> saved = store->save();
            if (saved) {
                rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
            } else {
                // Takes back the pending inserts, which a later save on the same store would
                // otherwise write. rows still holds what was read before the lookup, and the
                // research goes on with that.
                store->discardChanges();
                session->addWarning(QStringLiteral("Shared research unavailable. Using local research."));
            }
        } else {
            // A failed lookup is only a warning: saved evidence and web passes can still produce
            // results.
            session->addWarning(sharedLookupWarning(findings.error()));
        }
    }

    // Counts ranked influences, not evidence rows.
    const qsizetype known = rankInfluences(dtosOf(rows), limit).size();
    // With two known influences the passes run; with four they run only on a refresh. Without
    // passes, one or two known influences are still delivered, and only zero ends the research
    // with an error.
    const bool webPasses = configured && session->search() && (known < 3 || wantsRefresh);
    if (!webPasses && known == 0) {
        setLastError(noSavedInfluencesText);
        co_return;
    }
    // Influences a pass named for another work than the card's: set aside, and said.
    QSet<QString> otherWork;
    if (webPasses) {
        const InfluencePass::SaveInputs inputs{
            idText(id), session->config(), theSubject,
            workFlag ? std::optional<QString>(theCard.title) : std::nullopt, theCard.kind};
        // Passes run one after another because each question is built from rows, which includes
        // what the earlier passes saved.
        for (int p = 0; p < passCount; ++p) {
            if (token.isCancelled())
                co_return;
            updateJob(id, (p == 0 ? QStringLiteral("Researching ") : QStringLiteral("Digging deeper on ")) +
                              theSubject + ellipsis);
            const QString objective =
                InfluencePass::objective(theTarget, p, rows, shared && shared->contributes());
            QCoro::Task<Result<QByteArray, ResearchError>> ask =
                session->ask(InfluencePass::systemPrompt(), objective);
            Result<QByteArray, ResearchError> reply = co_await ask;
            if (token.isCancelled() || !store)
                co_return;
            // A failed call, an undecodable reply and a failed save all end up as text here, so
            // the three are handled alike below. An abandoned call is the exception and returns
            // without a message.
            QString failure;
            QList<SharedFinding> fresh;
            if (!reply) {
                if (reply.error().isAbandoned())
                    co_return;
                failure = reply.error().description();
            } else {
                Result<OmbrelPassResponse, ResearchReplyFailure> decoded =
                    OmbrelPassResponse::decode(reply.value());
                if (!decoded) {
                    failure = decoded.error().message();
                } else {
                    // Collected before the save, so the artists are remembered even if the save
                    // fails. A reply without an evidence list counts as an empty one, not as a
                    // failure.
                    otherWork.unite(InfluencePass::otherWorkArtists(
                        decoded.value().evidence.value_or(QList<OmbrelPassResponse::RawEvidence>()), inputs));
                    Result<QList<SharedFinding>, QString> saved = InfluencePass::save(
                        decoded.value().evidence.value_or(QList<OmbrelPassResponse::RawEvidence>()), inputs,
                        rows, *store);
                    if (saved)
                        fresh = saved.value();
                    else
                        failure = saved.error();
                }
            }
            if (!failure.isEmpty()) {
                // A failure ends the research only if it is the first pass and there is nothing
                // saved to fall back on. Otherwise it becomes a warning, numbered from one (p = 1
                // reads "Pass 2 failed"), the remaining passes are skipped and the rows gathered
                // so far are ranked.
                if (p == 0 && rows.isEmpty()) {
                    setLastError(failure);
                    co_return;
                }
                session->addWarning(QStringLiteral("Pass ") + QString::number(p + 1) +
                                    QStringLiteral(" failed. These results include saved evidence."));
                break;
            }
            // A pass that saved nothing new leaves rows as they are and does not stop the next
            // pass.
            if (!fresh.isEmpty()) {
                rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
                if (shared && shared->contributes()) {
                    QCoro::Task<KnowledgeResult<void>> contribution = shared->contribute(fresh, token);
                    // Only this pass's new findings are sent. They are already in the local store,
                    // so a failed contribution costs nothing but a warning.
                    KnowledgeResult<void> contributed = co_await contribution;
                    if (token.isCancelled() || !store)
                        co_return;
                    if (!contributed)
                        session->addWarning(QStringLiteral("New research was saved locally only."));
                }
            }
        }
    }

    const QList<ScoredInfluence> ranked = rankInfluences(dtosOf(rows), limit);
    // An artist who did make the ranking through other evidence is not reported as set aside as
    // well. With three names collected and one of them ranked, two are left to count.
    for (const ScoredInfluence &influence : ranked)
        otherWork.remove(normaliseName(influence.artist));
    const QString setAside = otherWork.isEmpty() ? QString()
                                                 : countText(otherWork.size(), QStringLiteral("influence"),
                                                             QStringLiteral("influences")) +
                                                       QStringLiteral(" named another work than \u201c") +
                                                       theCard.title + QStringLiteral("\u201d.");
    // Reached when the passes ran but left nothing to rank. The note on set-aside influences joins
    // the error here, because no results will be delivered to carry it as a warning.
    if (ranked.isEmpty()) {
        setLastError(QStringLiteral("No cited influences found for ") + theSubject + QLatin1Char('.') +
                     (setAside.isEmpty() ? QString() : QLatin1Char(' ') + setAside));
        co_return;
    }
    if (!setAside.isEmpty())
        session->addWarning(setAside);
    updateJob(id, QStringLiteral("Matching influences in Apple Music") + ellipsis);
    // The session is passed as a plain pointer. This coroutine owns it and awaits the delivery, so
    // it outlives the call.
    QCoro::Task<void> delivery =
        deliverInfluenceResults(id, ranked, theCard, theSubject, theMix, startBoard, session.get());
    co_await delivery;
}

// Builds one entry per influence, in ranked order, from catalog lookups made one at a time, then
// sends them all in a single payload. Nothing reaches the page if the job is cancelled or the
// board changes before the last check.
QCoro::Task<void> OmbrelResearchService::deliverInfluenceResults(QUuid jobID, QList<ScoredInfluence> ranked,
                                                                 WebCanvasCard card, QString subject,
                                                                 CurateEntityMix mix,
                                                                 std::optional<QUuid> startBoard,
                                                                 ResearchSession *session) {
    const QList<ScoredInfluence> influences = ranked;
    const WebCanvasCard theCard = card;
    const QString theSubject = subject;
    const CurateEntityMix theMix = mix;
    const std::optional<QUuid> board = startBoard;
    // If the job is already gone this token is a cancelled one, and the loop stops before its
    // first lookup.
    const CancelToken token = tokenOf(jobID);
    const std::shared_ptr<ResearchPageContext> page = m_page;
    const std::shared_ptr<ResearchCatalog> catalog = m_catalog;
    const QStringList kinds = entityMixKinds(theMix);

    QJsonArray entries;
    int unmatched = 0;
    for (const ScoredInfluence &influence : influences) {
        if (token.isCancelled() || page->currentBoardID() != board)
            co_return;
        // The kind rotates with the number of entries built, not with the position in the ranking,
        // so an influence that is skipped does not use up its turn. With three kinds, the entry at
        // index 4 takes kinds[1], since 4 % 3 = 1. kinds must not be empty.
        const QString wanted = kinds.at(entries.size() % kinds.size());
        std::optional<MusicItemSummary> matchedArtist;
        if (catalog) {
            QCoro::Task<std::optional<MusicItemSummary>> lookup =
                catalog->resolve(CanvasNodeKind::artist, influence.artist, QString());
            const std::optional<MusicItemSummary> found = co_await lookup;
            if (found)
                matchedArtist = InfluenceResults::artistMatch(*found, influence);
        }
        const QJsonObject artistCard = InfluenceResults::artistCard(influence, matchedArtist);
        const QString note = InfluenceResults::curatorNote(influence, theSubject);
        QJsonObject chosen;
        if (wanted == u"artist") {
            chosen = artistCard;
        } else {
            const CanvasNodeKind wantedKind =
                wanted == u"album" ? CanvasNodeKind::album : CanvasNodeKind::song;
            std::optional<MusicItemSummary> work;
            // Looks up at most the first two cited works and stops at the first accepted match;
            // with five cited works, the last three are never tried. Without a catalog the loop
            // does not run.
            for (qsizetype w = 0; w < std::min<qsizetype>(2, influence.citedArtistWorks.size()) && catalog;
                 ++w) {
                const QString title = influence.citedArtistWorks.at(w);
                QCoro::Task<std::optional<MusicItemSummary>> lookup =
                    catalog->resolve(wantedKind, title, influence.artist);
                const std::optional<MusicItemSummary> found = co_await lookup;
                // The catalog's answer counts only if it also passes this check against the wanted
                // title, artist and kind; otherwise work is empty and the next title gets its
                // turn.
                work = bestCatalogMatch(found, title, influence.artist, wantedKind);
                if (work)
                    break;
            }
            // When no cited work matched, one album or top song by the same artist stands in. The
            // matched artist's id is passed along when there is one.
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
            if (work && work->kind == wantedKind)
                chosen = resultCardDictionary(*work, note);
            else if (theMix == CurateEntityMix::mixed)
                chosen = artistCard;
            else {
                ++unmatched;
                continue;
            }
        }
        QJsonArray evidence;
        for (const EvidenceDTO &statement : influence.evidence)
            evidence.append(InfluenceResults::evidenceEntry(statement));
        // The "artist" key carries whichever card was chosen, which may be an album or a song.
        entries.append(QJsonObject{
            {QStringLiteral("artist"), chosen},
            {QStringLiteral("confidence"), influence.confidence},
            {QStringLiteral("independentSourceCount"), influence.independentSourceCount},
            {QStringLiteral("relationLabel"), InfluenceResults::relationLabel(influence.primaryRelation)},
            {QStringLiteral("curatorNote"), note},
            {QStringLiteral("evidence"), evidence},
        });
    }
    // The check in the loop runs only at the start of a round, so the last influence's lookups
    // need this one. It also has to precede setLastError(), because the service may be gone by
    // now.
    if (token.isCancelled() || page->currentBoardID() != board)
        co_return;
    // Happens when every influence was left out for lack of a matching recording.
    if (entries.isEmpty()) {
        setLastError(QStringLiteral("No matching recordings found for these influences."));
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
    const Result<void, ResearchError> finished = co_await finishing;
    Q_UNUSED(finished);
}

} // namespace lirn
