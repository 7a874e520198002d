/*
 * Drives the app through one round of user actions and checks the effect of each. The steps act
 * through the window, the bridge's handlers or script run in the page, then wait with a time limit
 * for a state that shows the work is done. They share the ids of the two boards made on the way,
 * and later steps build on the cards, tabs and selection that earlier ones left, so their order
 * matters. Research gets prepared replies, set just before each request. Deleting the boards is a
 * separate call, made after the round.
 */
#include "SoakCycle.h"

#include "SoakWorld.h"
#include "app/LirnApp.h"
#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "ui/home/BrowseView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/ContentView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace lirn::bench {

namespace {

// moc never reads this file; the replies are the model's, in the formats the research expects.
const QString influenceReply = QStringLiteral(R"({"evidence": [
  {"influences": [{"artist": "Bossa Nova Trio", "artistWork": "Slow Tides"}, {"artist": "The Paper Moons"}],
   "relationType": "explicit_influence", "speaker": "Nova Quartet",
   "quote": "We played their records every night.", "sourceUrl": "https://www.example.org/interview",
   "sourceTitle": "Interview", "publisher": "The Wire", "directness": "direct_quote"}
]})");

// The check in curateBoard only asks that some item reaches the page, so the number of items here
// is free to change.
const QString curationReply = QStringLiteral(R"({
  "zones": [{"title": "Roots", "subtitle": "Where it began"}],
  "items": [
    {"kind": "album", "title": "Harbour Lights", "artist": "Nova Quartet", "zoneTitle": "Roots"},
    {"kind": "artist", "title": "Bossa Nova Trio"},
    {"kind": "song", "title": "Glasshouse", "artist": "The Paper Moons", "curatorNote": "Bright guitars."}
  ],
  "edges": [{"fromIndex": 0, "toIndex": 1, "label": "echoes"}]
})");

const QString curationPrompt = QStringLiteral("late night jazz from the harbour");

// A fixed stay, not a time limit: it adds two seconds to each full round.
constexpr int kBoardsHomeLookMs = 2000;

