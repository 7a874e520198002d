// The dispatcher of the page's messages.

#include "canvas/CanvasMusicSource.h"
#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasBridge_Private.h"
#include "canvas/page/PageSidePanels.h"
#include "canvas/page/WebAIActionRequest.h"
#include "canvas/page/WebPlaySequenceRequest.h"
#include "canvas/page/WebPlayWorksRequest.h"
#include "canvas/page/WebSelectionChange.h"
#include "canvas/preview/CanvasPairedRecordings.h"
#include "core/LinkRules.h"

#include <QHash>
#include <QTimer>

#include <chrono>
#include <utility>

namespace lirn {

namespace {

/// The payload as a record: it must be a JSON object and decode strictly; anything
/// else gives none and the message is dropped without a word.
template <class Record> std::optional<Record> decodePayload(const std::optional<QJsonValue> &payload) {
    // Every record is a JSON object; an array or a bare value cannot decode as one.
    if (!payload || !payload->isObject())
        return std::nullopt;
    return Record::fromJson(payload->toObject());
}

// A callback that is not set is skipped, which spares the dispatcher a test in each case. The
// arguments are worked out at the place of the call even then.
template <class Slot, class... Args> void callSlot(const Slot &slot, Args &&...args) {
    if (slot)
        slot(std::forward<Args>(args)...);
}

// A new value needs two more things: an entry in messageTypes(), without which its name is dropped
// as unknown, and a case in handleMessage, without which it is recognised and then ignored.
enum class MessageType {
    canvasMenu,
    ready,
    playWorks,
    preview,
    stopPreview,
    saveListening,
    playItem,
    enqueueItem,
    playSequence,
    exportPlaylist,
    openInAppleMusic,
    openExternalURL,
    togglePlayPause,
    toggleFavorite,
    cancelQuickSearch,
    searchCatalog,
    fetchQuickInsertDefaults,
    fetchContextualSuggestions,
    fetchCardTracks,
    researchLibrary,
    openAIPanel,
    mapVisible,
    sidePanels,
    mapRequest,
    addFavoritesToBoard,
    copyLinerNotes,
    curateFromSearch,
    promptAIPopulate,
    selectionChanged,
    snapshotChanged,
    requestAIAction,
};

// The table is built on the first call and shared from then on. It is returned by reference
// because handleMessage compares an iterator from one call with the end from another, which is
// valid only within the same hash. Names match exactly, case included: the page says
// openExternalUrl, while the value here is openExternalURL.
const QHash<QString, MessageType> &messageTypes() {
    static const QHash<QString, MessageType> types{
        {QStringLiteral("canvasMenu"), MessageType::canvasMenu},
        {QStringLiteral("ready"), MessageType::ready},
        {QStringLiteral("playWorks"), MessageType::playWorks},
        {QStringLiteral("preview"), MessageType::preview},
        {QStringLiteral("stopPreview"), MessageType::stopPreview},
        {QStringLiteral("saveListening"), MessageType::saveListening},
        {QStringLiteral("playItem"), MessageType::playItem},
        {QStringLiteral("enqueueItem"), MessageType::enqueueItem},
        {QStringLiteral("playSequence"), MessageType::playSequence},
        {QStringLiteral("exportPlaylist"), MessageType::exportPlaylist},
        {QStringLiteral("openInAppleMusic"), MessageType::openInAppleMusic},
        {QStringLiteral("openExternalUrl"), MessageType::openExternalURL},
        {QStringLiteral("togglePlayPause"), MessageType::togglePlayPause},
        {QStringLiteral("toggleFavorite"), MessageType::toggleFavorite},
        {QStringLiteral("cancelQuickSearch"), MessageType::cancelQuickSearch},
        {QStringLiteral("searchCatalog"), MessageType::searchCatalog},
        {QStringLiteral("fetchQuickInsertDefaults"), MessageType::fetchQuickInsertDefaults},
        {QStringLiteral("fetchContextualSuggestions"), MessageType::fetchContextualSuggestions},
        {QStringLiteral("fetchCardTracks"), MessageType::fetchCardTracks},
        {QStringLiteral("researchLibrary"), MessageType::researchLibrary},
        {QStringLiteral("openAIPanel"), MessageType::openAIPanel},
        {QStringLiteral("mapVisible"), MessageType::mapVisible},
        {QStringLiteral("sidePanels"), MessageType::sidePanels},
        {QStringLiteral("mapRequest"), MessageType::mapRequest},
        {QStringLiteral("addFavoritesToBoard"), MessageType::addFavoritesToBoard},
        {QStringLiteral("copyLinerNotes"), MessageType::copyLinerNotes},
        {QStringLiteral("curateFromSearch"), MessageType::curateFromSearch},
        {QStringLiteral("promptAIPopulate"), MessageType::promptAIPopulate},
        {QStringLiteral("selectionChanged"), MessageType::selectionChanged},
        {QStringLiteral("snapshotChanged"), MessageType::snapshotChanged},
        {QStringLiteral("requestAIAction"), MessageType::requestAIAction},
    };
    return types;
}

/// A string under the key of a dictionary payload.
std::optional<QString> payloadString(const std::optional<QJsonValue> &payload, const QString &key) {
    // Asks for one key and ignores the others, unlike decodePayload, which needs a whole record.
    // An empty string is returned as a value, so each caller decides what it means.
    if (!payload || !payload->isObject())
        return std::nullopt;
    const QJsonValue value = payload->toObject().value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QStringList TldrawCanvasBridge::knownMessageTypes() {
    // A QHash gives its keys in no fixed order; sorting makes the list the same on each call.
    QStringList types = messageTypes().keys();
    types.sort();
    return types;
}

// Entry point for a message from the page. The name picks the case; a payload that does not decode
// ends the message without an answer. Short cases decode and call the application directly, and
// longer ones go to a handler below.
void TldrawCanvasBridge::handleMessage(const QString &type, const std::optional<QJsonValue> &payload) {
    const auto found = messageTypes().constFind(type);
    if (found == messageTypes().constEnd())
        return;

    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a value added without one.
    switch (*found) {
    case MessageType::canvasMenu:
        if (auto request = decodePayload<CanvasMenuRequest>(payload))
            showCanvasMenu(*request);
        return;
    case MessageType::ready:
        handleReady();
        return;
    case MessageType::playWorks:
        handlePlayWorks(payload);
        return;
    case MessageType::preview:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            startPreview(*card);
        return;
    case MessageType::stopPreview:
        stopPreview();
        return;
    case MessageType::saveListening:
        saveListening(payload);
        return;
    case MessageType::playItem:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onPlayItem, *card);
        return;
    case MessageType::enqueueItem:
        if (auto p = decodePayload<EnqueuePayload>(payload))
            callSlot(onEnqueueItem, p->item, p->playNext);
        return;
    case MessageType::playSequence:
        // A request that does not mention resume is treated as resume = false.
        if (auto p = decodePayload<WebPlaySequenceRequest>(payload))
            callSlot(onPlaySequence, p->items, p->contextLabel, p->resume.value_or(false));
        return;
    case MessageType::exportPlaylist:
        if (auto p = decodePayload<ExportPayload>(payload))
            callSlot(onExportPlaylist, p->name, p->items);
        return;
    case MessageType::openInAppleMusic:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onOpenInAppleMusic, *card);
        return;
    case MessageType::openExternalURL:
        handleOpenExternalURL(payload);
        return;
    case MessageType::togglePlayPause:
        callSlot(onTogglePlayPause);
        return;
    case MessageType::toggleFavorite:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onToggleFavorite, *card);
        return;
    case MessageType::cancelQuickSearch:
        callSlot(onCancelQuickSearch);
        return;
    case MessageType::searchCatalog:
        // A search without a scope covers "All".
        if (auto p = decodePayload<SearchPayload>(payload))
            callSlot(onSearchCatalog, p->query, p->scope.value_or(QStringLiteral("All")));
        return;
    case MessageType::fetchQuickInsertDefaults:
        // The scope may be left out, but the payload may not: a message without an object is
        // dropped instead of falling back to "All".
        if (auto p = decodePayload<DefaultsPayload>(payload))
            callSlot(onFetchQuickInsertDefaults, p->scope.value_or(QStringLiteral("All")));
        return;
    case MessageType::fetchContextualSuggestions:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onFetchContextualSuggestions, *card);
        return;
    case MessageType::fetchCardTracks:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onFetchCardTracks, *card);
        return;
    case MessageType::researchLibrary:
        // The message needs no payload; the reply goes back to the page through
        // sendResearchResult.
        showResearchLibrary();
        return;
    case MessageType::openAIPanel:
        callSlot(onOpenAIPanel);
        return;
    case MessageType::mapVisible:
        handleMapVisible(payload);
        return;
    case MessageType::sidePanels:
        if (auto panels = decodePayload<PageSidePanels>(payload))
            setSidePanels(*panels);
        return;
    case MessageType::mapRequest:
        handleMapRequest(payload);
        return;
    case MessageType::addFavoritesToBoard:
        callSlot(onAddFavoritesToBoard);
        return;
    case MessageType::copyLinerNotes:
        handleCopyLinerNotes(payload);
        return;
    case MessageType::curateFromSearch:
        handleCurateFromSearch(payload);
        return;
    case MessageType::promptAIPopulate:
        if (auto p = decodePayload<PromptPayload>(payload))
            callSlot(onPromptAIPopulate, p->prompt);
        return;
    case MessageType::selectionChanged:
        handleSelectionChanged(payload);
        return;
    case MessageType::snapshotChanged:
        // The result is not used here, since the page is not waiting for one; a refusal reaches
        // the application through the snapshotRefused signal.
        handleSnapshot(payload);
        return;
    case MessageType::requestAIAction:
        handleRequestAIAction(payload);
        return;
    }
}

