// The track rows and the album page of the browse screen, against the real music service
// signed in to the loopback Apple Music fake.
#include "AppearanceChange.h"
#include "BrowsePageFixtures.h"
#include "LayoutAudit.h"

#include "browse/BrowseCollection.h"
#include "browse/BrowseItems.h"
#include "core/Defaults.h"
#include "music/AlbumTrackStore.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"
#include "ui/home/BrowseAlbumPage.h"
#include "ui/home/BrowseBoardMenu.h"
#include "ui/home/BrowseTrackRowDelegate.h"
#include "ui/home/BrowseTrackRowList.h"
#include "ui/home/BrowseTrackRowModel.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Keeps the queue's order, so one comparison checks both which songs are queued and that there are
// no others.
QStringList queuedIDs(const applemusic::AppleMusicPlayer &player) {
    QStringList ids;
    for (const applemusic::PlayerQueueEntry &entry : player.entries())
        ids.append(entry.item.id);
    return ids;
}

BrowseRecord record(const QString &title, const QString &artist) {
    BrowseRecord made;
    made.title = title;
    made.artist = artist;
    // The id comes from the same key function the browse collection uses, so a record made here is
    // identified the way the collection would identify it.
    made.id = BrowseCollection::recordKey(title, artist);
    return made;
}

// Returns the text itself when a label shows exactly that, else an empty string, so a failed
// QCOMPARE prints what was looked for. isVisibleTo asks whether the label would show if the page
// did, which makes it work on pages that were never shown.
QString labelText(const QWidget &page, const QString &text) {
    for (const QLabel *label : page.findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(&page))
            return label->text();
    return {};
}

} // namespace

// Each test, and each row of its data, gets its own configuration directory, settings, signed-in
// service and theme from init(). The album store is the one thing shared by them all, so init()
// has to empty it.
class BrowseTrackRowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowMarks_data();
    void rowMarks();
    void clickingARowPlaysItsSongWithNoBoardOrigin();
    void hoveredRowOpensItsBoardMenu();
    void rowMenus_data();
    void rowMenus();
    void albumPageLoadsTheCatalogTracks();
    void albumPagePlayIsTheFirstActionByTab();
    void albumPageWithAKnownAlbum();
    void albumPageWithoutCatalogAlbum();
    void albumPageSongRows_data();
    void albumPageSongRows();
    void albumBoardMenu_data();
    void albumBoardMenu();
    void boardMenuSymbolsReadInBothAppearances_data();
    void boardMenuSymbolsReadInBothAppearances();
    void boardsRowOfRenamedBoards();

private:
    // Valid only between init() and cleanup(), which make and destroy the service.
    MusicService *music() const { return m_music->service.get(); }
    // A fresh copy for each call, with no boards. A test that needs boards adds them to its own
    // copy before it builds the page.
    BrowsePageServices services() {
        BrowsePageServices made;
        made.music = music();
        made.theme = m_theme.get();
        return made;
    }

    std::unique_ptr<TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<SignedInMusicService> m_music;
    // The four members stand in the order init() makes them, so their own destruction also runs
    // the right way round.
    std::unique_ptr<Theme> m_theme;
};

void BrowseTrackRowsTest::init() {
    // The album store is the process's one: what an earlier test stored would answer this one's
    // loads at once, before the page shows that tracks are on their way.
    AlbumTrackStore::shared().advanceEpoch();
    // Removes what earlier tests left on disk as well, so that an album's tracks have to be
    // fetched anew.
    QDir(AlbumTrackStore::shared().directory()).removeRecursively();
    // Comes before the settings, whose file path is built from this directory.
    m_xdg = std::make_unique<TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_music = std::make_unique<SignedInMusicService>();
    // The service is started with these settings, so they must exist by now and stay until it is
    // gone.
    m_music->start(*m_defaults, QStringLiteral("lirn.test.browsetracks"));
    m_theme = std::make_unique<Theme>(nullptr, nullptr);
}

