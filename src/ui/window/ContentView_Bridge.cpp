// Bridge wiring: the bridge's callback slots, the page kept in step with the player, the
// favourites and the research jobs, and the playback callbacks.

#include "canvas/CanvasMusicSource.h"
#include "canvas/page/PageScriptEncoding.h"
#include "canvas/page/WebCardConnectionSummary.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "store/BoardContent.h"
#include "store/StoreContext.h"
#include "ui/nowplaying/PageCardConversion.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/ContentView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace lirn {

// Fills the bridge's callback slots, so that what the user does on the page reaches the view, the
// player or the store. Without a bridge nothing is wired, and the music service is looked up again
// inside each callback that needs it rather than captured here.
void ContentView::wireBridge() {
    TldrawCanvasBridge *bridge = m_bridge;
    if (!bridge)
        return;
    // The slots below hold the view through this guarded pointer and test it before use, so a call
    // that comes after the view is destroyed does nothing or returns an empty or false answer.
    QPointer<ContentView> self(this);
    if (m_env.musicSource)
        bridge->setPreviewService(m_env.musicSource);
    if (m_musicService) {
        // This handler is stored with the player and not with the bridge, so it guards the bridge
        // itself. The board ID comes with the report, so progress is recorded for that board
        // whichever one is selected by then.
        QPointer<TldrawCanvasBridge> weakBridge(bridge);
        m_musicService->playback()->setListeningProgressHandler(
            [weakBridge](const QUuid &boardID, const QString &shapeID,
                         const QList<MusicPlayback::ListeningPathEntry> &rest) {
                if (weakBridge)
                    weakBridge->recordListening(boardID, shapeID, rest);
            });
    }
    bridge->onReady = [self] {
        if (self)
            self->handleCanvasReady();
    };
    // Playing a card first records where it came from: the board selected at the time of the click
    // and the card's shape. With no selected board, the ID and name are cleared, so those of an
    // earlier board do not linger.
    bridge->onPlayItem = [self](const WebCanvasCard &card) {
        if (!self)
            return;
        const std::optional<CanvasBoard> board = self->selectedBoard();
        if (MusicService *music = self->m_musicService) {
            music->playback()->setSourceBoardID(board ? std::optional<QUuid>(board->id) : std::nullopt);
            music->playback()->setSourceBoardName(board ? std::optional<QString>(board->name) : std::nullopt);
            // The source is set before playback starts because syncNowPlaying() reads the shape ID
            // back to tell the page which card is playing.
            music->playback()->setSourceShapeID(card.shapeID);
            // The task is started and not waited for, so the page's callback returns at once and
            // the outcome is not seen here.
            detach(music->playback()->playItem(pageCardFrom(card)));
        }
    };
    // Queueing leaves the playback source alone: it still describes the item that was started, not
    // the one added.
    bridge->onEnqueueItem = [self](const WebCanvasCard &card, bool playNext) {
        if (self && self->m_musicService) {
            detach(self->m_musicService->playback()->addToQueue(pageCardFrom(card), playNext));
        }
    };
    bridge->onPlaySequence = [self](const QList<WebCanvasCard> &cards, const QString &label, bool resume) {
        if (!self)
            return;
        const std::optional<CanvasBoard> board = self->selectedBoard();
        if (MusicService *music = self->m_musicService) {
            music->playback()->setSourceBoardID(board ? std::optional<QUuid>(board->id) : std::nullopt);
            music->playback()->setSourceBoardName(board ? std::optional<QString>(board->name) : std::nullopt);
            // The first card stands for the whole sequence: cards A, B and C give A's shape ID. An
            // empty list has no first element to read, so it clears the shape ID instead.
            music->playback()->setSourceShapeID(
                cards.isEmpty() ? std::nullopt : std::optional<QString>(cards.first().shapeID));
            detach(music->playback()->playItems(pageCardsFrom(cards), label, resume));
        }
    };
    bridge->onExportPlaylist = [self](const QString &name, const QList<WebCanvasCard> &cards) {
        if (!self || !self->m_musicService)
            return;
        // The fields are copied into a list of their own before the export task starts, in the
        // order of the cards on the page's list.
        QList<MusicService::ExportCard> exported;
        exported.reserve(cards.size());
        for (const WebCanvasCard &card : cards)
            exported.append({card.musicKitID, card.kind, card.title, card.subtitle});
        detach(self->m_musicService->exportBoardToPlaylist(name, MusicService::exportedPlaylistDescription(),
                                                           exported));
    };
    bridge->onOpenInAppleMusic = [self](const WebCanvasCard &card) {
        if (!self || !self->m_musicService)
            return;
        // A kind that canvasNodeKindFromRaw() does not recognise is treated as a song, so the card
        // can still be opened.
        const CanvasNodeKind kind = canvasNodeKindFromRaw(card.kind).value_or(CanvasNodeKind::song);
        detach(self->m_musicService->openInAppleMusic(card.musicKitID, kind, card.title, card.subtitle));
    };
    bridge->onTogglePlayPause = [self] {
        if (self && self->m_musicService) {
            detach(self->m_musicService->playback()->togglePlayPause());
        }
    };
    bridge->onToggleFavorite = [self](const WebCanvasCard &card) {
        if (!self || !self->m_musicService)
            return;
        // Every value is taken from the card as it was clicked.
        const CanvasNodeKind kind = canvasNodeKindFromRaw(card.kind).value_or(CanvasNodeKind::song);
        detach(self->m_musicService->favorites()->toggleFavorite(
            card.musicKitID, kind, card.title, card.subtitle, card.artworkURL, card.durationSeconds));
    };
    bridge->onCancelQuickSearch = [self] {
        if (self)
            self->cancelQuickSearch();
    };
    bridge->onSearchCatalog = [self](const QString &query, const QString &scope) {
        if (self)
            self->searchCatalog(query, scope);
    };
    bridge->onFetchQuickInsertDefaults = [self](const QString &scope) {
        if (self)
            self->fetchQuickInsertDefaults(scope);
    };
    bridge->onFetchContextualSuggestions = [self](const WebCanvasCard &card) {
        if (self)
            self->fetchContextualSuggestions(card);
    };
    bridge->onFetchCardTracks = [self](const WebCanvasCard &card) {
        if (self)
            self->fetchCardTracks(card);
    };
    bridge->onResearchPreview = [self] {
        if (self)
            self->researchPreview();
    };
    bridge->onOpenAIPanel = [self] {
        if (self)
            self->openAIPanel();
    };
    bridge->onMapRequest = [self](const MapRequest &request) -> QCoro::Task<void> {
        // The request arrives by reference and the captures belong to the lambda object, not to
        // the coroutine. Both are copied into locals before the first suspension, so they stay
        // valid however long the answer takes.
        const MapRequest copy = request;
        QPointer<ContentView> view = self;
        if (!view)
            co_return;
        QCoro::Task<void> answer = view->mapRequest(copy);
        // Nothing touches the view after this wait, so it needs no second test for having been
        // destroyed meanwhile.
        co_await answer;
    };
    bridge->onAddFavoritesToBoard = [self] {
        if (!self)
            return;
        detach(self->addFavoritesToBoard());
    };
    bridge->onCurateFromSearch = [self](const QString &prompt) {
        if (self)
            self->curateFromSearch(prompt);
    };
    bridge->onPromptAIPopulate = [self](const QString &prompt) {
        if (self)
            self->promptAIPopulate(prompt);
    };
    bridge->onSnapshotChanged = [self](const QUuid &boardID, const QString &document, qint64 count,
                                       bool edited) {
        // The result goes back to the bridge: false means the document was not stored, which is
        // also the answer once the view is gone.
        return self ? self->m_saving->saveBoardSnapshot(boardID, document, count, edited) : false;
    };
    bridge->onRequestAIAction = [self](ResearchAction action, const QList<WebCanvasCard> &cards,
                                       const std::optional<QString> &edgeID,
                                       std::optional<CurateEntityMix> mix) {
        if (self)
            self->requestAIAction(action, cards, edgeID, mix);
    };
    // The seed layout of a board without a document comes from its stored cards.
    bridge->nativeRecords = [self](const QUuid &boardID) {
        // Without a workspace, or when the fetch fails, the records are returned as they were
        // created, with nothing filled in.
        BoardNativeRecords records;
        if (self && self->m_env.workspace)
            if (StoreResult<NativeContent> content = fetchNativeContent(*self->m_env.workspace, boardID)) {
                records.nodes = content->nodes;
                records.zones = content->zones;
                records.edges = content->edges;
            }
        return records;
    };
}