void TldrawCanvasBridge::handleReady() {
    // Must come first: syncBoardInert, like other calls into the page, returns at once while the
    // bridge is not ready.
    setIsReady(true);
    syncBoardInert();
    // A page starts with motion on: a new one is told when the app asks for less.
    if (m_reduceMotion)
        setReduceMotion(true);
    if (m_pendingBoardLoad) {
        auto pending = std::move(m_pendingBoardLoad);
        emit pendingBoardLoadChanged();
        // The waiting load carries its own theme, which is set ahead of the board.
        setTheme(pending->isDark);
        loadBoard(pending->board, std::nullopt);
    }
    // Music dropped while the page was loading goes onto the board just loaded.
    const QStringList drops = std::exchange(m_pendingDropScripts, {});
    // The scripts run in the order of the drops and after loadBoard, since they add to the board
    // it loads. The stored list was emptied beforehand, so a page that reports ready again does
    // not get the same music twice.
    for (const QString &script : drops)
        evaluateFireAndForget(script);
    // Called last, so that whatever the application sends in answer follows the theme, the board
    // and the waiting drops.
    callSlot(onReady);
}

void TldrawCanvasBridge::handlePlayWorks(const std::optional<QJsonValue> &payload) {
    auto pair = decodePayload<WebPlayWorksRequest>(payload);
    // The two lists belong together and must hold exactly two entries each; two items with three
    // titles are dropped.
    if (!pair || pair->items.size() != 2 || pair->titles.size() != 2)
        return;
    if (!m_previewService || !m_pairedRecordings)
        return;
    // The current board goes along with the pair, so the recordings are tied to the board shown at
    // the time of the request.
    m_pairedRecordings->playWorks(pair->items, pair->titles, m_currentBoardID);
}

