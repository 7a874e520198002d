// The one route of a research request: which flow an action runs, with which cards and numbers.
// The page's menus, the drawer's launcher and the window all come through here. The entry
// operations hand back their flow's task; none of them awaits it.

#include "ai/ResearchPageContext.h"
#include "research/ArchiveFlow.h"
#include "research/CurationFlow.h"
#include "research/FindingsFlow.h"
#include "research/InfluenceFlow.h"
#include "research/KeyWorksFlow.h"
#include "research/LineageBridgeFlow.h"
#include "research/OmbrelResearchService.h"

#include <QPointer>

#include <algorithm>

namespace lirn {

namespace {

// Copies the manifest fields a card shares, one by one; a field added to the card stays at its
// default here until it is copied too.
WebCanvasCard cardOf(const WebCanvasManifestItem &item) {
    WebCanvasCard card;
    card.shapeID = item.shapeID;
    card.musicKitID = item.musicKitID;
    card.kind = item.kind;
    card.title = item.title;
    card.subtitle = item.subtitle;
    card.artworkURL = item.artworkURL;
    card.releaseYear = item.releaseYear;
    card.notes = item.notes;
    return card;
}

// A task that finishes at once. run() is no coroutine and must still return a task on paths that
// start no flow.
QCoro::Task<void> nothingToRun() {
    co_return;
}

} // namespace

// The scene text goes in as given, so "dub" yields "Research the music scene: dub. Group by
// roots...". Blank text is not caught here; run() tests for it first.
QString OmbrelResearchService::scenePrompt(const QString &scene) {
    return QStringLiteral("Research the music scene: ") + scene +
           QStringLiteral(". Group by roots, defining recordings, collaborators and legacy. "
                          "Include dates and places.");
}

// Plain forwarding: the list is taken by value and moved on, so the flow does not depend on the
// caller's list.
QCoro::Task<void> OmbrelResearchService::researchFindings(ResearchAction action, QList<WebCanvasCard> cards,
                                                          std::optional<CurateEntityMix> mix) {
    return m_findings->research(action, std::move(cards), mix);
}

void OmbrelResearchService::sendArchive() {
    m_archive->send();
}

QCoro::Task<void> OmbrelResearchService::researchInfluences(WebCanvasCard card, int passes,
                                                            std::optional<CurateEntityMix> mix,
                                                            bool refresh) {
    return m_influences->research(std::move(card), passes, mix, refresh);
}

QCoro::Task<void> OmbrelResearchService::researchBridge(WebCanvasCard start, WebCanvasCard destination,
                                                        int steps, std::optional<QString> edgeID) {
    return m_lineageBridge->research(std::move(start), std::move(destination), steps, std::move(edgeID));
}

QCoro::Task<void> OmbrelResearchService::curateBoard(QString prompt, bool scene, CurateEntityMix mix,
                                                     CurateCountOption count) {
    return m_curation->curate(std::move(prompt), scene, mix, count);
}

QCoro::Task<void> OmbrelResearchService::attachKeyWorks(WebCanvasCard card, bool keySongs) {
    return m_keyWorks->attach(std::move(card), keySongs);
}

// Turns the page's manifest into cards for an action started without a selection. An empty result
// means either that the service went away or that the board held nothing but notes; the error text
// is set just in the second case.
QCoro::Task<QList<WebCanvasCard>> OmbrelResearchService::boardCards() {
    // A local share of the page context keeps it alive while the manifest is awaited, even if the
    // service and its m_page are destroyed meanwhile.
    const std::shared_ptr<ResearchPageContext> page = m_page;
    // Becomes null when the service is destroyed, which is how the code after the await learns
    // whether members may still be touched.
    const QPointer<OmbrelResearchService> self(this);
    QCoro::Task<QList<WebCanvasManifestItem>> listing = page->manifest();
    const QList<WebCanvasManifestItem> items = co_await listing;
    QList<WebCanvasCard> cards;
    // This must come before setLastError(), the one use of the service after the await.
    if (!self)
        co_return cards;
    for (const WebCanvasManifestItem &item : items) {
        // Notes are dropped before counting, so they do not use up places under the card limit.
        if (item.kind == u"note")
            continue;
        cards.append(cardOf(item));
        if (cards.size() == ResearchRequest::boardCardLimit)
            break;
    }
    // Reached for an empty manifest as well as for one made up of notes. researchWholeBoard()
    // relies on the message being set here and adds none.
    if (cards.isEmpty())
        setLastError(QStringLiteral("Add some music to the board first."));
    co_return cards;
}

// Two steps in sequence: collect the cards, then run the findings flow on them. The same guard
// against a destroyed service is needed here, because this coroutine suspends separately from
// boardCards().
QCoro::Task<void> OmbrelResearchService::researchWholeBoard(ResearchAction action,
                                                            std::optional<CurateEntityMix> mix) {
    const ResearchAction theAction = action;
    const std::optional<CurateEntityMix> theMix = mix;
    const QPointer<OmbrelResearchService> self(this);
    QCoro::Task<QList<WebCanvasCard>> listing = boardCards();
    const QList<WebCanvasCard> cards = co_await listing;
    // The guard is tested before researchFindings() is called on this object; an empty list ends
    // quietly.
    if (!self || cards.isEmpty())
        co_return;
    QCoro::Task<void> flow = researchFindings(theAction, cards, theMix);
    co_await flow;
}

// Not a coroutine itself: it hands back the task of the flow it picks, so no flow is awaited
// inside a branch.
QCoro::Task<void> OmbrelResearchService::run(ResearchRequest request) {
    // A reference into the by-value request, valid until run() returns. The entry operations take
    // their cards by value, so the tasks they return hold nothing of this request.
    const QList<WebCanvasCard> &cards = request.cards;
    switch (request.action) {
    case ResearchAction::missing:
    case ResearchAction::liner:
        // These two actions fall back to the whole board when no card is given; the four below
        // hand on even an empty list.
        if (cards.isEmpty())
            return researchWholeBoard(request.action, request.mix);
        return researchFindings(request.action, cards, request.mix);
    case ResearchAction::legacy:
    case ResearchAction::roots:
    case ResearchAction::credits:
    case ResearchAction::guide:
        return researchFindings(request.action, cards, request.mix);
    case ResearchAction::archive:
        // Sending has no task to return, so control breaks out to the finished task at the end.
        sendArchive();
        break;
    case ResearchAction::influences:
        // The first card is the subject and further ones are ignored. Without a card nothing
        // starts, and no error is set.
        if (!cards.isEmpty())
            return researchInfluences(cards.first(), request.passes.value_or(ResearchRequest::defaultPasses),
                                      request.mix, request.refresh);
        break;
    case ResearchAction::bridge:
        // Exactly two cards are needed, and their order matters: the first is the start, the
        // second the destination. One card or three start nothing.
        if (cards.size() == 2)
            return researchBridge(cards.at(0), cards.at(1),
                                  request.steps.value_or(ResearchRequest::defaultSteps), request.edgeID);
        break;
    case ResearchAction::attachCluster:
    case ResearchAction::attachKeySongs:
        // Both actions share one flow; the flag is true for attachKeySongs and false for
        // attachCluster.
        if (!cards.isEmpty())
            return attachKeyWorks(cards.first(), request.action == ResearchAction::attachKeySongs);
        break;
    case ResearchAction::findSimilar:
        // The callback may be unset, so it is tested before the call. It is called directly, and
        // run() then returns a finished task.
        if (!cards.isEmpty() && findSimilar)
            findSimilar(cards.first(), ResearchRequest::similarResults, request.mix);
        break;
    case ResearchAction::curate:
    case ResearchAction::scene: {
        const bool scene = request.action == ResearchAction::scene;
        // A prompt of spaces trims to nothing and counts as missing.
        if (request.prompt.trimmed().isEmpty())
            break;
        // The page's mix is the fallback when the request has none. As an argument of value_or it
        // is fetched in either case.
        const CurateEntityMix mix = request.mix.value_or(m_page->resultMix());
        // A scene gets the built prompt and the automatic count, so request.count matters for a
        // plain curate alone.
        return curateBoard(scene ? scenePrompt(request.prompt) : request.prompt.trimmed(), scene, mix,
                           scene ? CurateCountOption::automatic : request.count);
    }
    case ResearchAction::library:
        m_page->showResearchLibrary();
        break;
    }
    // Reached by each case that breaks, whether its work is already done or its conditions were
    // not met; the caller cannot tell the two apart from the task.
    return nothingToRun();
}

} // namespace lirn