// The key goes between single quotes unescaped, so it must hold no quote or backslash.
// keyScript("z", true) sends Ctrl+Shift+Z; the closing "true" is the script's result in place of
// what dispatchEvent returns.
QString keyScript(const char *key, bool shift) {
    return QStringLiteral("window.dispatchEvent(new KeyboardEvent('keydown', {key: '%1', ctrlKey: true, "
                          "shiftKey: %2, bubbles: true})); true")
        .arg(QLatin1String(key), shift ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

// Keeps a reference, so the world must outlive the cycle. The ids of the two new boards stay null
// until newBoard fills them.
SoakCycle::SoakCycle(SoakWorld &world, QUuid anchorBoardID) : m_world(world), m_anchor(anchorBoardID) {}

// The first failing step ends the round, and the rest are not run. The palette must fill the board
// before the steps that need a card, and curateBoard must leave its own board showing so that
// switchTab has something to switch from.
bool SoakCycle::run() {
    return newBoard(&m_board, QStringLiteral("a new board")) && addFromPalette(0) && addFromPalette(1) &&
           addFromPalette(2) && researchInfluences() && playAndPausePreview() && undoAndRedo() &&
           curateBoard() && switchTab() && browseArtist() && boardsHome() && closeAndReopenTab() &&
           closeTabs();
}

// Returns a copy, which stays usable after the stored list changes.
std::optional<CanvasBoard> SoakCycle::storedBoard(const QUuid &boardID) const {
    for (const CanvasBoard &board : m_world.view().saving().boards())
        if (board.id == boardID)
            return board;
    return std::nullopt;
}

// Looks each board up just before deleting it, so one that is not stored is skipped and counts as
// deleted. The check follows without a wait: deleteBoard has to take the board off the list before
// it returns.
bool SoakCycle::deleteItsBoards() {
    for (const QUuid &id : {m_board, m_curated})
        if (const std::optional<CanvasBoard> board = storedBoard(id))
            m_world.view().saving().deleteBoard(*board);
    return expectDone(!storedBoard(m_board) && !storedBoard(m_curated),
                      QStringLiteral("the round's boards were not deleted"));
}

bool SoakCycle::newBoard(QUuid *boardID, const QString &step) {
    ContentView &view = m_world.view();
    // Without a selected board this is empty and differs from any board made, so the comparison
    // below also holds for the first one.
    const std::optional<QUuid> before = view.tabs().selectedBoardID();
    view.createBoard();
    const std::optional<QUuid> made = view.tabs().selectedBoardID();
    if (!expectDone(made && made != before, step + QStringLiteral(": no board was made")))
        return false;
    *boardID = *made;
    return m_world.waitUntilShowing(*made, step);
}

bool SoakCycle::addFromPalette(int row) {
    ContentView &view = m_world.view();
    const int before = m_world.pageItemCount();
    view.setShowCommandPalette(true);
    CommandPaletteView *palette = nullptr;
    const bool opened = waitUntil(
        [&] {
            // Hidden palettes may still be children of the view, so only a visible one is taken.
            for (CommandPaletteView *candidate : view.findChildren<CommandPaletteView *>())
                if (candidate->isVisible())
                    palette = candidate;
            return palette != nullptr;
        },
        10000);
    if (!expectDone(opened, QStringLiteral("the palette did not open")))
        return false;
    // Must listen before the text is set: a spy made later would miss a search that finishes
    // inside setText, and the wait would run out.
    QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
    palette->field()->setText(QStringLiteral("nova"));
    // A search answered from memory finishes before setText returns.
    const bool done = !finished.isEmpty() || finished.wait(20000);
    if (!expectDone(done, QStringLiteral("the palette's search did not finish")))
        return false;
    // Skips the board rows at the top of the list: with 2 of them, row 1 gives index 3, the second
    // item after the boards.
    const int target = palette->model().boardRowCount() + row;
    if (!expectDone(target < palette->model().rowCount(), QStringLiteral("the palette listed too few items")))
        return false;
    // Moves the selection by key presses as a user would. It relies on each press moving the index
    // on before keyClick returns; the check above keeps the target inside the list.
    while (palette->model().index() < target)
        QTest::keyClick(palette->field(), Qt::Key_Down);
    palette->chooseSelected();
    return expectDone(waitUntil([&] { return m_world.pageItemCount() > before; }, 20000),
                      QStringLiteral("the palette's item did not reach the board"));
}

// Takes the page's manifest as one JSON string and parses it here. A page that gives no usable
// answer yields an empty list, and a missing field an empty string.
QList<WebCanvasCard> SoakCycle::pageCards() const {
    const QVariant json =
        evaluate(m_world.page(), QStringLiteral("JSON.stringify(window.lirnBridge.getManifest())"));
    QList<WebCanvasCard> cards;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toString().toUtf8()).array()) {
        const QJsonObject item = value.toObject();
        WebCanvasCard card;
        card.shapeID = item.value(QStringLiteral("shapeId")).toString();
        card.musicKitID = item.value(QStringLiteral("musicKitId")).toString();
        card.kind = item.value(QStringLiteral("kind")).toString();
        card.title = item.value(QStringLiteral("title")).toString();
        card.subtitle = item.value(QStringLiteral("subtitle")).toString();
        cards.append(card);
    }
    return cards;
}

// Prefers the first card of the kind that has a musicKitID, and falls back to the first card of
// whatever kind. Asked for a song on a page holding one album, it returns the album; it is empty
// only when the page has no cards.
std::optional<WebCanvasCard> SoakCycle::cardOfKind(const QString &kind) const {
    const QList<WebCanvasCard> cards = pageCards();
    for (const WebCanvasCard &card : cards)
        if (card.kind == kind && !card.musicKitID.isEmpty())
            return card;
    return cards.isEmpty() ? std::nullopt : std::optional<WebCanvasCard>(cards.first());
}