void TldrawCanvasBridge::handleOpenExternalURL(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<UrlPayload>(payload);
    if (!p)
        return;
    // Links can come from model output: open only public https links, never a local file,
    // a custom scheme or a link carrying credentials. The text is tested, not a QUrl, which
    // no longer shows how the scheme was written.
    if (!isPublicLink(p->url))
        return;
    // StrictMode keeps QUrl from repairing the text, so what is opened matches the text that was
    // tested.
    const QUrl url(p->url, QUrl::StrictMode);
    callSlot(openUrl, url);
}

void TldrawCanvasBridge::handleMapVisible(const std::optional<QJsonValue> &payload) {
    // The payload is a bare boolean, not an object. Only a JSON true shows the map; a missing
    // payload, 1 or "true" all count as hidden.
    const bool visible = payload && payload->isBool() && payload->toBool();
    setMapVisible(visible);
    // A hidden map needs no answer, so the running request is cancelled. The task stays in
    // m_mapTask, because the next request still has to wait until it has really ended.
    if (!visible && m_mapTask)
        m_mapTask->cancel();
}

void TldrawCanvasBridge::handleMapRequest(const std::optional<QJsonValue> &payload) {
    // Decoded before the running task is touched, so an unreadable message does not cancel a good
    // request.
    auto request = decodePayload<MapRequest>(payload);
    if (!request)
        return;
    // Cancelling only asks the earlier task to stop, and it may go on for a while. The new task
    // therefore keeps hold of it and waits for its end in runMapTask.
    std::shared_ptr<CanvasTask> previous = m_mapTask;
    if (previous)
        previous->cancel();
    auto task = std::make_shared<CanvasTask>();
    // Stored before the timer fires, so a further request or a hidden map can cancel this task
    // even before it has started.
    setMapTask(task);
    // Like any task, it runs once the message that started it has been handled. The call
    // belongs to the task and holds it weakly: a task that goes before its turn (the bridge
    // went) never starts a coroutine that nothing would resume.
    QPointer<TldrawCanvasBridge> self(this);
    std::weak_ptr<CanvasTask> weak = task;
    QTimer::singleShot(0, task.get(), [self, weak, previous, request = std::move(*request)]() mutable {
        // The weak pointer becomes a strong one that moves into the coroutine, so the task lives
        // until runMapTask is done, even if a newer request has replaced it in the bridge.
        std::shared_ptr<CanvasTask> started = weak.lock();
        if (self && started)
            self->runMapTask(std::move(started), std::move(previous), std::move(request));
    });
}

