// The influence research: the shared server's findings first, then the saved evidence, then
// web-search passes when the evidence is thin or fresh research was asked for; the ranked
// influences are matched in the catalog and sent to the board with their evidence.

#include "research/InfluenceFlow.h"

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

// Turns one card into a ranked list of influences and hands it to the delivery step. research()
// works out the subject and target texts, registers the job, awaits run() and finishes the job.
// run() keeps a working list, rows, loaded from the store. The shared lookup and the web passes
// write new evidence to the store and then reload that list, so the same relevance filter applies
// whatever the origin. After each wait in run() that is followed by more work, cancellation and
// the store's existence are checked again, because either can change while the coroutine is
// suspended.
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

// A card of unknown kind counts as a work, in line with influenceTarget, which words it as a song.
// Artist, playlist and note cards do not.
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

InfluenceFlow::InfluenceFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                             std::shared_ptr<ResearchCatalog> catalog, StoreContext &knowledge)
    : m_jobs(jobs), m_page(std::move(page)), m_catalog(std::move(catalog)), m_knowledge(&knowledge) {}

// An artist card is its own subject. Other cards, unknown kinds included, use their subtitle, and
// fall back to the title when it is empty: a song card "Blue" with subtitle "Ann" gives "Ann", and
// without a subtitle gives "Blue".
QString InfluenceFlow::influenceSubject(const WebCanvasCard &card) {
    if (canvasNodeKindFromRaw(card.kind) == CanvasNodeKind::artist || card.subtitle.isEmpty())
        return card.title;
    return card.subtitle;
}

QString InfluenceFlow::influenceTarget(const WebCanvasCard &card, const QString &subject) {
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(card.kind);
    const QString quoted = QLatin1Char('"') + card.title + QLatin1Char('"');
    // The missing kind has to be tested first, since the comparisons below dereference it.
    // Playlist and note cards match neither branch and end in the artist wording, built from the
    // subject alone.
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

bool InfluenceFlow::isSavedEvidenceRelevant(const InfluenceEvidence &row, bool workFlag,
                                            const WebCanvasCard &card, bool checkLink) {
    if (checkLink && !normalizedSourceURL(row.sourceURL))
        return false;
    // For a work card the row must carry the same kind and the same title, ignoring case. A row
    // with no kind or no work is refused, so evidence about the artist in general does not count
    // towards one song or album.
    if (workFlag)
        return row.subjectKind == card.kind && row.subjectWork &&
               QString::localeAwareCompare(row.subjectWork->toLower(), card.title.toLower()) == 0;
    // For the other cards a row without a kind is accepted, but one saved for another kind is not:
    // a row marked as a song's does not count for an artist card.
    return !row.subjectKind || *row.subjectKind == card.kind;
}

QList<InfluenceEvidence> InfluenceFlow::savedInfluenceEvidence(const QString &subjectKey,
                                                               StoreContext &knowledge, bool workFlag,
                                                               const WebCanvasCard &card) {
    // Rows are looked up by the normalised artist name, so callers must pass a key made with
    // normaliseName. A failed fetch gives an empty list, which callers treat like having no saved
    // evidence.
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
        // The cached verdict stands in for the link check, hence the false. The iterator is used
        // before the next insert, which could invalidate it.
        if (*link && isSavedEvidenceRelevant(row, workFlag, card, false))
            rows.append(row);
    }
    return rows;
}

QCoro::Task<void> InfluenceFlow::research(WebCanvasCard card, int passes, std::optional<CurateEntityMix> mix,
                                          bool refresh) {
    const WebCanvasCard target = card;
    const QString subject = influenceSubject(target);
    // Leaving before registerJob means that a card with no usable name creates no job.
    if (subject.trimmed().isEmpty())
        co_return;
    // A request for 0 passes runs 1, and a request for 7 runs 3.
    const int clamped = std::clamp(passes, 1, 3);
    const ResearchJob job = m_jobs.registerJob(QStringLiteral("Researching ") + subject + ellipsis,
                                               {target.shapeID}, std::nullopt);
    const CurateEntityMix resolvedMix = mix.value_or(m_page->resultMix());
    // The service owns this flow, so if it goes away during the wait, m_jobs and this object go
    // with it. After the await, nothing but locals may be touched until self has been tested.
    const QPointer<OmbrelResearchService> self(&m_jobs);
    QCoro::Task<void> flow = run(job.id, target, subject, influenceTarget(target, subject), clamped,
                                 influenceResultLimit, resolvedMix, refresh);
    co_await flow;
    // Each early co_return in run() comes back here, so run() does not finish the job itself.
    if (self)
        m_jobs.finishJob(job.id);
}