// The reverse of init(): the service goes before the settings it was started with, and the
// settings before the directory that holds their file.
void BrowseTrackRowsTest::cleanup() {
    m_theme.reset();
    m_music.reset();
    m_defaults.reset();
    m_xdg.reset();
}

// The row on show is song 1001, "Harbour Lights" on the album of that name, and the data varies
// what the player has loaded. The row is current if the id matches, or else if title, artist and
// album all match whatever their case. Its spoken action is Pause only when it is both current and
// playing.
void BrowseTrackRowsTest::rowMarks_data() {
    QTest::addColumn<QString>("currentID");
    QTest::addColumn<QString>("currentTitle");
    QTest::addColumn<QString>("currentAlbum");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("accessibleText");
    QTest::addColumn<QString>("accessibleValue");

    QTest::newRow("another song is loaded") << "1002"
                                            << "Night Song"
                                            << "Harbour Lights" << true << false << "Play Harbour Lights"
                                            << "";
    QTest::newRow("the song is loaded and plays")
        << "1001"
        << "Harbour Lights"
        << "Harbour Lights" << true << true << "Pause Harbour Lights"
        << "Now playing";
    QTest::newRow("the song is loaded and paused")
        << "1001"
        << "Harbour Lights"
        << "Harbour Lights" << false << true << "Play Harbour Lights"
        << "Paused";
    QTest::newRow("matched by title and artist in another case")
        << "9999"
        << "HARBOUR lights"
        << "harbour LIGHTS" << true << true << "Pause Harbour Lights"
        << "Now playing";
    // Neither the id nor the album fits, so the title alone must not mark the row.
    QTest::newRow("same title on another album") << "9999"
                                                 << "Harbour Lights"
                                                 << "Live" << true << false << "Play Harbour Lights"
                                                 << "";
}

void BrowseTrackRowsTest::rowMarks() {
    QFETCH(QString, currentID);
    QFETCH(QString, currentTitle);
    QFETCH(QString, currentAlbum);
    QFETCH(bool, playing);
    // The model is filled before the player's state is set, so its roles have to answer from the
    // present state and not from what held when the tracks came in.
    BrowseTrackRowModel model(music(), QStringLiteral("Harbour Lights"));
    model.setTracks({track(QStringLiteral("1001"), 1, QStringLiteral("Harbour Lights"))});
    music()->playback()->setCurrentMusicKitID(currentID);
    music()->playback()->setCurrentTitle(currentTitle);
    // The artist is the same for each row of the data, which leaves the id, title and album to
    // decide.
    music()->playback()->setCurrentSubtitle(QStringLiteral("Nova Quartet"));
    music()->playback()->setCurrentAlbumTitle(currentAlbum);
    music()->playback()->setIsPlaying(playing);
    const QModelIndex row = model.index(0);
    QTEST(row.data(BrowseTrackRowModel::currentRole).toBool(), "current");
    QTEST(row.data(Qt::AccessibleTextRole).toString(), "accessibleText");
    QTEST(row.data(Qt::AccessibleDescriptionRole).toString(), "accessibleValue");
}

void BrowseTrackRowsTest::clickingARowPlaysItsSongWithNoBoardOrigin() {
    // Pretends that the last song was started from a card on a board. Playing from a track row has
    // to clear all three values, or the new song would seem to come from that card.
    music()->playback()->setSourceBoardID(QUuid::createUuid());
    music()->playback()->setSourceBoardName(QStringLiteral("Board"));
    music()->playback()->setSourceShapeID(QStringLiteral("shape"));
    BrowseTrackRowList list(music(), QStringLiteral("Harbour Lights"), m_theme.get());
    list.setTracks({track(QStringLiteral("1002"), 2, QStringLiteral("Night Song")),
                    track(QStringLiteral("1001"), 1, QStringLiteral("Harbour Lights"))});
    // Tall enough for both rows, so the second one is in view and its rectangle can be clicked.
    list.resize(500, list.sizeHint().height());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 0)).center());
    // Playing goes through the service and takes a while, so the queue is polled. It must hold the
    // clicked song alone and not the rest of the list.
    QVERIFY(waitUntil([this] { return queuedIDs(*m_music->player) == QStringList{QStringLiteral("1001")}; }));
    QCOMPARE(music()->playback()->sourceBoardID(), std::nullopt);
    QCOMPARE(music()->playback()->sourceBoardName(), std::nullopt);
    QCOMPARE(music()->playback()->sourceShapeID(), std::nullopt);
}

