// Adding music to boards (an item from outside the canvas, the favourites) and jumping to
// the card that is playing.

#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "store/StoreContext.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"
#include "ui/window/WindowMotions.h"

#include <QJsonArray>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include <chrono>

namespace lirn {

namespace {

using namespace std::chrono_literals;

// Gives the symbol name stored on a board made from an item of this kind.
QString iconForKind(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::song:
        return QStringLiteral("music.note");
    case CanvasNodeKind::album:
        return QStringLiteral("square.stack");
    case CanvasNodeKind::playlist:
        return QStringLiteral("music.note.list");
    case CanvasNodeKind::artist:
        return QStringLiteral("music.mic");
    case CanvasNodeKind::note:
        return QStringLiteral("note.text");
    }
    // Reached only by a value outside the listed kinds. With no default label in the switch, a
    // compiler can warn when a kind is added without a case.
    return QStringLiteral("music.note");
}

} // namespace

// The board is added to the saved boards before it is opened, because openBoard hands the tabs
// just its id. An artist's subtitle is left off the new board; other kinds keep theirs.
void ContentView::createBoardWithItem(const MusicItemSummary &item, bool research) {
    CanvasBoard board(item.title, item.kind == CanvasNodeKind::artist ? QString() : item.subtitle,
                      iconForKind(item.kind));
    m_saving->addBoard(board);
    openBoardWithItem(item, board, research);
}

// Returns as soon as the board is opened. The item is placed later by the detached task, which
// waits until the page really shows this board.
void ContentView::openBoardWithItem(const MusicItemSummary &item, const CanvasBoard &board, bool research) {
    openBoard(board);
    detach(placeItemOnBoard(board.id, item, research));
}

// Works in three stages: wait for the page to show the board, add the item, then, when research is
// wanted, look for the new card in the page's manifest and start from it. The view and the bridge
// can go away during any wait, so both are held weakly and tested again after each one.
QCoro::Task<void> ContentView::placeItemOnBoard(QUuid boardID, MusicItemSummary item, bool research) {
    const QUuid id = boardID;
    const MusicItemSummary summary = item;
    const bool withResearch = research;
    QPointer<ContentView> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    // Captures by reference are fine here: the locals live in the coroutine's frame, which
    // outlasts its suspensions.
    auto showing = [&] { return bridge && bridge->isReady() && bridge->currentBoardID() == id; };
    // Waits at most 60 × 50 ms = 3 s and stops early once the board is up.
    for (int pause = 0; pause < 60 && !showing(); ++pause) {
        co_await QCoro::sleepFor(50ms);
        if (!self)
            co_return;
    }
    // The loop also ends when its tries run out, so this tells a board that is ready from a
    // timeout. Adding the item anyway could put it on another board.
    if (!showing())
        co_return;
    // A short pause after the page reports the board. The user may switch tabs during it, hence
    // the second check before anything is added.
    co_await QCoro::sleepFor(80ms);
    if (!self || !showing())
        co_return;
    bridge->addMusicItem(summary);
    if (!withResearch)
        co_return;
    const QString kindWord = rawValue(summary.kind);
    // The added card need not be in the manifest at once, so it is read up to 12 times with 120 ms
    // before each reading, about 1.4 s of pauses plus the readings themselves. If no card matches,
    // the item stays on the board and no research starts.
    for (int reading = 0; reading < 12; ++reading) {
        co_await QCoro::sleepFor(120ms);
        if (!self || !bridge)
            co_return;
        const QList<WebCanvasManifestItem> cards = co_await bridge->manifest();
        if (!self || !bridge)
            co_return;
        for (const WebCanvasManifestItem &entry : cards) {
            // Without the empty test, an item that has no id would match every card that has none
            // either.
            const bool byID = !summary.id.isEmpty() && entry.musicKitID == summary.id;
            // The fallback for cards with another id: same kind and same title, ignoring case. The
            // kind is needed because an album and its title song often share a name.
            const bool byTitle =
                entry.kind == kindWord &&
                QString::localeAwareCompare(entry.title.toLower(), summary.title.toLower()) == 0;
            if (!byID && !byTitle)
                continue;
            // The board may have changed while the manifest was being read, and a matching card
            // there is not the one just placed.
            if (bridge->currentBoardID() != id)
                co_return;
            // What identifies the card comes from the page's entry, so research points at the
            // shape that exists; album, artwork, year and duration are filled in from the item.
            WebCanvasCard card;
            card.shapeID = entry.shapeID;
            card.musicKitID = entry.musicKitID;
            card.kind = entry.kind;
            card.title = entry.title;
            card.subtitle = entry.subtitle;
            card.albumTitle = summary.albumTitle;
            card.artworkURL = summary.artworkURLString;
            card.releaseYear = summary.releaseYear;
            card.durationSeconds = summary.durationSeconds;
            startInfluenceResearch(card, std::nullopt);
            // Ends at the first match, so research starts once even when several cards fit.
            co_return;
        }
    }
}

