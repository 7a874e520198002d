// Catalog search and card callbacks: the page's quick-insert search, its default lists, the
// suggestions and track lists of a card.

#include "canvas/CanvasTask.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/window/ContentView.h"

#include <QPointer>

namespace lirn {

namespace {

CanvasNodeKind kindOrSong(const QString &raw) {
    return canvasNodeKindFromRaw(raw).value_or(CanvasNodeKind::song);
}

} // namespace

// Each of the three shared requests cancels the one before it; only the newest answers.
static std::shared_ptr<CanvasTask> replaceTask(std::shared_ptr<CanvasTask> &slot) {
    if (slot)
        slot->cancel();
    slot = std::make_shared<CanvasTask>();
    return slot;
}

namespace {

QCoro::Task<void> runSearch(QPointer<MusicService> music, QPointer<TldrawCanvasBridge> bridge,
                            std::shared_ptr<CanvasTask> task, QString query, QString scope) {
    if (!music) {
        task->markFinished();
        co_return;
    }
    const std::optional<QUuid> board = bridge ? bridge->currentBoardID() : std::nullopt;
    auto catalogFailed = std::make_shared<bool>(false);
    const CancelToken token = task->token();
    const QPointer<TldrawCanvasBridge> page = bridge;
    const QString queryText = query;
    const QString scopeWord = scope;
    const int before = music->catalog()->quickSearchGeneration();
    const auto onCatalogFailure = [catalogFailed] { *catalogFailed = true; };
    const auto onLocalResults = [page, token, board](const QList<MusicItemSummary> &local) {
        if (!token.isCancelled() && page && page->currentBoardID() == board)
            page->sendSearchResults(local, true, false);
    };
    QCoro::Task<QList<MusicItemSummary>> search =
        music->catalog()->quickSearch(queryText, scopeWord, onCatalogFailure, onLocalResults, token);
    // A search answered at once (the cache, an empty query) cannot be overtaken. Otherwise
    // the service numbers its searches: when a newer one started meanwhile (the palette's,
    // say), this one comes back empty because it was superseded, not because nothing matched.
    const bool immediate = search.isReady();
    const int mine = music ? music->catalog()->quickSearchGeneration() : before;
    QList<MusicItemSummary> results = co_await search;
    const bool superseded =
        !immediate && mine != before && (!music || music->catalog()->quickSearchGeneration() != mine);
    if (superseded && music && !token.isCancelled()) {
        // Only the page's own newer request ends the page's search (it cancels the task): one
        // overtaken by another caller is asked again aside, so that it still answers without
        // making that caller's search give up in turn.
        *catalogFailed = false;
        QCoro::Task<QList<MusicItemSummary>> again =
            music->catalog()->quickSearch(queryText, scopeWord, onCatalogFailure, onLocalResults, token,
                                          MusicCatalog::QuickSearchTurn::aside);
        results = co_await again;
    } else if (superseded) {
        task->markFinished();
        co_return;
    }
    if (!token.isCancelled() && page && page->currentBoardID() == board)
        page->sendSearchResults(results, false, *catalogFailed);
    task->markFinished();
}

QCoro::Task<void> runDefaults(QPointer<MusicService> music, QPointer<TldrawCanvasBridge> bridge,
                              std::shared_ptr<CanvasTask> task, QString scope) {
    if (!music) {
        task->markFinished();
        co_return;
    }
    const std::optional<QUuid> board = bridge ? bridge->currentBoardID() : std::nullopt;
    const QString scopeWord = scope;
    const QList<MusicItemSummary> items = co_await music->library()->librarySectionItems(scopeWord);
    if (!task->isCancelled() && bridge && bridge->currentBoardID() == board)
        bridge->sendSearchResults(items, false, false);
    task->markFinished();
}

QCoro::Task<void> runSuggestions(QPointer<MusicService> music, QPointer<TldrawCanvasBridge> bridge,
                                 std::shared_ptr<CanvasTask> task, WebCanvasCard card) {
    if (!music) {
        task->markFinished();
        co_return;
    }
    const WebCanvasCard c = card;
    const std::optional<QUuid> board = bridge ? bridge->currentBoardID() : std::nullopt;
    const QList<MusicItemSummary> items = co_await music->catalog()->findItemsForText(
        kindOrSong(c.kind), c.title, c.subtitle, c.musicKitID, c.albumTitle);
    if (!task->isCancelled() && bridge && bridge->currentBoardID() == board)
        bridge->sendSearchResults(items, false, false);
    task->markFinished();
}

QCoro::Task<void> runCardTracks(QPointer<MusicService> music, QPointer<TldrawCanvasBridge> bridge,
                                WebCanvasCard card) {
    const WebCanvasCard c = card;
    const std::optional<QUuid> board = bridge ? bridge->currentBoardID() : std::nullopt;
    QList<MusicItemSummary> tracks;
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(c.kind);
    const std::optional<QString> catalogID =
        c.musicKitID.isEmpty() ? std::nullopt : std::optional<QString>(c.musicKitID);
    if (music && kind == CanvasNodeKind::artist)
        tracks = co_await music->catalog()->artistTopSongs(c.title, catalogID, {}, 10);
    else if (music && kind == CanvasNodeKind::album)
        tracks = co_await music->catalog()->catalogAlbumTracks(c.title, c.subtitle, catalogID, {}, 24);
    // A board switch meanwhile ends the request silently: the card is no longer shown.
    if (bridge && bridge->currentBoardID() == board)
        bridge->sendCardTracks(c.shapeID, tracks);
}

} // namespace

void ContentView::searchCatalog(const QString &query, const QString &scope) {
    std::shared_ptr<CanvasTask> task = replaceTask(m_quickSearchTask);
    detach(runSearch(m_musicService, m_bridge.data(), task, query, scope));
}

void ContentView::fetchQuickInsertDefaults(const QString &scope) {
    std::shared_ptr<CanvasTask> task = replaceTask(m_quickSearchTask);
    detach(runDefaults(m_musicService, m_bridge.data(), task, scope));
}

void ContentView::fetchContextualSuggestions(const WebCanvasCard &card) {
    std::shared_ptr<CanvasTask> task = replaceTask(m_quickSearchTask);
    detach(runSuggestions(m_musicService, m_bridge.data(), task, card));
}

void ContentView::fetchCardTracks(const WebCanvasCard &card) {
    detach(runCardTracks(m_musicService, m_bridge.data(), card));
}

void ContentView::cancelQuickSearch() {
    if (m_quickSearchTask)
        m_quickSearchTask->cancel();
}

} // namespace lirn