// Runs one map request after the one before it. Say A is running when B and then C arrive: B
// cancels A, and C cancels B. B never calls the handler and counts as finished when A does; C
// waits for B and so starts only after A has ended.
QCoro::Task<void> TldrawCanvasBridge::runMapTask(std::shared_ptr<CanvasTask> task,
                                                 std::shared_ptr<CanvasTask> previous, MapRequest request) {
    QPointer<TldrawCanvasBridge> self(this);
    // Waits for the previous task; cancelled meanwhile, it stops waiting at once and only
    // counts as finished once the previous one has, so no two requests ever overlap and a
    // cancelled task never stays suspended behind one that does not end.
    if (previous && !previous->isFinished()) {
        // A task cancelled before its turn does not wait at all and goes straight to the test
        // below.
        if (!task->isCancelled()) {
            CanvasTask::TurnAwaiter turn(task.get(), previous.get());
            co_await turn;
        }
        // If the earlier task is still running here, this one was cancelled. Its own end is tied
        // to that of the earlier task, so it returns without markFinished(), which would let the
        // next request start too soon.
        if (!previous->isFinished()) {
            task->finishAfter(previous.get());
            co_return;
        }
    }
    // Lets the finished task go before the handler runs, so it is not kept in memory for as long
    // as this request takes.
    previous.reset();
    // Tested after the wait, since the request may have been cancelled or the bridge destroyed in
    // the meantime. The bridge is tested before its callback is read.
    if (!task->isCancelled() && self && self->onMapRequest) {
        // The copy lives in the coroutine's own frame. If onMapRequest is replaced or the bridge
        // goes while the handler is suspended, the callable and what it has captured still exist.
        auto handler = self->onMapRequest;
        co_await handler(request);
    }
    // Also reached when the handler was skipped, because a task waiting behind this one would
    // otherwise never get its turn. It uses the task alone, as the bridge may no longer exist.
    task->markFinished();
}

void TldrawCanvasBridge::handleCopyLinerNotes(const std::optional<QJsonValue> &payload) {
    const auto text = payloadString(payload, QStringLiteral("text"));
    // An empty text is dropped, so it does not wipe what the clipboard holds.
    if (!text || text->isEmpty())
        return;
    callSlot(copyToClipboard, *text);
}

void TldrawCanvasBridge::handleCurateFromSearch(const std::optional<QJsonValue> &payload) {
    // Unlike the liner notes, an empty prompt is passed on; only a missing one or one that is not
    // a string is dropped.
    if (const auto prompt = payloadString(payload, QStringLiteral("prompt")))
        callSlot(onCurateFromSearch, *prompt);
}

void TldrawCanvasBridge::handleSelectionChanged(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<WebSelectionChange>(payload);
    if (!p)
        return;
    // Cards and edge are both set from the same message, so nothing of an earlier selection
    // remains beside the new one.
    setSelectedCards(p->selectedItems);
    setSelectedEdge(p->selectedEdge);
}

void TldrawCanvasBridge::handleRequestAIAction(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<WebAIActionRequest>(payload);
    if (!p)
        return;
    // The mix is optional: a request without one, or with a name that gives no value, still goes
    // out, with an empty mix for the application to deal with.
    const std::optional<CurateEntityMix> mix = p->mix ? curateEntityMixFromRawValue(*p->mix) : std::nullopt;
    callSlot(onRequestAIAction, p->action, p->items, p->edgeID, mix);
}

} // namespace lirn
