// Board curation and scene research: one model call proposes zones, items and connections;
// the items that fit the mix are looked up in the catalog (at most three at a time), those
// already on the board are left out, and the rest go to the board through the session.

#include "research/CurationFlow.h"

#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "core/BoundedTaskRunner.h"
#include "core/TextLimits.h"
#include "music/ResearchCatalog.h"
#include "research/ModelQuestion.h"
#include "research/OmbrelResearchService.h"
#include "research/ResearchReplies.h"
#include "research/ResultMatching.h"

#include <QHash>
#include <QJsonArray>

#include <memory>

namespace lirn {

namespace {

// Caps the model's reply, in line with the "up to ~35 items" that boardSizeLine names; a reply of
// 40 items loses its last five.
const int maxCuratedItems = 35;
// Limits only the cards quoted in the prompt. The duplicate check in run still covers the whole
// manifest, so card 101 is not told to the model but is left out if proposed again.
const int maxListedCards = 100;
const int maxLookupsInFlight = 3;

const QString curationPartOne = QStringLiteral(
    "You are an elite music supervisor, historian, and critic curating a visual spatial listening board.\n"
    "Given the user's prompt, curate a cohesive, deeply knowledgeable board of real recordings/artists "
    "available "
    "on Apple Music.\n");

// Fixes the reply's shape: the keys here are ones run reads from CurateBoardResponse. run takes
// fromIndex and toIndex as zero-based places in the items array, which is why it keeps each item's
// first position through all later filtering.
const QString curationPartTwo = QStringLiteral(
    "\nGroup them into 2\u20134 clean thematic chapters or eras (\"zones\") ordered chronologically or "
    "conceptually, "
    "and draw 4\u20138 directional \"edges\" showing real sonic lineage, era progression, or listening "
    "flow.\n"
    "\n"
    "Respond with ONLY a valid JSON object matching this schema:\n"
    "{\n"
    "  \"zones\": [\n"
    "    { \"title\": \"Short Chapter Name (2-4 words)\", \"subtitle\": \"Optional 3-6 word gloss\" }\n"
    "  ],\n"
    "  \"items\": [\n"
    "    {\n"
    "      \"kind\": \"artist\" | \"album\" | \"song\",\n"
    "      \"title\": \"Exact canonical title or artist name\",\n"
    "      \"artist\": \"Artist name\",\n"
    "      \"references\": [{\"sourceUrl\": \"HTTPS reference for historical context, if available\"}],\n"
    "      \"zoneTitle\": \"Exact title of one of the zones above, or null\",\n"
    "      \"curatorNote\": \"1-2 sharp music-critic sentences explaining why this piece belongs here\"\n"
    "    }\n"
    "  ],\n"
    "  \"edges\": [\n"
    "    {\n"
    "      \"references\": [{\"sourceUrl\":\"HTTPS reference for historical claims\"}],\n"
    "      \"relationType\":\"credit|influence|sample|cover|historical|comparison|listening_order\",\n"
    "      \"fromIndex\": 0,\n"
    "      \"toIndex\": 1,\n"
    "      \"label\": \"2-4 word connection (e.g. 'tape-loop lineage', 'co-produced', 'echoes')\",\n"
    "      \"curatorNote\": \"1 crisp sentence explaining the link\"\n"
    "    }\n"
    "  ]\n"
    "}\n"
    "\n"
    "Rules:\n"
    "- Every title and artist MUST be a real recording/artist on Apple Music. Never invent fictional tracks "
    "or "
    "albums.\n"
    "- Write every curatorNote with genuine musical specificity (production, instruments, era, scene) \u2014 "
    "never "
    "generic filler.\n"
    "- Do not duplicate items already on the board.");

// A fixed size is only a request here; run also passes it as the limit to selectByEntityMix. For
// twelve the line reads "Return 12 items." The automatic size has no number, so the model is given
// a range instead.
QString boardSizeLine(CurateCountOption count) {
    if (count == CurateCountOption::automatic)
        return QStringLiteral(
            "Choose the natural number of items for the prompt: ~8\u201312 for a mood/scene/lineage "
            "board, or the complete set (up to ~35 items) if the user asks for a full "
            "discography or exhaustive survey.");
    return QStringLiteral("Return ") + rawValue(count) + QStringLiteral(" items.");
}

// An item that passed the kind and title checks. position is its index in the model's items array,
// not its place in the candidate list; it keys the lookup results and the edge endpoints.
struct CurationCandidate {
    int position = 0;
    QString title;
    QString artist;
    CanvasNodeKind kind = CanvasNodeKind::song;
};

using LookupResults = std::shared_ptr<QHash<int, MusicItemSummary>>;

// Looks up one candidate and files the answer under its position. Finding nothing, or having no
// catalog, leaves no entry, and run reads a missing entry as no match. The lookups share one map,
// and as each position stands for one item, the answers stay apart whatever order they finish in.
QCoro::Task<void> lookUp(std::shared_ptr<ResearchCatalog> catalog, CurationCandidate candidate,
                         LookupResults results) {
    if (!catalog)
        co_return;
    const CurationCandidate c = candidate;
    const LookupResults into = results;
    QCoro::Task<std::optional<MusicItemSummary>> lookup =
        catalog->resolve(c.kind, c.title, c.kind == CanvasNodeKind::artist ? QString() : c.artist);
    const std::optional<MusicItemSummary> found = co_await lookup;
    if (found)
        into->insert(c.position, *found);
}

QJsonArray evidenceOf(const std::optional<QList<ResearchReference>> &references) {
    QJsonArray evidence;
    for (const ResearchReference &reference : references.value_or(QList<ResearchReference>()))
        if (std::optional<QJsonObject> dictionary = reference.payloadDictionary())
            evidence.append(*dictionary);
    return evidence;
}

// The rest starts after the original first character, since upper-casing can change its length.
QString capitalised(const QString &word) {
    const QString first = firstCharacters(word, 1);
    return first.toUpper() + word.mid(first.size()).toLower();
}

} // namespace

CurationFlow::CurationFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                           std::shared_ptr<ResearchCatalog> catalog)
    : m_jobs(jobs), m_page(std::move(page)), m_catalog(std::move(catalog)) {}