// The caller must take requestsBefore before it starts the research.
bool SoakCycle::waitForResearch(qsizetype requestsBefore, const QString &step) {
    OmbrelResearchService &research = *m_world.app().research();
    const bool ended = waitUntil(
        [&] {
            // Both parts are needed: just after the start the job list may still be empty, which
            // alone would look like the end. With 4 requests before, the wait holds until a fifth
            // has come in and no job is left.
            return m_world.chat().server().requestCount() > requestsBefore && research.activeJobs().isEmpty();
        },
        60000);
    return expectDone(ended, step + QStringLiteral(": the research did not end")) &&
           expectDone(!research.lastError(), step + QStringLiteral(": the research failed: ") +
                                                 research.lastError().value_or(QString()));
}

bool SoakCycle::researchInfluences() {
    const std::optional<WebCanvasCard> card = cardOfKind(QStringLiteral("artist"));
    if (!expectDone(card.has_value(), QStringLiteral("no card to research")))
        return false;
    // Set before the action, since the request may go out as soon as the handler is called.
    m_world.chat().setReplyText(influenceReply);
    const qsizetype before = m_world.chat().server().requestCount();
    // Calls the bridge's handler directly, so the page's own controls are not exercised. Success
    // is judged by the research service alone, not by what the page shows.
    m_world.bridge().onRequestAIAction(ResearchAction::influences, {*card}, std::nullopt,
                                       CurateEntityMix::mixed);
    if (!waitForResearch(before, QStringLiteral("influences")))
        return false;
    evaluate(m_world.page(), QStringLiteral("window.lirnBridge.dismissResearch(); true"));
    return true;
}

bool SoakCycle::playAndPausePreview() {
    const std::optional<WebCanvasCard> card = cardOfKind(QStringLiteral("song"));
    if (!expectDone(card.has_value(), QStringLiteral("no card to preview")))
        return false;
    MusicService &music = *m_world.app().music();
    m_world.bridge().onPlayItem(*card);
    if (!expectDone(waitUntil([&] { return music.playback()->isPlaying(); }, 20000),
                    QStringLiteral("the preview did not play")))
        return false;
    // Sent only after playing was seen: this is a toggle, and on a player not yet playing it could
    // start it instead of pausing.
    m_world.bridge().onTogglePlayPause();
    return expectDone(waitUntil([&] { return !music.playback()->isPlaying(); }, 20000),
                      QStringLiteral("the preview did not pause"));
}

// Expects the newest undo step to be the last palette card, so the steps run in between must not
// add one of their own. With 3 cards the count has to go to 2 and back to 3.
bool SoakCycle::undoAndRedo() {
    const int before = m_world.pageItemCount();
    evaluate(m_world.page(), keyScript("z", false));
    if (!expectDone(waitUntil([&] { return m_world.pageItemCount() == before - 1; }, 10000),
                    QStringLiteral("undo did not take the last card away")))
        return false;
    evaluate(m_world.page(), keyScript("z", true));
    return expectDone(waitUntil([&] { return m_world.pageItemCount() == before; }, 10000),
                      QStringLiteral("redo did not bring the card back"));
}

bool SoakCycle::curateBoard() {
    // A fresh board comes first, so that an item count above 0 later on can only come from the
    // curation.
    if (!newBoard(&m_curated, QStringLiteral("the curated board")))
        return false;
    m_world.chat().setReplyText(curationReply);
    const qsizetype before = m_world.chat().server().requestCount();
    m_world.view().curateFromSearch(curationPrompt);
    if (!waitForResearch(before, QStringLiteral("curation")))
        return false;
    return expectDone(waitUntil([&] { return m_world.pageItemCount() > 0; }, 20000),
                      QStringLiteral("the curated board stayed empty"));
}