void BrowseTrackRowsTest::hoveredRowOpensItsBoardMenu() {
    BrowseTrackRowList list(music(), QStringLiteral("Harbour Lights"), m_theme.get());
    QStringList asked;
    // The list leaves the entries to this hook. The recorded id shows which track it was asked
    // for.
    list.boardMenu = [&asked](QMenu &menu, const TrackPreviewItem &track) {
        asked.append(track.id);
        menu.addAction(QStringLiteral("Board entry"));
    };
    list.setTracks({track(QStringLiteral("1001"), 1, QStringLiteral("Harbour Lights"))});
    list.resize(500, list.sizeHint().height());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect row = list.visualRect(list.model()->index(0, 0));
    // The pointer is brought over the row, and the hover waited for, before the click on the
    // menu's face.
    QTest::mouseMove(list.viewport(), row.center());
    QVERIFY(waitUntil([&list] { return list.hoveredRow() == 0; }));
    // The face's place depends on the width of the duration text, so it is worked out from the
    // same track the row draws.
    const QPoint face =
        BrowseTrackRowDelegate::menuRect(
            row, BrowseTrackRowDelegate::durationWidth(list.rowModel()->tracks().first().durationText()))
            .center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, face);
    // Checked with no wait: the entries are asked for during the click itself. The click also has
    // to return while the menu is open, or the test would never get this far.
    QCOMPARE(asked, QStringList{QStringLiteral("1001")});
    QMenu *shown = nullptr;
    // The list does not hand out its menu, so it is looked for among the application's top-level
    // widgets until one is visible.
    QVERIFY(waitUntil([&shown] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                shown = menu;
        return shown != nullptr;
    }));
    QCOMPARE(menuTexts(*shown), QStringList{QStringLiteral("Board entry")});
    shown->close();
    // The menu face is not a play: nothing was queued.
    QVERIFY(m_music->player->entries().isEmpty());
}

// An empty text stands for a separator, and board names are listed with two leading spaces.
// "chosen" is the action to trigger, named without those spaces. An empty "expectedBoard" means
// that a new board is wanted.
void BrowseTrackRowsTest::rowMenus_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("withBoards");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expectedBoard");
    QTest::addColumn<bool>("expectedResearch");

    const QString fresh = QStringLiteral("New Board with Track");
    const QString research = QStringLiteral("Research Influences on New Board");
    QTest::newRow("no boards: no Add to Board")
        << false << false << QStringList{QStringLiteral("Play Track"), QString(), fresh, research} << fresh
        << "" << false;
    QTest::newRow("playing row, boards most recent first") << true << true
                                                           << QStringList{QStringLiteral("Pause Track"),
                                                                          QString(),
                                                                          fresh,
                                                                          research,
                                                                          QStringLiteral("Add to Board"),
                                                                          QStringLiteral("  Recent"),
                                                                          QStringLiteral("  Older")}
                                                           << research << "" << true;
    QTest::newRow("a board of Add to Board") << false << true
                                             << QStringList{QStringLiteral("Play Track"),
                                                            QString(),
                                                            fresh,
                                                            research,
                                                            QStringLiteral("Add to Board"),
                                                            QStringLiteral("  Recent"),
                                                            QStringLiteral("  Older")}
                                             << "Older"
                                             << "Older" << false;
}

