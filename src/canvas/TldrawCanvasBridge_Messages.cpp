// The dispatcher of the page's messages.

#include "canvas/CanvasMusicSource.h"
#include "canvas/CanvasPairedRecordings.h"
#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasBridge_Private.h"
#include "core/LinkRules.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QHash>

#include <chrono>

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

template <class Slot, class... Args> void callSlot(const Slot &slot, Args &&...args) {
    if (slot)
        slot(std::forward<Args>(args)...);
}

enum class MessageType {
    CanvasMenu,
    Ready,
    PlayWorks,
    Preview,
    StopPreview,
    SaveListening,
    PlayItem,
    EnqueueItem,
    PlaySequence,
    ExportPlaylist,
    OpenInAppleMusic,
    OpenExternalUrl,
    TogglePlayPause,
    ToggleFavorite,
    CancelQuickSearch,
    SearchCatalog,
    FetchQuickInsertDefaults,
    FetchContextualSuggestions,
    FetchCardTracks,
    ResearchLibrary,
    OpenAIPanel,
    MapVisible,
    MapRequest,
    AddFavoritesToBoard,
    CopyLinerNotes,
    CurateFromSearch,
    PromptAIPopulate,
    SelectionChanged,
    SnapshotChanged,
    RequestAIAction,
};

const QHash<QString, MessageType> &messageTypes() {
    static const QHash<QString, MessageType> types{
        {QStringLiteral("canvasMenu"), MessageType::CanvasMenu},
        {QStringLiteral("ready"), MessageType::Ready},
        {QStringLiteral("playWorks"), MessageType::PlayWorks},
        {QStringLiteral("preview"), MessageType::Preview},
        {QStringLiteral("stopPreview"), MessageType::StopPreview},
        {QStringLiteral("saveListening"), MessageType::SaveListening},
        {QStringLiteral("playItem"), MessageType::PlayItem},
        {QStringLiteral("enqueueItem"), MessageType::EnqueueItem},
        {QStringLiteral("playSequence"), MessageType::PlaySequence},
        {QStringLiteral("exportPlaylist"), MessageType::ExportPlaylist},
        {QStringLiteral("openInAppleMusic"), MessageType::OpenInAppleMusic},
        {QStringLiteral("openExternalUrl"), MessageType::OpenExternalUrl},
        {QStringLiteral("togglePlayPause"), MessageType::TogglePlayPause},
        {QStringLiteral("toggleFavorite"), MessageType::ToggleFavorite},
        {QStringLiteral("cancelQuickSearch"), MessageType::CancelQuickSearch},
        {QStringLiteral("searchCatalog"), MessageType::SearchCatalog},
        {QStringLiteral("fetchQuickInsertDefaults"), MessageType::FetchQuickInsertDefaults},
        {QStringLiteral("fetchContextualSuggestions"), MessageType::FetchContextualSuggestions},
        {QStringLiteral("fetchCardTracks"), MessageType::FetchCardTracks},
        {QStringLiteral("researchLibrary"), MessageType::ResearchLibrary},
        {QStringLiteral("openAIPanel"), MessageType::OpenAIPanel},
        {QStringLiteral("mapVisible"), MessageType::MapVisible},
        {QStringLiteral("mapRequest"), MessageType::MapRequest},
        {QStringLiteral("addFavoritesToBoard"), MessageType::AddFavoritesToBoard},
        {QStringLiteral("copyLinerNotes"), MessageType::CopyLinerNotes},
        {QStringLiteral("curateFromSearch"), MessageType::CurateFromSearch},
        {QStringLiteral("promptAIPopulate"), MessageType::PromptAIPopulate},
        {QStringLiteral("selectionChanged"), MessageType::SelectionChanged},
        {QStringLiteral("snapshotChanged"), MessageType::SnapshotChanged},
        {QStringLiteral("requestAIAction"), MessageType::RequestAIAction},
    };
    return types;
}