bool SoakCycle::switchTab() {
    // openBoard takes the board itself, not its id, so the new board must already be among the
    // stored ones.
    const std::optional<CanvasBoard> board = storedBoard(m_board);
    if (!expectDone(board.has_value(), QStringLiteral("the tab switch: the new board was not stored")))
        return false;
    m_world.view().openBoard(*board);
    return m_world.waitUntilShowing(m_board, QStringLiteral("the tab switch"));
}

bool SoakCycle::browseArtist() {
    ContentView &view = m_world.view();
    view.showBrowse();
    BrowseView *browse = view.findChild<BrowseView *>();
    // The null test comes first, so the wait never runs without a view.
    if (!expectDone(browse && waitUntil([&] { return browse->screenVisible() && !browse->loading(); }, 20000),
                    QStringLiteral("Browse did not show")))
        return false;
    browse->openArtist(QStringLiteral("Nova Quartet"), std::nullopt);
    // Asks only that the artist page exists, not that its content has loaded.
    return expectDone(waitUntil([&] { return browse->artistPage() != nullptr; }, 20000),
                      QStringLiteral("the artist page did not show"));
}

bool SoakCycle::boardsHome() {
    ContentView &view = m_world.view();
    // A toggle, so the boards home must not be showing yet; in the round, Browse is on screen at
    // this point.
    view.toggleHome();
    if (!expectDone(waitUntil([&] { return view.isBoardsHomeVisible(); }, 10000),
                    QStringLiteral("the boards home did not show")))
        return false;
    // A look over the boards, as a user takes before choosing one.
    pause(kBoardsHomeLookMs);
    return true;
}

// Tells only that no switch is running, so the callers check the list of open tabs themselves.
bool SoakCycle::waitForSwitches(const QString &step) {
    return expectDone(waitUntil([&] { return !m_world.view().tabs().isSwitchingBoards(); }, 60000, kPollMs),
                      step + QStringLiteral(": the tabs did not settle"));
}

bool SoakCycle::closeAndReopenTab() {
    ContentView &view = m_world.view();
    // A board missing from the list is not reported here; the wait below then fails in its place.
    for (const CanvasBoard &board : view.saving().boards())
        if (board.id == m_curated)
            view.openBoard(board);
    if (!m_world.waitUntilShowing(m_curated, QStringLiteral("back from the boards home")))
        return false;
    // Closes whichever tab is selected; the wait above has made sure that it is the curated
    // board's.
    view.closeSelectedTab();
    if (!waitForSwitches(QStringLiteral("closing a tab")) ||
        !expectDone(!view.tabs().openBoardIDs().contains(m_curated), QStringLiteral("the tab did not close")))
        return false;
    view.reopenClosedTab();
    // Waiting for the same id also proves that the tab brought back is the one just closed.
    return m_world.waitUntilShowing(m_curated, QStringLiteral("the reopened tab"));
}

bool SoakCycle::closeTabs() {
    ContentView &view = m_world.view();
    // The curated board goes first, as it is the one showing after the reopening. Each close
    // settles before the next begins, so two switches do not overlap.
    for (const QUuid &id : {m_curated, m_board}) {
        for (const CanvasBoard &board : view.saving().boards())
            if (board.id == id)
                view.tabs().close(board);
        if (!waitForSwitches(QStringLiteral("closing the new tabs")))
            return false;
    }
    // Ending on the anchor board leaves the window as the next round expects to find it, with both
    // new tabs gone. The boards themselves stay stored until deleteItsBoards.
    return expectDone(!view.tabs().openBoardIDs().contains(m_board) &&
                          !view.tabs().openBoardIDs().contains(m_curated),
                      QStringLiteral("the new tabs did not close")) &&
           m_world.waitUntilShowing(m_anchor, QStringLiteral("the first board after closing the tabs"));
}

} // namespace lirn::bench