void BrowseTrackRowsTest::rowMenus() {
    QFETCH(bool, playing);
    QFETCH(bool, withBoards);
    QFETCH(QString, chosen);
    QFETCH(QString, expectedBoard);
    // The loaded song has to be the row's own, id 1001, for the menu to offer Pause.
    if (playing) {
        music()->playback()->setCurrentMusicKitID(QStringLiteral("1001"));
        music()->playback()->setIsPlaying(true);
    }
    BrowsePageServices with = services();
    // Given in the opposite order to the one the menu should show, so the menu has to sort them
    // itself.
    if (withBoards)
        with.boards = {board(QStringLiteral("Older"), 60), board(QStringLiteral("Recent"), 1)};
    BrowsePageHooks hooks;
    BoardCalls calls;
    // Has to come before the page is made, since the page is handed the hooks when it is
    // constructed.
    calls.attach(hooks);
    BrowseRecord album = record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    album.cover = QStringLiteral("https://art.example.org/cover.jpg");
    // The last argument leaves the track without an artist, which the checks on the song at the
    // end depend on.
    album.boardTracks = {track(QStringLiteral("1001"), 1, QStringLiteral("Harbour Lights"), QString())};
    // The page is never shown. Its list already has the record's board track as row 0, with no
    // need to wait for the catalog.
    BrowseAlbumPage page(album, {}, with, hooks);
    BrowseTrackRowList *list = page.trackList();
    std::unique_ptr<QMenu> menu(list->makeContextMenu(0, nullptr));
    QTEST(menuTexts(*menu), "texts");
    QAction *action = menuAction(*menu, chosen);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(calls.calls.size(), 1);
    const BoardCalls::Call &call = calls.calls.first();
    // No board in the call means a new one. It turns into a null string here, which compares equal
    // to the empty text in the data.
    QCOMPARE(call.board ? call.board->name : QString(), expectedBoard);
    QTEST(call.research, "expectedResearch");
    // The track's song: no artist of its own falls back to the record's, the cover to the record's.
    QCOMPARE(call.item, BrowseItems::trackItem(album.boardTracks.first(), album));
    // The comparison above would pass if the page and trackItem were wrong in the same way, so the
    // fields that were filled in are also checked against plain values.
    QCOMPARE(call.item.subtitle, QStringLiteral("Nova Quartet"));
    QCOMPARE(call.item.artworkURLString, album.cover);
    QCOMPARE(call.item.accentHex, QStringLiteral("#64748B"));
}

void BrowseTrackRowsTest::albumPageLoadsTheCatalogTracks() {
    BrowseRecord album = record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    // Song titles known from boards. They must no longer be listed apart once the catalog's tracks
    // are in.
    album.songs = {QStringLiteral("Harbour Lights"), QStringLiteral("A Song Only Boards Know")};
    BrowsePageHooks hooks;
    std::optional<BrowseRecord> found;
    // The record has no catalog album yet, so the page has to find one. This hook is how it passes
    // the result on.
    hooks.onAlbumItemFound = [&found](const BrowseRecord &withAlbum) { found = withAlbum; };
    BrowseAlbumPage page(album, {}, services(), hooks);
    page.show();
    // Checked before the event loop turns, while no answer can have arrived.
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("lookingUp")));
    QVERIFY(waitUntil([&page] { return !page.tracks().isEmpty(); }));
    QVERIFY(found && found->album);
    QCOMPARE(found->album->id, QStringLiteral("2001"));
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("play")));
    QVERIFY(!page.failed());
    QVERIFY(!page.tracksUnavailable());
    QCOMPARE(labelText(page, QStringLiteral("Tracks")), QStringLiteral("Tracks"));
    // The label is compared with the number of tracks that came, so the test does not depend on
    // how many the fake service has for this album.
    const QString count = QStringLiteral("%1 tracks").arg(page.tracks().size());
    QCOMPARE(labelText(page, count), count);
    // The catalog's tracks take the place of both titles in the record.
    QCOMPARE(page.plainSongs(), QStringList());
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("delayedTrackProgress")));
}