QCoro::Task<void> InfluenceFlow::run(QUuid jobID, WebCanvasCard card, QString subject, QString target,
                                     int passes, int resultLimit, CurateEntityMix mix, bool refresh) {
    const QUuid id = jobID;
    const WebCanvasCard theCard = card;
    const QString theSubject = subject;
    const QString theTarget = target;
    const int passCount = passes;
    const int limit = resultLimit;
    const CurateEntityMix theMix = mix;
    const bool wantsRefresh = refresh;
    const std::shared_ptr<ResearchPageContext> page = m_page;
    // A weak local copy of the store pointer: it turns null if the store is destroyed during a
    // wait, and it can be read without going through this object.
    QPointer<StoreContext> store = m_knowledge;

    std::unique_ptr<ResearchSession> session = m_jobs.beginJob(id, ResearchAction::influences);
    if (!session)
        co_return;
    if (!store) {
        m_jobs.setLastError(QStringLiteral("Lirn could not open its data stores."));
        co_return;
    }
    const CancelToken token = m_jobs.tokenOf(id);
    const QString subjectKey = normaliseName(theSubject);
    const bool workFlag = isWorkCard(theCard);
    QList<InfluenceEvidence> rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
    // The board shown at the start is remembered so that results are dropped, not placed on
    // another board, if the user switches while research is running.
    const std::optional<QUuid> startBoard = page->currentBoardID();

    std::optional<KnowledgeAPI> shared;
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(theCard.kind);
    // A playlist or note gets no shared lookup. An unknown kind passes both tests and is still
    // offered to make(), which may return nothing.
    if (kind != CanvasNodeKind::playlist && kind != CanvasNodeKind::note)
        shared =
            KnowledgeAPI::make(theCard.kind, theCard.musicKitID, QProcessEnvironment::systemEnvironment());

    const bool configured = m_jobs.settings().isConfigured();
    // The shared server is asked when fewer than 3 influences can be ranked from the saved rows: 2
    // leads to a lookup, 3 does not. A refresh that can run web passes skips it, while a refresh
    // without a usable search still goes through here.
    if (shared && !(wantsRefresh && configured && session->search()) &&
        rankInfluences(dtosOf(rows), 10).size() < 3) {
        const std::optional<QString> work = workFlag ? std::optional<QString>(theCard.title) : std::nullopt;
        QCoro::Task<KnowledgeResult<QList<SharedFinding>>> lookup =
            shared->fetchFindings(theSubject, work, token);
        KnowledgeResult<QList<SharedFinding>> findings = co_await lookup;
        if (token.isCancelled() || !store)
            co_return;
        if (findings) {
            // This check comes before the inserts, so a board switch leaves the store untouched.
            if (page->currentBoardID() != startBoard)
                co_return;
            // The rows are read again here because the store may have changed during the lookup.
            QSet<QString> keys;
            for (const InfluenceEvidence &row : savedInfluenceEvidence(subjectKey, *store, workFlag, theCard))
                keys.insert(row.dedupeKey());
            for (const SharedFinding &finding : findings.value()) {
                const InfluenceEvidence row = finding.makeEvidence(QUuid::createUuid());
                const QString key = row.dedupeKey();
                if (keys.contains(key))
                    continue;
                // Adding the key at once also catches repeats within the reply: two findings with
                // the same key give one new row.
                keys.insert(key);
                store->insert(row);
                // The origin record refers to the evidence row by its id, so both go into the same
                // save.
                store->insert(makeFindingOrigin(row.id, finding, true));
            }
            StoreResult<void> saved = store->save();
            if (saved) {
                rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
            } else {
                // A failed save drops the pending inserts. The rows loaded earlier stay in use, so
                // research goes on with local evidence.
                store->discardChanges();
                session->addWarning(QStringLiteral("Shared research unavailable. Using local research."));
            }
        } else {
            session->addWarning(sharedLookupWarning(findings.error()));
        }
    }

    // Web passes need a configured provider and a session with search, plus either thin evidence
    // or a refresh. With 4 known influences they run on a refresh only; with 2 they run either
    // way.
    const qsizetype known = rankInfluences(dtosOf(rows), limit).size();
    const bool webPasses = configured && session->search() && (known < 3 || wantsRefresh);
    // One or two known influences are still delivered when no pass can run; an error is reported
    // when there are none.
    if (!webPasses && known == 0) {
        m_jobs.setLastError(noSavedInfluencesText);
        co_return;
    }
    // Influences a pass named for another work than the card's: set aside, and said.
    QSet<QString> otherWork;
    if (webPasses) {
        const InfluencePass::SaveInputs inputs{
            idText(id), session->config(), theSubject,
            workFlag ? std::optional<QString>(theCard.title) : std::nullopt, theCard.kind};
        for (int p = 0; p < passCount; ++p) {
            if (token.isCancelled())
                co_return;
            m_jobs.updateJob(
                id, (p == 0 ? QStringLiteral("Researching ") : QStringLiteral("Digging deeper on ")) +
                        theSubject + ellipsis);
            // The current rows go into each objective, so a later pass is given what the earlier
            // ones saved.
            const QString objective =
                InfluencePass::objective(theTarget, p, rows, shared && shared->contributes());
            QCoro::Task<Result<QByteArray, ResearchError>> ask =
                session->ask(InfluencePass::systemPrompt(), objective);
            Result<QByteArray, ResearchError> reply = co_await ask;
            if (token.isCancelled() || !store)
                co_return;
            QString failure;
            std::optional<ResearchError> askFailure;
            QList<SharedFinding> fresh;
            if (!reply) {
                // An abandoned request ends the run without an error message or a warning.
                if (reply.error().isAbandoned())
                    co_return;
                // The typed error is kept beside its text because a failed request is reported
                // through reportResearchError, while decoding and saving failures have text alone.
                askFailure = reply.error();
                failure = askFailure->description();
            } else {
                Result<OmbrelPassResponse, ResearchReplyFailure> decoded =
                    OmbrelPassResponse::decode(reply.value());
                if (!decoded) {
                    failure = decoded.error().message();
                } else {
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
                // A failure is fatal on the first pass with nothing saved. Otherwise it becomes a
                // warning and the loop stops: if the second of three passes fails, the third is
                // not tried and the rows gathered so far are ranked.
                if (p == 0 && rows.isEmpty()) {
                    if (askFailure)
                        m_jobs.reportResearchError(*askFailure);
                    else
                        m_jobs.setLastError(failure);
                    co_return;
                }
                session->addWarning(QStringLiteral("Pass ") + QString::number(p + 1) +
                                    QStringLiteral(" failed. These results include saved evidence."));
                break;
            }
            // A pass that adds nothing needs no reload and has nothing to contribute, but the next
            // pass still runs.
            if (!fresh.isEmpty()) {
                rows = savedInfluenceEvidence(subjectKey, *store, workFlag, theCard);
                if (shared && shared->contributes()) {
                    QCoro::Task<KnowledgeResult<void>> contribution = shared->contribute(fresh, token);
                    KnowledgeResult<void> contributed = co_await contribution;
                    if (token.isCancelled() || !store)
                        co_return;
                    // The findings are already in the local store by now, so a failed contribution
                    // costs a warning and no results.
                    if (!contributed)
                        session->addWarning(QStringLiteral("New research was saved locally only."));
                }
            }
        }
    }

    // An artist can be named for another work and still rank through valid evidence. Such names
    // are removed, using the same normalised form, so the count covers artists missing from the
    // results.
    const QList<ScoredInfluence> ranked = rankInfluences(dtosOf(rows), limit);
    for (const ScoredInfluence &influence : ranked)
        otherWork.remove(normaliseName(influence.artist));
    const QString setAside = otherWork.isEmpty() ? QString()
                                                 : countText(otherWork.size(), QStringLiteral("influence"),
                                                             QStringLiteral("influences")) +
                                                       QStringLiteral(" named another work than \u201c") +
                                                       theCard.title + QStringLiteral("\u201d.");
    // With nothing ranked, the set-aside note joins the error text, since no delivery follows to
    // carry a warning.
    if (ranked.isEmpty()) {
        m_jobs.setLastError(QStringLiteral("No cited influences found for ") + theSubject + QLatin1Char('.') +
                            (setAside.isEmpty() ? QString() : QLatin1Char(' ') + setAside));
        co_return;
    }
    if (!setAside.isEmpty())
        session->addWarning(setAside);
    m_jobs.updateJob(id, QStringLiteral("Matching influences in Apple Music") + ellipsis);
    // Delivery borrows the session as a raw pointer. This frame owns it, so delivery has to be
    // awaited before returning.
    QCoro::Task<void> delivery =
        deliverInfluenceResults(id, ranked, theCard, theSubject, theMix, startBoard, session.get());
    co_await delivery;
}

} // namespace lirn