// Wraps run so that each of its early returns still ends the job: run may stop at many points, and
// finishJob is called here afterwards. A blank prompt returns before a job exists, so nothing
// needs closing.
QCoro::Task<void> CurationFlow::curate(QString prompt, bool scene, CurateEntityMix mix,
                                       CurateCountOption count) {
    const QString trimmed = prompt.trimmed();
    const bool isScene = scene;
    const CurateEntityMix theMix = mix;
    const CurateCountOption size = count;
    if (trimmed.isEmpty())
        co_return;
    const ResearchJob job = m_jobs.registerJob(
        QStringLiteral("Curating \u201c") + firstCharacters(trimmed, 38) + QStringLiteral("\u201d\u2026"), {},
        std::nullopt);
    // The service owns this flow, so if it is destroyed during the await, this object is gone too.
    // The guarded pointer is a local in the coroutine and can be tested without touching a member;
    // m_jobs is used only after that test.
    const QPointer<OmbrelResearchService> self(&m_jobs);
    QCoro::Task<void> flow = run(job.id, trimmed, isScene, theMix, size);
    co_await flow;
    if (self)
        m_jobs.finishJob(job.id);
}

QCoro::Task<void> CurationFlow::run(QUuid jobID, QString prompt, bool scene, CurateEntityMix mix,
                                    CurateCountOption count) {
    const QUuid id = jobID;
    const QString thePrompt = prompt;
    const CurateEntityMix theMix = mix;
    const CurateCountOption size = count;
    const std::shared_ptr<ResearchPageContext> page = m_page;
    const std::shared_ptr<ResearchCatalog> catalog = m_catalog;
    // The token and the starting board are taken before the first await, so a cancel or a change
    // of board during a later wait can be noticed.
    const CancelToken token = m_jobs.tokenOf(id);
    const std::optional<QUuid> startBoard = page->currentBoardID();
    std::unique_ptr<ResearchSession> session =
        m_jobs.beginJob(id, scene ? ResearchAction::scene : ResearchAction::curate, QStringList());
    if (!session)
        co_return;

    QCoro::Task<QList<WebCanvasManifestItem>> manifest = page->manifest();
    const QList<WebCanvasManifestItem> cards = co_await manifest;
    if (token.isCancelled())
        co_return;

    QString objective = QStringLiteral("Board prompt: ") + thePrompt;
    if (!cards.isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < std::min<qsizetype>(maxListedCards, cards.size()); ++i)
            lines << capitalised(cards.at(i).kind) + QStringLiteral(": ") + cards.at(i).title +
                         QStringLiteral(" \u2014 ") + cards.at(i).subtitle;
        objective +=
            QStringLiteral("\n\nAlready on this board (complement and expand without duplicating):\n- ") +
            lines.join(QStringLiteral("\n- "));
    }
    QString rule = entityMixRule(theMix);
    if (theMix == CurateEntityMix::mixed)
        rule += QStringLiteral(
            " For 12 results use 4 artists, 4 albums and 4 songs. For 8 use 3 artists, 3 albums "
            "and 2 songs.");
    const QString system = curationPartOne + boardSizeLine(size) + QLatin1Char('\n') + rule + curationPartTwo;

    QCoro::Task<std::optional<CurateBoardResponse>> asking =
        askModelFor<CurateBoardResponse>(m_jobs, *session, system, objective, token);
    const std::optional<CurateBoardResponse> decoded = co_await asking;
    if (!decoded)
        co_return;
    QList<CurateBoardResponse::Item> items =
        decoded.value().items.value_or(QList<CurateBoardResponse::Item>());
    if (items.size() > maxCuratedItems)
        items.resize(maxCuratedItems);
    if (items.isEmpty()) {
        m_jobs.setLastError(
            QStringLiteral("The AI returned no music items for that prompt. Try being a bit more specific."));
        co_return;
    }
    m_jobs.updateJob(id, QStringLiteral("Resolving ") + QString::number(items.size()) +
                             QStringLiteral(" items in Apple Music\u2026"));

    // Each item is paired with its index before the selection, because selection can drop items
    // while the model's edges still speak of the old indices. If items 0, 2 and 5 remain, they
    // keep the numbers 0, 2 and 5.
    QList<std::pair<int, CurateBoardResponse::Item>> positioned;
    for (int i = 0; i < int(items.size()); ++i)
        positioned.append({i, items.at(i)});
    // The automatic size has the raw text "Auto", which toInt would turn into 0, so it takes the
    // whole reply as its limit; twenty gives 20.
    const int limit = size == CurateCountOption::automatic ? int(items.size()) : rawValue(size).toInt();
    const auto selected = selectByEntityMix(positioned, limit, theMix, [](const auto &pair) {
        return pair.second.kind.value_or(QString()).toLower();
    });
    const QStringList allowed = entityMixKinds(theMix);
    QList<CurationCandidate> candidates;
    for (const auto &[position, item] : selected) {
        const QString title = item.title.value_or(QString()).trimmed();
        const QString kindWord = item.kind.value_or(QString()).toLower();
        const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(kindWord);
        if (title.isEmpty() || !kind || !allowed.contains(kindWord))
            continue;
        candidates.append({position, title, item.artist.value_or(QString()).trimmed(), *kind});
    }

    const LookupResults found = std::make_shared<QHash<int, MusicItemSummary>>();
    std::vector<TaskFactory> lookups;
    for (const CurationCandidate &candidate : candidates) {
        const CurationCandidate c = candidate;
        // The factory is a plain lambda that hands its captures to lookUp by value, so the running
        // task owns its catalog, candidate and map and does not depend on the lambda staying
        // alive.
        lookups.push_back([catalog, c, found]() { return lookUp(catalog, c, found); });
    }
    QCoro::Task<void> lookingUp = runBounded(std::move(lookups), maxLookupsInFlight, token);
    co_await lookingUp;
    if (token.isCancelled())
        co_return;

    // Starts with the cards on the board and grows with each item accepted below, so one set
    // catches both a card already present and the same item proposed twice. Keys use the model's
    // title and artist, not those of the catalog match.
    QSet<QString> taken;
    for (const WebCanvasManifestItem &card : cards)
        taken.insert(catalogItemKey(card.title, card.subtitle, card.kind));
    QJsonArray outputItems;
    QHash<int, int> outputPosition;
    for (const CurationCandidate &c : candidates) {
        const QString key = catalogItemKey(c.title, c.artist, rawValue(c.kind));
        if (taken.contains(key))
            continue;
        taken.insert(key);
        const CurateBoardResponse::Item &item = items.at(c.position);
        const std::optional<MusicItemSummary> lookedUp =
            found->contains(c.position) ? std::optional<MusicItemSummary>(found->value(c.position))
                                        : std::nullopt;
        const std::optional<MusicItemSummary> match = bestCatalogMatch(lookedUp, c.title, c.artist, c.kind);
        const QString note = item.curatorNote.value_or(QString()).trimmed();
        QJsonObject object;
        if (match) {
            object = resultCardDictionary(*match, note);
        } else {
            // Without a match the item is still placed under the model's own words, with an empty
            // musicKitId. An artist without an artist name gets the subtitle "Artist"; an album or
            // song without one gets an empty subtitle.
            object =
                QJsonObject{{QStringLiteral("musicKitId"), QString()},
                            {QStringLiteral("kind"), rawValue(c.kind)},
                            {QStringLiteral("title"), c.title},
                            {QStringLiteral("subtitle"),
                             c.artist.isEmpty() && c.kind == CanvasNodeKind::artist ? QStringLiteral("Artist")
                                                                                    : c.artist},
                            {QStringLiteral("notes"), note}};
        }
        object.insert(QStringLiteral("evidence"), evidenceOf(item.references));
        if (item.zoneTitle && !item.zoneTitle->isEmpty())
            object.insert(QStringLiteral("zoneTitle"), *item.zoneTitle);
        // Coordinates are held to -1 to 1: 2.5 becomes 1 and -3 becomes -1. The prompt's schema
        // does not ask for them, and a missing one counts as 0.
        object.insert(QStringLiteral("x"), std::max(-1.0, std::min(item.x.value_or(0.0), 1.0)));
        object.insert(QStringLiteral("y"), std::max(-1.0, std::min(item.y.value_or(0.0), 1.0)));
        // Maps the model's index to the place in the output, taken before the append so that it
        // equals the new item's index. If item 1 of 0, 1, 2 is dropped, 0 maps to 0 and 2 maps to
        // 1.
        outputPosition.insert(c.position, int(outputItems.size()));
        outputItems.append(object);
    }
    // Candidates can be empty, or all of them can be duplicates; both end here with the same
    // message and without a finished session.
    if (outputItems.isEmpty()) {
        m_jobs.setLastError(QStringLiteral("No new results matched the selected music type."));
        co_return;
    }
    if (outputItems.size() < candidates.size())
        session->addWarning(QStringLiteral("Duplicate items were excluded."));

    QJsonArray zones;
    for (const CurateBoardResponse::Zone &zone :
         decoded.value().zones.value_or(QList<CurateBoardResponse::Zone>())) {
        const QString title = zone.title.value_or(QString()).trimmed();
        if (title.isEmpty())
            continue;
        QJsonObject object{{QStringLiteral("title"), title}};
        if (zone.subtitle && !zone.subtitle->isEmpty())
            object.insert(QStringLiteral("subtitle"), *zone.subtitle);
        zones.append(object);
    }
    // pairs holds directed output indices, so "0-1" and "1-0" may both stay while a second "0-1"
    // is dropped in favour of the first.
    QJsonArray edges;
    QSet<QString> pairs;
    for (const CurateBoardResponse::Edge &edge :
         decoded.value().edges.value_or(QList<CurateBoardResponse::Edge>())) {
        // An edge needs both ends among the items that were kept. With the mapping 0 to 0 and 2 to
        // 1, an edge from 0 to 2 is sent as 0 to 1, and an edge touching item 1 is dropped.
        if (!edge.fromIndex || !edge.toIndex || !outputPosition.contains(*edge.fromIndex) ||
            !outputPosition.contains(*edge.toIndex))
            continue;
        const int from = outputPosition.value(*edge.fromIndex);
        const int to = outputPosition.value(*edge.toIndex);
        const QString pair = QString::number(from) + QLatin1Char('-') + QString::number(to);
        if (from == to || pairs.contains(pair))
            continue;
        pairs.insert(pair);
        QJsonObject object{
            {QStringLiteral("fromIndex"), from},
            {QStringLiteral("toIndex"), to},
            {QStringLiteral("evidence"), evidenceOf(edge.references)},
            {QStringLiteral("participants"),
             participantObjects(edge.participants.value_or(QList<ResearchParticipant>()))},
            {QStringLiteral("relationType"), edge.relationType.value_or(QStringLiteral("listening_order"))}};
        if (edge.label && !edge.label->isEmpty())
            object.insert(QStringLiteral("label"), *edge.label);
        if (edge.curatorNote && !edge.curatorNote->isEmpty())
            object.insert(QStringLiteral("curatorNote"), *edge.curatorNote);
        edges.append(object);
    }
    // The cards compared above came from the starting board, so the result must not land on
    // another one. Cancelling was last tested after the lookups, and nothing has been awaited
    // since.
    if (page->currentBoardID() != startBoard)
        co_return;
    QCoro::Task<Result<void, ResearchError>> finishing =
        session->finish(QJsonObject{{QStringLiteral("mode"), QStringLiteral("curateBoard")},
                                    {QStringLiteral("zones"), zones},
                                    {QStringLiteral("items"), outputItems},
                                    {QStringLiteral("edges"), edges}});
    const Result<void, ResearchError> finished = co_await finishing;
    Q_UNUSED(finished);
}

} // namespace lirn