void BrowseTrackRowsTest::albumPagePlayIsTheFirstActionByTab() {
    BrowseAlbumPage page(record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet")), {},
                         services(), {});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Play comes once the album is found, after the rest of the page was made.
    QVERIFY(waitUntil([&page] { return !page.tracks().isEmpty(); }));
    auto *play = page.findChild<QPushButton *>(QStringLiteral("play"));
    auto *explore = page.findChild<QWidget *>(QStringLiteral("exploreOnBoard"));
    QVERIFY(play && explore);
    // The keyboard meets the actions in the order they are shown: Play, then Explore on Board.
    play->setFocus(Qt::TabFocusReason);
    // A widget only has focus once its window is active, which may take a few turns of the event
    // loop.
    QVERIFY(waitUntil([&] { return play->hasFocus(); }));
    QTest::keyClick(play, Qt::Key_Tab);
    // Qt's own tab order follows the order in which widgets are made. Play is made last, so the
    // page has to put it in front itself.
    QCOMPARE(QApplication::focusWidget(), explore);
}

void BrowseTrackRowsTest::albumPageWithAKnownAlbum() {
    BrowseRecord album = record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    MusicItemSummary item;
    item.id = QStringLiteral("2001");
    item.kind = CanvasNodeKind::album;
    item.title = album.title;
    item.subtitle = album.artist;
    item.releaseYear = 1971;
    // With its catalog album already in the record, the page has nothing to look up and can offer
    // Play from the start.
    album.album = item;
    BrowseAlbumPage page(album, {}, services(), {});
    page.show();
    // Play at once; the tracks are still on their way.
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("play")));
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("lookingUp")));
    // findChild also finds hidden widgets, so this says that the progress exists while tracks are
    // loading, not that it can be seen yet.
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("delayedTrackProgress")));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("year"))->text(), QStringLiteral("·  1971"));
    QVERIFY(waitUntil([&page] { return !page.tracks().isEmpty(); }));
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("delayedTrackProgress")));
    // Playing the album plays it from no board card.
    music()->playback()->setSourceShapeID(QStringLiteral("shape"));
    // waitFor turns the event loop until the coroutine is done, so the player's state can be read
    // on the next line.
    QCoro::waitFor(page.playAlbum());
    QCOMPARE(music()->playback()->sourceShapeID(), std::nullopt);
    QVERIFY(!m_music->player->entries().isEmpty());
}

void BrowseTrackRowsTest::albumPageWithoutCatalogAlbum() {
    // The fake catalog has no such album, so the lookup ends without a match.
    BrowseRecord album = record(QStringLiteral("Zzyzx Unheard"), QStringLiteral("Nobody At All"));
    album.songs = {QStringLiteral("Only On A Board")};
    BrowseAlbumPage page(album, {}, services(), {});
    page.show();
    QVERIFY(waitUntil([&page] { return page.failed(); }));
    QCOMPARE(labelText(page, QStringLiteral("Album unavailable in Apple Music.")),
             QStringLiteral("Album unavailable in Apple Music."));
    QCOMPARE(labelText(page, QStringLiteral("Could not load tracks.")),
             QStringLiteral("Could not load tracks."));
    QCOMPARE(labelText(page, QStringLiteral("Songs on your boards")), QStringLiteral("Songs on your boards"));
    // With no tracks from the catalog, the titles known from boards stay as the only songs to
    // list.
    QCOMPARE(page.plainSongs(), QStringList{QStringLiteral("Only On A Board")});
    // Playing it says why nothing plays.
    QCoro::waitFor(page.playAlbum());
    QCOMPARE(music()->lastError(),
             std::optional<QString>(QStringLiteral("No exact album match in Apple Music.")));
    // Try Again looks it up anew: the failure goes while it does.
    page.findChild<QPushButton *>(QStringLiteral("tryAgain"))->click();
    // The click is handled at once, so the page must have left its failed state and begun looking
    // before the event loop turns. The last wait then shows that the second lookup also comes to
    // an end.
    QVERIFY(!page.failed());
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("lookingUp")));
    QVERIFY(waitUntil([&page] { return page.failed(); }));
}