// Turns one favourite into an item of the generation that favoritesGeneration assembles. A note is
// sent as a song; other kinds keep their own word.
QJsonObject ContentView::favoriteCardItem(const MusicItemSummary &item) {
    QString kind = rawValue(item.kind);
    if (item.kind == CanvasNodeKind::note)
        kind = QStringLiteral("song");
    // The zone title has to stay equal to the title of the zone in favoritesGeneration, as nothing
    // else in the item names its zone.
    QJsonObject object{{QStringLiteral("musicKitId"), item.id},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("title"), item.title},
                       {QStringLiteral("subtitle"), item.subtitle},
                       {QStringLiteral("zoneTitle"), QStringLiteral("Favorite Songs")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0}};
    // Absent optional values leave their key out instead of sending a null or a zero.
    if (item.albumTitle)
        object.insert(QStringLiteral("albumTitle"), *item.albumTitle);
    object.insert(QStringLiteral("artworkUrl"), item.artworkURLString
                                                    ? *item.artworkURLString
                                                    : QStringLiteral("lirn-art://item/") + item.id);
    if (item.releaseYear)
        object.insert(QStringLiteral("releaseYear"), *item.releaseYear);
    if (item.durationSeconds)
        object.insert(QStringLiteral("durationSeconds"), *item.durationSeconds);
    return object;
}

// Wraps the favourites as a finished generation with one zone and no edges, so they reach the
// board the way AI results do, through applyAIGeneration.
QJsonObject ContentView::favoritesGeneration(const QList<MusicItemSummary> &favorites) {
    QJsonArray items;
    for (const MusicItemSummary &item : favorites)
        items.append(favoriteCardItem(item));
    return QJsonObject{
        {QStringLiteral("mode"), QStringLiteral("curateBoard")},
        {QStringLiteral("zones"),
         QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Favorite Songs")},
                                {QStringLiteral("subtitle"), QStringLiteral("From Apple Music")}}}},
        {QStringLiteral("items"), items},
        {QStringLiteral("edges"), QJsonArray()}};
}

QCoro::Task<void> ContentView::addFavoritesToBoard() {
    QPointer<ContentView> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    QPointer<MusicService> music = m_musicService;
    if (!bridge || !music)
        co_return;
    // The board that asked: favourites that arrive after a switch belong to no board shown.
    const std::optional<QUuid> board = bridge->currentBoardID();
    // Favourites already in memory are used as they are; loading, and with it the only wait here,
    // happens just for an empty list.
    if (music->favorites()->favoriteSongs().isEmpty()) {
        co_await music->favorites()->loadFavorites();
        if (!self || !bridge || !music)
            co_return;
        // Still empty after loading: the user is told on the error line, and the board is left
        // untouched.
        if (music->favorites()->favoriteSongs().isEmpty()) {
            music->setLastError(QStringLiteral("There are no favourite songs in your library yet."));
            co_return;
        }
    }
    if (!self || !bridge || bridge->currentBoardID() != board)
        co_return;
    bridge->applyAIGeneration(favoritesGeneration(music->favorites()->favoriteSongs()));
}

// First brings up the board the music was started from, or the selected board when that one is
// unknown and the home is showing, then searches the page's cards for what is playing.
QCoro::Task<void> ContentView::jumpToPlayingCard() {
    QPointer<ContentView> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    QPointer<MusicService> music = m_musicService;
    if (!music)
        co_return;
    const std::optional<QUuid> source = music->playback()->sourceBoardID();
    // A source board that can no longer be found counts as no source, so the search falls back to
    // the selected board.
    const std::optional<CanvasBoard> sourceBoard = source ? m_saving->boardWithID(*source) : std::nullopt;
    if (sourceBoard) {
        // The pause is needed only when the board has to be opened; one already in view is
        // searched at once.
        if (!(m_tabs->selectedBoardID() == sourceBoard->id && !m_isShowingHome)) {
            openBoard(*sourceBoard);
            co_await QCoro::sleepFor(220ms);
        }
    } else if (m_isShowingHome) {
        // With no board behind the home there are no cards to search.
        if (!selectedBoard())
            co_return;
        // A local, not the coroutine's own `this`, goes into the closure.
        ContentView *view = self.data();
        withAnimation(windowmotion::homeArea(), [view] { view->setShowingHome(false); });
        co_await QCoro::sleepFor(160ms);
    }
    if (!self || !bridge || !music)
        co_return;
    const QList<WebCanvasManifestItem> cards = co_await bridge->manifest();
    if (!self || !bridge || !music)
        co_return;
    // Keeps an absent text absent, so that a missing title or album is not compared as an empty
    // string.
    auto lower = [](const std::optional<QString> &text) {
        return text ? std::optional<QString>(text->toLower()) : std::nullopt;
    };
    const std::optional<QString> playingID = music->playback()->currentMusicKitID();
    const std::optional<QString> title = lower(music->playback()->currentTitle());
    const std::optional<QString> subtitle = lower(music->playback()->currentSubtitle());
    const std::optional<QString> album = lower(music->playback()->currentAlbumTitle());
    std::optional<QString> found;
    for (const WebCanvasManifestItem &entry : cards) {
        const bool byID = playingID && !playingID->isEmpty() && entry.musicKitID == *playingID;
        // The subtitle narrows the match only when it is known: "Intro" by one artist skips
        // "Intro" by another, but with no subtitle the first "Intro" is taken.
        const bool byTitle =
            title && entry.title.toLower() == *title && (!subtitle || entry.subtitle.toLower() == *subtitle);
        // Lets a playing song lead to the card of its album.
        const bool byAlbum =
            entry.kind == QStringLiteral("album") && album && entry.title.toLower() == *album;
        // The tests are tried card by card, so manifest order decides between cards that match in
        // different ways.
        if (byID || byTitle || byAlbum) {
            found = entry.shapeID;
            break;
        }
    }
    // Last resort: the shape playback started from, taken only if it is still among the cards.
    if (!found && music->playback()->sourceShapeID())
        for (const WebCanvasManifestItem &entry : cards)
            if (entry.shapeID == *music->playback()->sourceShapeID()) {
                found = entry.shapeID;
                break;
            }
    if (found)
        bridge->focusShape(*found);
}

} // namespace lirn