/// A string under the key of a dictionary payload.
std::optional<QString> payloadString(const std::optional<QJsonValue> &payload, const QString &key) {
    if (!payload || !payload->isObject())
        return std::nullopt;
    const QJsonValue value = payload->toObject().value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

void TldrawCanvasBridge::handleMessage(const QString &type, const std::optional<QJsonValue> &payload) {
    const auto found = messageTypes().constFind(type);
    if (found == messageTypes().constEnd())
        return;

    switch (*found) {
    case MessageType::CanvasMenu:
        if (auto request = decodePayload<CanvasMenuRequest>(payload))
            showCanvasMenu(*request);
        return;
    case MessageType::Ready:
        handleReady();
        return;
    case MessageType::PlayWorks:
        handlePlayWorks(payload);
        return;
    case MessageType::Preview:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            startPreview(*card);
        return;
    case MessageType::StopPreview:
        stopPreview();
        return;
    case MessageType::SaveListening:
        saveListening(payload);
        return;
    case MessageType::PlayItem:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onPlayItem, *card);
        return;
    case MessageType::EnqueueItem:
        if (auto p = decodePayload<EnqueuePayload>(payload))
            callSlot(onEnqueueItem, p->item, p->playNext);
        return;
    case MessageType::PlaySequence:
        if (auto p = decodePayload<SeqPayload>(payload))
            callSlot(onPlaySequence, p->items, p->contextLabel, p->resume.value_or(false));
        return;
    case MessageType::ExportPlaylist:
        if (auto p = decodePayload<ExportPayload>(payload))
            callSlot(onExportPlaylist, p->name, p->items);
        return;
    case MessageType::OpenInAppleMusic:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onOpenInAppleMusic, *card);
        return;
    case MessageType::OpenExternalUrl:
        handleOpenExternalUrl(payload);
        return;
    case MessageType::TogglePlayPause:
        callSlot(onTogglePlayPause);
        return;
    case MessageType::ToggleFavorite:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onToggleFavorite, *card);
        return;
    case MessageType::CancelQuickSearch:
        callSlot(onCancelQuickSearch);
        return;
    case MessageType::SearchCatalog:
        if (auto p = decodePayload<SearchPayload>(payload))
            callSlot(onSearchCatalog, p->query, p->scope.value_or(QStringLiteral("All")));
        return;
    case MessageType::FetchQuickInsertDefaults:
        if (auto p = decodePayload<DefaultsPayload>(payload))
            callSlot(onFetchQuickInsertDefaults, p->scope.value_or(QStringLiteral("All")));
        return;
    case MessageType::FetchContextualSuggestions:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onFetchContextualSuggestions, *card);
        return;
    case MessageType::FetchCardTracks:
        if (auto card = decodePayload<WebCanvasCard>(payload))
            callSlot(onFetchCardTracks, *card);
        return;
    case MessageType::ResearchLibrary:
        researchBoard(ResearchBoardKind::History);
        return;
    case MessageType::OpenAIPanel:
        callSlot(onOpenAIPanel);
        return;
    case MessageType::MapVisible:
        handleMapVisible(payload);
        return;
    case MessageType::MapRequest:
        handleMapRequest(payload);
        return;
    case MessageType::AddFavoritesToBoard:
        callSlot(onAddFavoritesToBoard);
        return;
    case MessageType::CopyLinerNotes:
        handleCopyLinerNotes(payload);
        return;
    case MessageType::CurateFromSearch:
        handleCurateFromSearch(payload);
        return;
    case MessageType::PromptAIPopulate:
        if (auto p = decodePayload<PromptPayload>(payload))
            callSlot(onPromptAIPopulate, p->prompt);
        return;
    case MessageType::SelectionChanged:
        handleSelectionChanged(payload);
        return;
    case MessageType::SnapshotChanged:
        handleSnapshot(payload);
        return;
    case MessageType::RequestAIAction:
        handleRequestAIAction(payload);
        return;
    }
}

void TldrawCanvasBridge::handleReady() {
    setIsReady(true);
    syncBoardInert();
    if (m_pendingBoardLoad) {
        auto pending = std::move(m_pendingBoardLoad);
        emit pendingBoardLoadChanged();
        setTheme(pending->isDark);
        loadBoard(pending->board, std::nullopt);
    }
    callSlot(onReady);
}

void TldrawCanvasBridge::handlePlayWorks(const std::optional<QJsonValue> &payload) {
    auto pair = decodePayload<Pair>(payload);
    if (!pair || pair->items.size() != 2 || pair->titles.size() != 2)
        return;
    if (!m_previewService || !m_pairedRecordings)
        return;
    m_pairedRecordings->playWorks(pair->items, pair->titles, m_currentBoardID);
}

void TldrawCanvasBridge::handleOpenExternalUrl(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<UrlPayload>(payload);
    if (!p)
        return;
    // Links can come from model output: open only public https links, never a local file,
    // a custom scheme or a link carrying credentials.
    const QUrl url(p->url, QUrl::StrictMode);
    if (!url.isValid() || !isPublicLink(url))
        return;
    callSlot(openUrl, url);
}

void TldrawCanvasBridge::handleMapVisible(const std::optional<QJsonValue> &payload) {
    const bool visible = payload && payload->isBool() && payload->toBool();
    setMapVisible(visible);
    if (!visible && m_mapTask)
        m_mapTask->cancel();
}

void TldrawCanvasBridge::handleMapRequest(const std::optional<QJsonValue> &payload) {
    auto request = decodePayload<MapRequest>(payload);
    if (!request)
        return;
    std::shared_ptr<CanvasTask> previous = m_mapTask;
    if (previous)
        previous->cancel();
    auto task = std::make_shared<CanvasTask>();
    setMapTask(task);
    runMapTask(task, previous, std::move(*request));
}

QCoro::Task<void> TldrawCanvasBridge::runMapTask(std::shared_ptr<CanvasTask> task,
                                                 std::shared_ptr<CanvasTask> previous, MapRequest request) {
    QPointer<TldrawCanvasBridge> self(this);
    // Like any task, it runs once the message that started it has been handled.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (previous && !previous->isFinished())
        co_await qCoro(previous.get(), &CanvasTask::finished);
    previous.reset();
    if (!task->isCancelled() && self && self->onMapRequest) {
        auto handler = self->onMapRequest;
        co_await handler(request);
    }
    task->markFinished();
}

void TldrawCanvasBridge::handleCopyLinerNotes(const std::optional<QJsonValue> &payload) {
    const auto text = payloadString(payload, QStringLiteral("text"));
    if (!text || text->isEmpty())
        return;
    callSlot(copyToClipboard, *text);
}

void TldrawCanvasBridge::handleCurateFromSearch(const std::optional<QJsonValue> &payload) {
    if (const auto prompt = payloadString(payload, QStringLiteral("prompt")))
        callSlot(onCurateFromSearch, *prompt);
}

void TldrawCanvasBridge::handleSelectionChanged(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<SelPayload>(payload);
    if (!p)
        return;
    setSelectedCards(p->selectedItems);
    setSelectedEdge(p->selectedEdge);
}

void TldrawCanvasBridge::handleRequestAIAction(const std::optional<QJsonValue> &payload) {
    auto p = decodePayload<AIPayload>(payload);
    if (!p)
        return;
    const std::optional<CurateEntityMix> mix = p->mix ? curateEntityMixFromRawValue(*p->mix) : std::nullopt;
    callSlot(onRequestAIAction, p->action, p->items, p->edgeId, mix);
}

} // namespace lirn