// A song title is left out of the plain rows only if a board track has exactly the same title.
// "Blue" hides "Blue", while "blue" stays as a row of its own.
void BrowseTrackRowsTest::albumPageSongRows_data() {
    QTest::addColumn<QStringList>("boardTrackTitles");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("plain");

    QTest::newRow("a song with a board track is listed once")
        << QStringList{QStringLiteral("Blue")} << QStringList{QStringLiteral("Blue"), QStringLiteral("Green")}
        << QStringList{QStringLiteral("Green")};
    QTest::newRow("a difference in case lists it twice")
        << QStringList{QStringLiteral("Blue")} << QStringList{QStringLiteral("blue")}
        << QStringList{QStringLiteral("blue")};
    QTest::newRow("no board tracks") << QStringList() << QStringList{QStringLiteral("Red")}
                                     << QStringList{QStringLiteral("Red")};
}

void BrowseTrackRowsTest::albumPageSongRows() {
    QFETCH(QStringList, boardTrackTitles);
    QFETCH(QStringList, songs);
    BrowseRecord album = record(QStringLiteral("Zzyzx Unheard"), QStringLiteral("Nobody At All"));
    album.songs = songs;
    int n = 0;
    for (const QString &title : boardTrackTitles)
        album.boardTracks.append(track(QStringLiteral("77%1").arg(++n), n, title));
    // Read straight after it is made, without turning the event loop, so the rows come from the
    // record alone and not from a lookup.
    BrowseAlbumPage page(album, {}, services(), {});
    QTEST(page.plainSongs(), "plain");
    // The board tracks come first in their own right, in the order the record holds them.
    QCOMPARE(page.rows(), album.boardTracks);
}

void BrowseTrackRowsTest::albumBoardMenu_data() {
    QTest::addColumn<bool>("known");
    QTest::newRow("an album the catalog has") << true;
    QTest::newRow("an album the catalog lacks is made from the record") << false;
}

// Covers both sources of the item put on a board: the catalog's album where there is one, else an
// item made from the record's title, artist and cover.
void BrowseTrackRowsTest::albumBoardMenu() {
    QFETCH(bool, known);
    BrowseRecord album = known ? record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"))
                               : record(QStringLiteral("Zzyzx Unheard"), QStringLiteral("Nobody At All"));
    album.cover = QStringLiteral("https://art.example.org/cover.jpg");
    BrowsePageHooks hooks;
    BoardCalls calls;
    calls.attach(hooks);
    BrowseAlbumPage page(album, {}, services(), hooks);
    std::unique_ptr<QMenu> menu(page.makeAlbumBoardMenu(nullptr));
    // There are no boards in these services, so the menu has no Add to Board part.
    QCOMPARE(menuTexts(*menu), (QStringList{QStringLiteral("New Board with Album"),
                                            QStringLiteral("Research Influences on New Board")}));
    menuAction(*menu, QStringLiteral("Research Influences on New Board"))->trigger();
    // The album may first have to be looked up, so unlike a track row's menu the call does not
    // come during the trigger.
    QVERIFY(waitUntil([&calls] { return !calls.calls.isEmpty(); }));
    const BoardCalls::Call call = calls.calls.first();
    // Research Influences starts a new board, so the call names none and carries the research
    // flag.
    QVERIFY(!call.board);
    QVERIFY(call.research);
    if (known) {
        QCOMPARE(call.item.id, QStringLiteral("2001"));
    } else {
        // The whole item is compared with the fallback first, then its kind and album title on
        // their own, so an error inside the fallback would show too.
        QCOMPARE(call.item, BrowseBoardMenu::recordFallback(album));
        QCOMPARE(call.item.kind, CanvasNodeKind::album);
        QCOMPARE(call.item.albumTitle, std::optional<QString>(album.title));
    }
}