// Brings a page that has just become ready up to date with the native state. Favourites and
// playback are sent regardless of authorization; only the cards' hydration, which goes through the
// music source, waits for it.
void ContentView::handleCanvasReady() {
    syncFavorites();
    syncNowPlaying();
    if (m_bridge && m_env.musicSource && m_musicService && m_musicService->isAuthorized()) {
        detach(m_bridge->hydrateCards(m_env.musicSource));
    }
}

// Sends the whole playback state each time, not just what changed. Before the page is ready the
// call is simply dropped; handleCanvasReady() makes up for it later.
void ContentView::syncNowPlaying() {
    if (!m_musicService || !m_bridge || !m_bridge->isReady())
        return;
    const MusicService &music = *m_musicService;
    // The two flags are always present, while the texts and IDs are added only when known. A
    // playing item with just the title "Blue" gives
    // {"isBuffering":false,"isPlaying":true,"title":"Blue"}.
    QJsonObject state{{QStringLiteral("isPlaying"), music.playback()->isPlaying()},
                      {QStringLiteral("isBuffering"), music.playback()->isBuffering()}};
    if (music.playback()->sourceShapeID())
        state.insert(QStringLiteral("shapeId"), *music.playback()->sourceShapeID());
    if (music.playback()->currentMusicKitID())
        state.insert(QStringLiteral("musicKitId"), *music.playback()->currentMusicKitID());
    if (music.playback()->currentTitle())
        state.insert(QStringLiteral("title"), *music.playback()->currentTitle());
    if (music.playback()->currentSubtitle())
        state.insert(QStringLiteral("subtitle"), *music.playback()->currentSubtitle());
    if (music.playback()->currentAlbumTitle())
        state.insert(QStringLiteral("albumTitle"), *music.playback()->currentAlbumTitle());
    // The preview gives way as soon as the player starts buffering, before any sound. This comes
    // ahead of the text check below, so it happens even when the update is dropped.
    if (music.playback()->isPlaying() || music.playback()->isBuffering())
        m_bridge->stopPreview();
    // Texts with unpaired surrogates cannot be written into a script: drop the update.
    for (auto it = state.constBegin(); it != state.constEnd(); ++it)
        if (it.value().isString() && !pagescript::stringLiteral(it.value().toString()))
            return;
    // Compact JSON can stand as the call's argument as it is. The "?." turns the call into a no-op
    // on a page that has not defined lirnBridge.
    if (m_bridge->webView())
        m_bridge->runScript(QStringLiteral("window.lirnBridge?.setNowPlaying(") +
                            QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)) +
                            QLatin1Char(')'));
}

void ContentView::syncFavorites() {
    if (m_bridge && m_musicService)
        m_bridge->sendFavorites(m_musicService->favorites()->favoriteIDs(),
                                m_musicService->favorites()->favoriteSongs());
}

// Hands over the full set of active jobs rather than a single change.
void ContentView::syncCanvasJobs() {
    if (m_bridge && m_researchService)
        m_bridge->setCanvasJobs(m_researchService->activeJobs());
}

// Plays the card at the other end of a connection. The source names the neighbour's shape, so the
// page is told of the card that plays and not the one the connection was followed from.
void ContentView::playNeighbor(const WebCardConnectionSummary &summary) {
    if (!m_musicService)
        return;
    if (const std::optional<CanvasBoard> board = selectedBoard()) {
        m_musicService->playback()->setSourceBoardID(board->id);
        m_musicService->playback()->setSourceBoardName(board->name);
        m_musicService->playback()->setSourceShapeID(summary.neighborShapeID);
    }
    detach(m_musicService->playback()->playItem(neighborCardFrom(summary)));
}

} // namespace lirn