void BrowseTrackRowsTest::boardMenuSymbolsReadInBothAppearances_data() {
    test::addAppearances();
}

// The menu takes the window's appearance when it opens; its symbols are drawn in that
// appearance's text colour, not in the colour of a menu not yet shown (dark on a dark menu).
void BrowseTrackRowsTest::boardMenuSymbolsReadInBothAppearances() {
    QFETCH(QString, appearance);
    test::ChosenAppearance chosen(appearance);
    QWidget window;
    chosen.theme.applyTo(&window);
    // These services carry the test's own theme and not the chosen one. The chosen appearance
    // reaches the menu through the window it is made for.
    BrowsePageServices with = services();
    with.boards = {board(QStringLiteral("Alpha"), 5)};
    BrowseAlbumPage page(record(QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet")), {}, with,
                         {});
    // The menu is a child of the window but is also owned here. It is declared later, so it is
    // deleted first and takes itself off the window's list of children.
    std::unique_ptr<QMenu> menu(page.makeAlbumBoardMenu(&window));
    const QColor text = chosen.theme.color(PaletteColor::textPrimary);
    int symbols = 0;
    for (QAction *action : menu->actions()) {
        // Entries without a symbol, such as separators, have nothing to compare.
        if (action->icon().isNull())
            continue;
        ++symbols;
        const QPixmap drawn = action->icon().pixmap(QSize(16, 16));
        QVERIFY2(test::LayoutAudit::drawnIn(drawn, text),
                 qPrintable(QStringLiteral("\"%1\" is drawn in %2, not %3")
                                .arg(action->text(), test::LayoutAudit::inkOf(drawn).name(), text.name())));
    }
    // Makes sure the loop looked at something: with no icons at all it would pass without a single
    // check. The number holds for a menu with exactly one board.
    QCOMPARE(symbols, 3);
}

void BrowseTrackRowsTest::boardsRowOfRenamedBoards() {
    BrowseRecord album = record(QStringLiteral("Zzyzx Unheard"), QStringLiteral("Nobody At All"));
    // The record keeps boards by name, so a board renamed since then can no longer be found by it.
    album.boards = {QStringLiteral("Zeta"), QStringLiteral("Alpha")};
    BrowsePageServices with = services();
    with.boards = {board(QStringLiteral("Renamed"), 5)};
    BrowseAlbumPage gone(album, {}, with, {});
    // Neither name belongs to a board now, so they appear as plain text, sorted by name although
    // the record has Zeta first.
    QCOMPARE(labelText(gone, QStringLiteral("Alpha · Zeta")), QStringLiteral("Alpha · Zeta"));

    // Now both names are found. The board that comes first here should be shown last, since the
    // more recent Zeta (5 against 50) leads. That is also the reverse of the order by name, so the
    // two rules cannot be confused.
    with.boards = {board(QStringLiteral("Alpha"), 50), board(QStringLiteral("Zeta"), 5)};
    BrowsePageHooks hooks;
    QStringList opened;
    hooks.onOpenBoard = [&opened](const CanvasBoard &chosen) { opened.append(chosen.name); };
    BrowseAlbumPage page(album, {}, with, hooks);
    QList<QString> order;
    for (const CanvasBoard &shown : page.boardsShown())
        order.append(shown.name);
    QCOMPARE(order, (QList<QString>{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    QWidget *row = page.findChild<QWidget *>(QStringLiteral("boardsRow"));
    QVERIFY(row);
    const QList<QPushButton *> chips = row->findChildren<QPushButton *>();
    QCOMPARE(chips.size(), 2);
    // The first button has to open the first board of the order just checked, so the row of
    // buttons and boardsShown() must agree.
    chips.first()->click();
    QCOMPARE(opened, QStringList{QStringLiteral("Zeta")});
}

// Each test needs widgets and an event loop, which this main function sets up before it runs them.
QTEST_MAIN(BrowseTrackRowsTest)
#include "tst_browsetrackrows.moc"
