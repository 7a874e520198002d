/*
 * Opens the browse screen on real store files and drives it with clicks, key presses and tooltip
 * events, then reads the outcome back from its navigation state, labels, grids and menus. Screen
 * is the shared harness: boards and evidence go in first, then open() hands them to a BrowseView
 * and waits until the collection built on another thread has been applied. Anything added to
 * Screen after that reaches the view only through another setBoards call. Tests on board menus
 * capture the view's callbacks, while boardMenusReachTheWindow runs the same entries through a
 * whole window. Each test makes its own fixture, so tests don't depend on one another's boards or
 * settings.
 */
#include "../browse/BrowseFixtures.h"
#include "WindowFixture.h"
#include "store/InfluenceEvidence.h"
#include "ui/home/BrowseArtistModel.h"
#include "ui/home/BrowseArtistPage.h"
#include "ui/home/BrowseArtistRowDelegate.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseSidebar.h"
#include "ui/home/BrowseTileView.h"
#include "ui/home/BrowseView.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QToolTip>

#include <memory>

using namespace lirn;
using namespace lirn::test;

namespace {

/// The browse screen on its own, on the window fixture's real store files and its real music
/// service (not signed in, so no catalog lookup leaves the machine), with boards of a few cards
/// and cited evidence.
struct Screen {
    // Declared first so that it is destroyed last: members go in reverse order, and both the theme
    // and the view hold plain pointers into this fixture's defaults, store and music service.
    WindowFixture w;
    // Follows "lirn.appearance" in the fixture's defaults (unset: the system's, as without any).
    Theme theme{w.defaults.get(), nullptr};
    // The list open() passes to the view, in the order the boards were added. Tests may change it
    // afterwards, but must call setBoards themselves for the view to see the change.
    QList<CanvasBoard> boards;
    // Null until open() has run. The helpers below that read the screen or click in it dereference
    // it unchecked, so open() has to come first.
    std::unique_ptr<BrowseView> view;

    CanvasBoard addBoard(const QString &name, const QJsonArray &nodes) {
        CanvasBoard board(name, QString(), QStringLiteral("square.grid.2x2"));
        // The local variable hides the fixture function of the same name, hence the qualified
        // call. Only the document is taken from the fixture's result; the stored board keeps the
        // identity of the CanvasBoard built here.
        board.tldrawSnapshotJSON = test::board(name, nodes).documentJSON;
        w.storage->workspace().insert(board);
        [[maybe_unused]] const bool saved = w.storage->workspace().save().ok();
        boards.append(board);
        return board;
    }

    // Counts the rows added so far and doubles as their age in seconds: the first is dated
    // 12:00:00, the second 11:59:59, the third 11:59:58.
    int evidenceRows = 0;

    void addEvidence(const QString &subject, const QString &influence,
                     const std::optional<QString> &work = {}) {
        InfluenceEvidenceInit init;
        init.subjectArtist = subject;
        init.influencedArtist = influence;
        init.artistWork = work;
        // Hashing the two names together gives the same pair the same address each time and,
        // barring a hash clash, different pairs different ones.
        init.sourceURL =
            QStringLiteral("https://press.example/") + QString::number(qHash(subject + influence));
        init.sourceTitle = QStringLiteral("Review");
        // Evidence is read newest first: rows added first are the newest, none at one instant.
        init.discoveredAt = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).addSecs(-evidenceRows++);
        w.storage->knowledge().insert(InfluenceEvidence(init));
        [[maybe_unused]] const bool saved = w.storage->knowledge().save().ok();
    }

    /// The usual fixture: two boards with albums and songs, evidence naming shared influences.
    void fill() {
        // Roads is a song card, yet its albumTitle makes Dummy by Portishead one of the albums the
        // tests look for. Tricky is only an artist card, so it adds a row to the sidebar but no
        // album.
        addBoard(QStringLiteral("Night drives"),
                 QJsonArray{musicCard(QStringLiteral("album"), QStringLiteral("Blue Lines"),
                                      QStringLiteral("Massive Attack")),
                            musicCard(QStringLiteral("song"), QStringLiteral("Roads"),
                                      QStringLiteral("Portishead"),
                                      QJsonObject{{QStringLiteral("albumTitle"), QStringLiteral("Dummy")}}),
                            musicCard(QStringLiteral("artist"), QStringLiteral("Tricky"), QString())});
        // Kept as the last board on purpose: rebuildSwapsInOnTheMainThread drops it with
        // removeLast(), and it is the one board that holds Miles Davis. Burial has neither an
        // album nor evidence, which gives the Escape test an artist page with nothing to list.
        addBoard(QStringLiteral("Jazz roots"),
                 QJsonArray{musicCard(QStringLiteral("album"), QStringLiteral("Kind of Blue"),
                                      QStringLiteral("Miles Davis")),
                            musicCard(QStringLiteral("artist"), QStringLiteral("Burial"), QString())});
        addEvidence(QStringLiteral("Massive Attack"), QStringLiteral("Isaac Hayes"));
        addEvidence(QStringLiteral("Portishead"), QStringLiteral("Isaac Hayes"));
        addEvidence(QStringLiteral("Tricky"), QStringLiteral("Public Enemy"));
    }

    /// The screen shown with its first collection applied.
    BrowseView &open() {
        // The view is given plain pointers to the store, the music service and the theme, all of
        // which are members of Screen and so outlive it.
        view = std::make_unique<BrowseView>(&w.storage->knowledge(), w.music.get(), &theme);
        view->resize(1200, 800);
        view->setBoards(boards);
        view->show();
        // The spy must exist before the screen is made visible, or a build applied during that
        // call would go uncounted.
        QSignalSpy applied(view.get(), &BrowseView::collectionApplied);
        view->setScreenVisible(true);
        // wait() looks for a further signal, so calling it after the build has been applied would
        // sit out the full 20 seconds. On a timeout the view is returned all the same, and it is
        // left to the calling test's own checks to notice.
        if (applied.isEmpty()) [[maybe_unused]]
            const bool arrived = applied.wait(20000);
        return *view;
    }

    // Titles come grid by grid and in record order within a grid, so a comparison with this list
    // checks the sort order as well as the contents.
    QStringList gridTitles() const {
        QStringList titles;
        const QList<BrowseTileView *> tiles = view->tileViews();
        for (BrowseTileView *grid : tiles)
            for (const BrowseRecord &record : grid->records())
                titles.append(record.title);
        return titles;
    }

    /// The name in the open artist page's header (empty: no artist page shows).
    QString artistTitle() const {
        // The page may not exist yet, or may exist but be hidden behind another, so both are
        // tested before its label is read.
        BrowseArtistPage *page = view->artistPage();
        return page && page->isVisible() ? page->findChild<QLabel *>(QStringLiteral("artistName"))->text()
                                         : QString();
    }

    // Unlike artistTitle(), this does not ask whether the page is visible. Pair it with a check on
    // artistTitle() when it matters that the page is the one on show.
    QStringList artistPageTitles() const {
        QStringList titles;
        if (BrowseArtistPage *page = view->artistPage())
            for (BrowseTileView *grid : page->grids())
                for (const BrowseRecord &record : grid->records())
                    titles.append(record.title);
        return titles;
    }

    // Finds the row by normalised name and clicks the middle of its rectangle, in viewport
    // coordinates. The row has to be scrolled into view already. A failed QVERIFY returns from
    // this helper only and the calling test runs on, which is why callers go on to check the
    // artist title.
    void clickArtistRow(const QString &name) {
        QListView *list = view->sidebar()->artistList();
        const int row = view->sidebar()->artistModel()->rowOf(normaliseName(name));
        QVERIFY(row >= 0);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    /// Lets posted layouts run (no time passes in the test's terms).
    static void settle() {
        // The second pass picks up events that handling the first batch may have left behind, such
        // as a layout request that follows a resize.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Sent straight to the search field whichever page is open, so the result does not depend on
    // where the focus is.
    void escape() { QTest::keyClick(view->sidebar()->searchField(), Qt::Key_Escape); }
};

/// One captured call of the window's board callbacks.
struct BoardCall {
    // What the menu handed over: either the catalog's item or the one the screen makes up from its
    // own record.
    MusicItemSummary item;
    // Empty when the call asked for a new board, set when it named an existing one. Both callbacks
    // can then be logged in one list.
    std::optional<CanvasBoard> board;
    bool research = false;
};

// Searches depth first for an exact text. An action is compared before its submenu is entered, so
// a board name such as "Jazz roots" is found inside "Add to Board" without the caller naming that
// submenu. Returns null when nothing matches.
QAction *actionNamed(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = actionNamed(action->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data supplies
// the rows for the slot it is named after, which then runs once per row.
class BrowseViewTest : public QObject {
    Q_OBJECT

private slots:
    void inputsMatch_data();
    void inputsMatch();
    void rebuildSwapsInOnTheMainThread();
    void artistPagesByNameAndBackHistory();
    void escapeClearsTheSearchThenGoesHome();
    void ctrlBracketGoesBackFromEveryPage();
    void searchFilter_data();
    void searchFilter();
    void boardMenus_data();
    void boardMenus();
    void boardMenuEntries();
    void tilePlaySaysWhyWithoutAnAlbum();
    void aNameCutShortIsReadWholeFromItsTip();
    void aNameUnderTheScrollBarIsReadWholeFromItsTip();
    void boardMenusReachTheWindow_data();
    void boardMenusReachTheWindow();
    void appearanceSwitchRestylesThePage();
    void anArtistWithoutAPortraitShowsItsInitial_data();
    void anArtistWithoutAPortraitShowsItsInitial();
    void appearanceSwitchRestylesAnOpenSheet();

private:
    // No canvas page: the window works without loading one.
    QTemporaryDir m_noPage;
};

// laterMs is the new date minus the completed one. The two rows at 299,900 and 300,000 ms pin the
// limit as exclusive: five minutes exactly is already too old. The negative row is one hour back.
void BrowseViewTest::inputsMatch_data() {
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<bool>("swapBoards");
    QTest::addColumn<bool>("swapEvidence");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the same inputs 299.9 s later match") << qint64(299'900) << false << false << true;
    QTest::newRow("300 s later they do not") << qint64(300'000) << false << false << false;
    QTest::newRow("an earlier date matches whatever the gap") << qint64(-3'600'000) << false << false << true;
    QTest::newRow("boards in another order do not match") << qint64(0) << true << false << false;
    QTest::newRow("evidence in another order does not match") << qint64(0) << false << true << false;
}

void BrowseViewTest::inputsMatch() {
    QFETCH(qint64, laterMs);
    QFETCH(bool, swapBoards);
    QFETCH(bool, swapEvidence);
    QFETCH(bool, matches);
    BrowseInputs completed;
    completed.revision = 3;
    completed.authorized = true;
    // The two boards differ in name, and the two evidence rows in subject, so that swapping a pair
    // really changes the list. With equal entries the order rows would prove nothing.
    completed.snapshots = {board(QStringLiteral("A"), {}), board(QStringLiteral("B"), {})};
    completed.sources = {evidence(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("admiration")),
                         evidence(QStringLiteral("Z"), QStringLiteral("Y"), QStringLiteral("admiration"))};
    completed.date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // Starts as a full copy, so the revision and the authorisation stay equal and only what the
    // data row changes can decide the result.
    BrowseInputs next = completed;
    next.date = completed.date.addMSecs(laterMs);
    if (swapBoards)
        next.snapshots.swapItemsAt(0, 1);
    if (swapEvidence)
        next.sources.swapItemsAt(0, 1);
    // The direction counts: the newer inputs are asked about the completed ones. Asked the other
    // way round, the 300 s row would become a gap of -300 s, which matches whatever its size.
    QCOMPARE(next.matches(completed), matches);
}

void BrowseViewTest::rebuildSwapsInOnTheMainThread() {
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    QVERIFY(!view.loading());
    // The build thread has to be set before it is compared: a null pointer would differ from the
    // current thread too, and pass the next check without any build having run.
    QVERIFY(view.lastBuildThread());
    QVERIFY(view.lastBuildThread() != QThread::currentThread());
    QVERIFY(view.library().records.contains(
        BrowseCollection::recordKey(QStringLiteral("Blue Lines"), QStringLiteral("Massive Attack"))));
    QVERIFY(view.completedInputs().has_value());
    // Kept for later because the count runs on across builds. It is 2 after the first build and
    // must be 3 after the second, as Night drives is unchanged and need not be read again.
    const int documentsRead = view.boardCards().documentsRead();
    QCOMPARE(documentsRead, s.boards.size());

    // An artist page open for an artist whose board goes away stays open through the rebuild.
    s.clickArtistRow(QStringLiteral("Miles Davis"));
    Screen::settle();
    QCOMPARE(s.artistTitle(), QStringLiteral("Miles Davis"));
    // The artist page lists the artist's albums on the boards; the screen's own title gives way.
    QCOMPARE(s.artistPageTitles(), QStringList{QStringLiteral("Kind of Blue")});
    QVERIFY(view.titleLabel()->isHidden());
    // Removes Jazz roots, and Kind of Blue with it, from the list given to the view. The board
    // added next brings the list back to two, so the view cannot tell the change from the number
    // of boards.
    s.boards.removeLast();
    s.addBoard(QStringLiteral("Later"),
               QJsonArray{musicCard(QStringLiteral("album"), QStringLiteral("Maxinquaye"),
                                    QStringLiteral("Tricky"))});
    view.setBoards(s.boards);
    QSignalSpy applied(&view, &BrowseView::collectionApplied);
    // Hiding and showing the screen again makes it compare its inputs with the completed ones.
    // They now differ in their boards, so it builds again.
    view.setScreenVisible(false);
    view.setScreenVisible(true);
    // A quick build may already have been applied before the wait starts.
    QVERIFY(!applied.isEmpty() || applied.wait(20000));
    QVERIFY(view.lastBuildThread() != QThread::currentThread());
    QVERIFY(view.library().records.contains(
        BrowseCollection::recordKey(QStringLiteral("Maxinquaye"), QStringLiteral("Tricky"))));
    QVERIFY(!view.library().records.contains(
        BrowseCollection::recordKey(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"))));
    // Navigation stores the artist by normalised name, not as a pointer or index into the
    // collection, which is how the page can outlast the artist's last board.
    QCOMPARE(view.navigation().artist, std::optional<QString>(normaliseName(QStringLiteral("Miles Davis"))));
    QCOMPARE(s.artistTitle(), QStringLiteral("Miles Davis"));
    // Of the boards, the rebuild read only the one that came.
    QCOMPARE(view.boardCards().documentsRead(), documentsRead + 1);
    // Unchanged inputs shown again within five minutes build nothing: a rebuild would have
    // dropped the completed inputs before it started building.
    view.setScreenVisible(false);
    // The check below works at once because completed inputs are cleared at the start of a
    // rebuild; still having them straight after showing means that none was started.
    view.setScreenVisible(true);
    QVERIFY(view.completedInputs().has_value());
}

void BrowseViewTest::artistPagesByNameAndBackHistory() {
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    s.view->setFocus();

    // A section row starts a fresh path; Back is hidden.
    QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    Screen::settle();
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("On your boards"));
    QVERIFY(view.backButton()->isHidden());

    // A tile opens the album page over the list.
    QList<BrowseTileView *> grids = view.tileViews();
    // The albums section shows a single grid. The steps below rely on this when they take the
    // first grid as the whole list.
    QCOMPARE(grids.size(), 1);
    BrowseTileView *grid = grids.first();
    // The record is fetched from the library by its title and artist key, then looked up in the
    // grid. The row is -1 when the grid does not hold it, and the check below stops the test
    // before a click goes astray.
    const int row = int(grid->records().indexOf(view.library().records.value(
        BrowseCollection::recordKey(QStringLiteral("Dummy"), QStringLiteral("Portishead")))));
    QVERIFY(row >= 0);
    // The click point lies 20 pixels in from the tile's top left corner, on the tile itself and
    // not in the gap around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(row).topLeft() + QPoint(20, 20));
    QVERIFY(view.navigation().selected.has_value());
    QVERIFY(view.albumPage() && view.albumPage()->isVisible());
    QVERIFY(!view.listPage()->isVisible());
    // A copy, not a reference: opening the artist next empties the selected record, and the copy
    // is still needed to check what Back restores.
    const BrowseRecord dummy = *view.navigation().selected;

    // From the album, an artist by name: a name the collection does not know gets a page.
    view.openArtist(QStringLiteral("Isaac Hayes"), dummy);
    QCOMPARE(s.artistTitle(), QStringLiteral("Isaac Hayes"));
    // The album has moved from the selected record into the history, which is where Back will find
    // it.
    QVERIFY(!view.navigation().selected);
    QVERIFY(view.backButton()->isVisible());
    // A name of punctuation only does nothing at all.
    view.openArtist(QStringLiteral("?!"), std::nullopt);
    QCOMPARE(s.artistTitle(), QStringLiteral("Isaac Hayes"));
    // One entry, for the step from the album to Isaac Hayes. The name of punctuation only must not
    // add a second, or the first Back would appear to do nothing.
    QCOMPARE(view.navigation().history.size(), 1);

    // Back reopens the album page over the section it came from.
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    QCOMPARE(view.navigation().selected, std::optional<BrowseRecord>(dummy));
    QCOMPARE(view.navigation().filter, BrowseSection::albums);
    QVERIFY(!view.navigation().artist);

    // Escape closes the album page, then goes home to Discover.
    s.escape();
    // The first Escape removes only the album; the albums section underneath stays until the
    // second one.
    QVERIFY(!view.navigation().selected);
    QVERIFY(view.listPage()->isVisible());
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("On your boards"));
    s.escape();
    QCOMPARE(view.navigation().filter, BrowseSection::discover);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Discover"));
}

// Ctrl+[ is Back on every page: the list's Back button hides while an album page shows, so
// the key must not belong to that button alone.
void BrowseViewTest::ctrlBracketGoesBackFromEveryPage() {
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    // Qt matches a window's shortcuts only while that window is active, so the test waits for
    // activation before it sends the first key.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // The key goes to the view as a whole and not to a Back button, so it works the same with that
    // button hidden.
    const auto back = [&] { QTest::keyClick(&view, Qt::Key_BracketLeft, Qt::ControlModifier); };
    QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    Screen::settle();
    // Fetched once and used for both clicks, which holds only as long as the list's grid is kept
    // while an album page covers it.
    BrowseTileView *grid = view.tileViews().first();
    const auto openFirstAlbum = [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(0).topLeft() + QPoint(20, 20));
    };
    openFirstAlbum();
    QVERIFY(view.albumPage() && view.albumPage()->isVisible());
    QVERIFY(!view.backButton()->isVisible());
    // From the album page: the album closes, the list shows.
    back();
    QVERIFY(!view.navigation().selected);
    QVERIFY(view.listPage()->isVisible());
    // From an artist page reached from the album: the album page comes back, then closes.
    openFirstAlbum();
    // Copied before openArtist() clears the selection, to compare with what Back brings back.
    const BrowseRecord album = *view.navigation().selected;
    view.openArtist(QStringLiteral("Isaac Hayes"), album);
    QCOMPARE(s.artistTitle(), QStringLiteral("Isaac Hayes"));
    // Two steps back are needed from here: this one returns from the artist to the album, the next
    // closes the album and leaves the list.
    back();
    QCOMPARE(view.navigation().selected, std::optional<BrowseRecord>(album));
    back();
    QVERIFY(!view.navigation().selected);
}

void BrowseViewTest::escapeClearsTheSearchThenGoesHome() {
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    // Burial is the artist to use here, since fill() gives it no album and no evidence; any other
    // artist would have something on its page or a source naming it.
    s.clickArtistRow(QStringLiteral("Burial"));
    QCOMPARE(s.artistTitle(), QStringLiteral("Burial"));
    // An artist with no albums and no related artists says so once its page has been refreshed.
    QTRY_COMPARE(view.completedProfileRefresh(), std::optional<QUuid>(view.navigation().refreshID));
    QTRY_COMPARE(view.artistPage()->emptyText(), QStringLiteral("No albums available"));
    QVERIFY(view.emptyView()->isHidden());
    QLineEdit *field = view.sidebar()->searchField();
    field->setFocus();
    // Typed as separate key presses, so the query is updated through the same path as a user's
    // typing and not by setting the text.
    QTest::keyClicks(field, QStringLiteral("ab"));
    QCOMPARE(view.navigation().query, QStringLiteral("ab"));
    // The page's own "Clear Search" clears the screen's search text.
    QTRY_COMPARE(view.artistPage()->emptyText(), QStringLiteral("No matching albums"));
    QTest::mouseClick(view.artistPage()->findChild<QPushButton *>(QStringLiteral("clearSearch")),
                      Qt::LeftButton);
    QCOMPARE(view.navigation().query, QString());
    // The text is typed again because the page's button has just cleared it, and the Escape below
    // needs something to clear.
    QTest::keyClicks(field, QStringLiteral("ab"));
    // Only the search text goes; the artist page stays.
    s.escape();
    QCOMPARE(view.navigation().query, QString());
    QCOMPARE(field->text(), QString());
    QCOMPARE(s.artistTitle(), QStringLiteral("Burial"));
    // With the field now empty, the same key closes the artist page and goes back to Discover.
    s.escape();
    QVERIFY(!view.navigation().artist);
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Discover"));
}

void BrowseViewTest::searchFilter_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("emptyTitle");
    // Sections travel through the table as ints and are cast back in searchFilter, so the column
    // needs no metatype of its own.
    const int albums = int(BrowseSection::albums);
    const int shared = int(BrowseSection::shared);
    const int discover = int(BrowseSection::discover);
    // The expected order follows the artists, not the titles: Massive Attack, Miles Davis,
    // Portishead gives Blue Lines, Kind of Blue, Dummy.
    QTest::newRow("no search lists every board album by artist key")
        << albums << QString()
        << QStringList{QStringLiteral("Blue Lines"), QStringLiteral("Kind of Blue"), QStringLiteral("Dummy")}
        << QString();
    QTest::newRow("a title matches ignoring case")
        << albums << QStringLiteral("blue")
        << QStringList{QStringLiteral("Blue Lines"), QStringLiteral("Kind of Blue")} << QString();
    // "roads" occurs in neither the album's title nor its artist; only the song card that names
    // Dummy as its album can lead there.
    QTest::newRow("a song on a board finds its album")
        << albums << QStringLiteral("roads") << QStringList{QStringLiteral("Dummy")} << QString();
    QTest::newRow("an artist name finds the album")
        << albums << QStringLiteral("MILES") << QStringList{QStringLiteral("Kind of Blue")} << QString();
    QTest::newRow("nothing matching says so")
        << albums << QStringLiteral("zzz") << QStringList{} << QStringLiteral("No matching albums");
    // The single letter reaches all three by different fields: it is in the titles Blue Lines and
    // Kind of Blue, but for Dummy it is found only in the artist, Portishead.
    QTest::newRow("a Discover search lists the matching board records")
        << discover << QStringLiteral("i")
        << QStringList{QStringLiteral("Blue Lines"), QStringLiteral("Kind of Blue"), QStringLiteral("Dummy")}
        << QString();
    QTest::newRow("shared influences need two subject artists")
        << shared << QString() << QStringList{} << QStringLiteral("No shared influences yet");
}

void BrowseViewTest::searchFilter() {
    QFETCH(int, section);
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QFETCH(QString, emptyTitle);
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    // The section is chosen before anything is typed, so the query filters that section's records.
    QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection(section)), Qt::LeftButton);
    QLineEdit *field = view.sidebar()->searchField();
    field->setFocus();
    QTest::keyClicks(field, query);
    Screen::settle();
    QCOMPARE(view.navigation().query, query);
    QStringList shown = s.gridTitles();
    // Only Discover is compared as a sorted set. Sorting the other sections too would hide a wrong
    // order, which their rows are meant to catch.
    if (BrowseSection(section) == BrowseSection::discover) {
        // A Discover search lists board records in no defined order.
        shown.sort();
        titles.sort();
    }
    QCOMPARE(shown, titles);
    if (!query.isEmpty())
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("Search results"));
    // The expected title doubles as a flag: a row without one expects results, and the empty state
    // must then be hidden.
    QCOMPARE(view.emptyView()->isVisible(), !emptyTitle.isEmpty());
    if (emptyTitle.isEmpty())
        return;
    QCOMPARE(view.emptyView()->titleLabel()->text(), emptyTitle);
    // The empty state covers the pages, also once the error banner has pushed them up.
    const auto *pages = view.emptyView()->parentWidget()->findChild<QStackedWidget *>();
    QVERIFY(pages);
    // geometry() is given in the parent's coordinates, so the comparison relies on the empty state
    // and the page stack having the same parent.
    QCOMPARE(view.emptyView()->geometry(), pages->geometry());
    const QRect before = pages->geometry();
    // Setting an error on the music service brings up the banner, which takes height from the
    // pages. The height check below proves that they did shrink; without it, comparing the two
    // rectangles again could pass with nothing having moved.
    s.w.music->setLastError(QStringLiteral("Apple Music could not be reached."));
    Screen::settle();
    QVERIFY(pages->geometry().height() < before.height());
    QCOMPARE(view.emptyView()->geometry(), pages->geometry());
}

// For albums, title and subtitle serve twice: as the key that finds the tile and as the values
// expected in the item. For artists the title finds the sidebar row, and the subtitle is only an
// expected value.
void BrowseViewTest::boardMenus_data() {
    QTest::addColumn<bool>("artist");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("toBoard");
    QTest::addColumn<bool>("research");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("new board with an album")
        << false << QStringLiteral("New Board with Album") << false << false << QStringLiteral("Blue Lines")
        << QStringLiteral("Massive Attack");
    QTest::newRow("research an album on a new board")
        << false << QStringLiteral("Research Influences on New Board") << false << true
        << QStringLiteral("Blue Lines") << QStringLiteral("Massive Attack");
    // Here the entry is a board's own name, found inside the "Add to Board" submenu, and the same
    // text is later compared with the name of the board passed to the callback.
    QTest::newRow("an album added to a board never researches")
        << false << QStringLiteral("Jazz roots") << true << false << QStringLiteral("Blue Lines")
        << QStringLiteral("Massive Attack");
    QTest::newRow("new board with an artist")
        << true << QStringLiteral("New Board with Artist") << false << false << QStringLiteral("Tricky")
        << QStringLiteral("Artist");
    QTest::newRow("an artist added to a board") << true << QStringLiteral("Night drives") << true << false
                                                << QStringLiteral("Tricky") << QStringLiteral("Artist");
}

void BrowseViewTest::boardMenus() {
    QFETCH(bool, artist);
    QFETCH(QString, entry);
    QFETCH(bool, toBoard);
    QFETCH(bool, research);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    QList<BoardCall> calls;
    // The two callbacks write to one log, so a menu entry that called the wrong one, or both,
    // shows up in the board field or in the number of calls.
    view.onNewBoardWithItem = [&](const MusicItemSummary &item, bool withResearch) {
        calls.append(BoardCall{item, std::nullopt, withResearch});
    };
    view.onAddItemToBoard = [&](const MusicItemSummary &item, const CanvasBoard &board, bool withResearch) {
        calls.append(BoardCall{item, board, withResearch});
    };

    // The menus are made with a null parent, so this pointer owns them and deletes them at the end
    // of the test.
    std::unique_ptr<QMenu> menu;
    if (artist) {
        const int row = view.sidebar()->artistModel()->rowOf(normaliseName(title));
        QVERIFY(row >= 0);
        menu.reset(view.sidebar()->makeArtistMenu(row, nullptr));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("View Artist"));
    } else {
        QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
        Screen::settle();
        BrowseTileView *grid = view.tileViews().first();
        const int row = int(grid->records().indexOf(
            view.library().records.value(BrowseCollection::recordKey(title, subtitle))));
        QVERIFY(row >= 0);
        menu.reset(grid->makeContextMenu(row, nullptr));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Play Album"));
    }
    QAction *action = actionNamed(menu.get(), entry);
    QVERIFY(action);
    action->trigger();
    // The callback may come only after the catalog lookup has ended, so the count is polled and
    // not read straight after the trigger.
    QTRY_COMPARE(calls.size(), 1);
    const BoardCall call = calls.first();
    QCOMPARE(call.board.has_value(), toBoard);
    if (toBoard)
        QCOMPARE(call.board->name, entry);
    QCOMPARE(call.research, research);
    // Not signed in, the catalog finds nothing: the screen's own item stands in.
    QCOMPARE(call.item.kind, artist ? CanvasNodeKind::artist : CanvasNodeKind::album);
    QCOMPARE(call.item.title, title);
    QCOMPARE(call.item.subtitle, subtitle);
    QCOMPARE(call.item.id, QString());
    QCOMPARE(call.item.accentHex, QStringLiteral("#64748B"));
    // An album item names itself as its album; an artist item has none.
    QCOMPARE(call.item.albumTitle, artist ? std::optional<QString>() : std::optional<QString>(title));
}

void BrowseViewTest::boardMenuEntries() {
    Screen s;
    // Opened without fill(), so there are no boards, and the menu below must then leave out "Add
    // to Board".
    BrowseView &view = s.open();
    QMenu menu;
    view.recordMenu(&menu, BrowseRecord{});
    QStringList entries;
    for (QAction *action : menu.actions())
        entries.append(action->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("New Board with Album"),
                                   QStringLiteral("Research Influences on New Board")}));

    // With boards, "Add to Board" lists them most recently updated first; equal times keep the
    // order the boards were given in.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<CanvasBoard> boards;
    // Neither the order given nor its reverse is the expected one. By age the list becomes New (0
    // s), Tie A and Tie B (both 60 s), Old (300 s), and the ties show that the sort is stable.
    for (const auto &[name, age] :
         {std::pair{"Old", 300}, std::pair{"Tie A", 60}, std::pair{"New", 0}, std::pair{"Tie B", 60}}) {
        CanvasBoard board(QString::fromUtf8(name), QString(), QStringLiteral("square.grid.2x2"));
        // All ages count from the one instant read above. Reading the clock for each board could
        // put the two ties some milliseconds apart, and they would no longer be equal.
        board.updatedAt = now.addSecs(-age);
        boards.append(board);
    }
    // No wait follows, since the menu lists the boards as they were handed over and does not
    // depend on a rebuilt collection.
    view.setBoards(boards);
    QMenu withBoards;
    view.artistMenu(&withBoards,
                    BrowseArtist{QStringLiteral("Tricky"), QStringLiteral("tricky"), {}, {}, {}, {}});
    QAction *add = withBoards.actions().last();
    QCOMPARE(add->text(), QStringLiteral("Add to Board"));
    QVERIFY(add->menu());
    QStringList order;
    for (QAction *action : add->menu()->actions())
        order.append(action->text());
    QCOMPARE(order, (QStringList{QStringLiteral("New"), QStringLiteral("Tie A"), QStringLiteral("Tie B"),
                                 QStringLiteral("Old")}));
}

void BrowseViewTest::tilePlaySaysWhyWithoutAnAlbum() {
    Screen s;
    s.fill();
    BrowseView &view = s.open();
    QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    Screen::settle();
    BrowseTileView *grid = view.tileViews().first();
    // Any tile would do, as no album can be found while signed out; row 0 is there whenever the
    // grid has a record.
    std::unique_ptr<QMenu> menu(grid->makeContextMenu(0, nullptr));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Play Album"));
    menu->actions().first()->trigger();
    // Not signed in, no catalog album is found: the banner says so instead of playing nothing.
    QTRY_COMPARE(s.w.music->lastError(), std::optional<QString>(QStringLiteral(
                                             "Connect Apple Music in Settings to play this album.")));
    QTRY_VERIFY(view.errorBanner()->isVisible());
}

// The left column and the tiles cut a long name short; its tip gives it whole, and a name shown
// whole has no tip.
void BrowseViewTest::aNameCutShortIsReadWholeFromItsTip() {
    Screen s;
    const QString longArtist = QStringLiteral("The Extraordinarily Long Named Orchestra");
    const QString longAlbum = QStringLiteral("Songs From The Far Side Of A Very Long Title");
    s.addBoard(
        QStringLiteral("Long names"),
        QJsonArray{musicCard(QStringLiteral("artist"), longArtist, QString()),
                   musicCard(QStringLiteral("artist"), QStringLiteral("Burial"), QString()),
                   musicCard(QStringLiteral("album"), longAlbum, QStringLiteral("Burial")),
                   musicCard(QStringLiteral("album"), QStringLiteral("Untrue"), QStringLiteral("Burial"))});
    BrowseView &view = s.open();
    const auto tipAt = [](QWidget *viewport, QPoint at) {
        // A tip left over from the call before would be taken for this one's answer. Hiding may be
        // delayed, so the loop waits for it, for at most 50 times 20 ms, about a second.
        QToolTip::hideText();
        for (int wait = 0; QToolTip::isVisible() && wait < 50; ++wait)
            QTest::qWait(20);
        // A made-up tooltip event stands in for hovering, which would need the mouse to rest in
        // place. It carries the point twice, in viewport and in screen coordinates, and
        // sendEvent() handles it before returning.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QListView *artists = view.sidebar()->artistList();
    // A missing row gives the text "no row" instead of an empty string. Otherwise an artist who is
    // not listed would pass for one whose name fits and has no tip.
    const auto artistTip = [&](const QString &name) {
        const int row = view.sidebar()->artistModel()->rowOf(normaliseName(name));
        return row < 0 ? QStringLiteral("no row")
                       : tipAt(artists->viewport(),
                               artists->visualRect(artists->model()->index(row, 0)).center());
    };
    QCOMPARE(artistTip(longArtist), longArtist);
    QCOMPARE(artistTip(QStringLiteral("Burial")), QString());

    QTest::mouseClick(view.sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    Screen::settle();
    BrowseTileView *grid = view.tileViews().first();
    // Looks the tile up by title, since its position depends on the sort order, and answers "no
    // tile" for the same reason as above.
    const auto tileTip = [&](const QString &title) {
        for (int row = 0; row < grid->records().size(); ++row)
            if (grid->records().at(row).title == title) {
                const QRect tile = grid->tileRect(row);
                // The point is derived from the tile's width and so follows its size: with tiles
                // 160 wide it lies 8 pixels in and 178 down, on the name.
                return tipAt(grid->viewport(), QPoint(tile.left() + 8, tile.top() + grid->tileWidth() + 18));
            }
        return QStringLiteral("no tile");
    };
    // A tile's tip has the title and the artist on two lines, while the sidebar's tip is the name
    // alone.
    QCOMPARE(tileTip(longAlbum), longAlbum + QStringLiteral("\nBurial"));
    QCOMPARE(tileTip(QStringLiteral("Untrue")), QString());
}

// With enough artists for the scroll bar, the rows lie in the narrower viewport: a name that
// would fit a row as wide as the list but not the viewport is cut short there, and has its tip.
void BrowseViewTest::aNameUnderTheScrollBarIsReadWholeFromItsTip() {
    QJsonArray cards;
    // Sixty rows are meant to overflow the list and bring up its scroll bar, which both halves of
    // the test check before they measure anything.
    for (int i = 0; i < 60; ++i)
        cards.append(musicCard(QStringLiteral("artist"), QStringLiteral("Artist %1").arg(i), QString()));
    QString name = QStringLiteral("Zed");
    {
        // The widths with and without the bar, measured on the same screen without that name.
        Screen probe;
        probe.addBoard(QStringLiteral("Many artists"), cards);
        QListView *list = probe.open().sidebar()->artistList();
        Screen::settle();
        QVERIFY(list->verticalScrollBar()->isVisible());
        // Asks the delegate itself how much room a name gets, once for a row as wide as the list
        // and once for a row as wide as the viewport. The gap between the two is what the name has
        // to fall into.
        const int full = BrowseArtistRowDelegate::nameRect(QRect(0, 0, list->width(), 36)).width();
        const int shown =
            BrowseArtistRowDelegate::nameRect(QRect(0, 0, list->viewport()->width(), 36)).width();
        // Grows the name until it is just too wide for the viewport, so it overshoots by one
        // letter at most. With 150 pixels shown, 164 in full and 8 for each letter, a name of 149
        // becomes 157: too wide for the first, and still within the second.
        while (list->fontMetrics().horizontalAdvance(name) <= shown)
            name += QLatin1Char('o');
        // Guards the premise. A name wider than the full list would be cut short either way, and
        // the test could no longer tell the two widths apart.
        QVERIFY(list->fontMetrics().horizontalAdvance(name) <= full);
    }
    Screen s;
    // The same cards plus the measured name, so that the second screen has the same scroll bar and
    // the same widths as the first.
    cards.append(musicCard(QStringLiteral("artist"), name, QString()));
    s.addBoard(QStringLiteral("Many artists"), cards);
    QListView *list = s.open().sidebar()->artistList();
    const int row = s.view->sidebar()->artistModel()->rowOf(normaliseName(name));
    QVERIFY(row >= 0);
    // The row may be far down the list. Out of view, its rectangle would lie outside the viewport
    // and the tooltip event would miss it.
    list->scrollTo(list->model()->index(row, 0));
    Screen::settle();
    QVERIFY(list->verticalScrollBar()->isVisible());
    // QRect::right() is left + width - 1, so a row filling a viewport 186 wide ends at 185 and
    // passes the strict comparison below; a row as wide as the whole list would not.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // The row is drawn, and its name cut short, where the viewport ends.
    QVERIFY2(rect.right() < list->viewport()->width(),
             qPrintable(QStringLiteral("row %1 wide in a viewport %2 wide")
                            .arg(rect.width())
                            .arg(list->viewport()->width())));
    QToolTip::hideText();
    const QPoint at = rect.center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &help);
    // A tip that is not showing is read as empty text, which cannot equal the name, so a missing
    // tip fails here too.
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), name);
}

void BrowseViewTest::boardMenusReachTheWindow_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("newBoard");
    QTest::newRow("a new board named after the album") << QStringLiteral("New Board with Album") << true;
    QTest::newRow("the album added to the chosen board") << QStringLiteral("Studio") << false;
}

void BrowseViewTest::boardMenusReachTheWindow() {
    QFETCH(QString, entry);
    QFETCH(bool, newBoard);
    WindowFixture w;
    // Has to be set before w.window() is called below, as the window is created with this folder
    // as its resource root.
    w.resourceRoot = m_noPage.path();
    CanvasBoard studio(QStringLiteral("Studio"), QString(), QStringLiteral("square.grid.2x2"));
    studio.tldrawSnapshotJSON =
        board(QStringLiteral("Studio"),
              QJsonArray{musicCard(QStringLiteral("album"), QStringLiteral("Blue Lines"),
                                   QStringLiteral("Massive Attack"))})
            .documentJSON;
    // Saved before the window is made, so that the board is already in the store when the window
    // reads it.
    w.storage->workspace().insert(studio);
    QVERIFY(w.storage->workspace().save().ok());

    ContentView &view = w.window();
    view.show();
    BrowseView *browse = view.findChild<BrowseView *>();
    QVERIFY(browse);
    QVERIFY(view.isBrowseVisible());
    // The window starts the build itself, before a spy could be attached, so the test polls the
    // loading state instead.
    QTRY_VERIFY_WITH_TIMEOUT(!browse->loading(), 20000);
    QTest::mouseClick(browse->sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QList<BrowseTileView *> grids = browse->tileViews();
    QCOMPARE(grids.size(), 1);
    // The only album is Blue Lines, which is why row 0 can be used below without looking the
    // record up.
    QCOMPARE(grids.first()->records().size(), 1);
    std::unique_ptr<QMenu> menu(grids.first()->makeContextMenu(0, nullptr));
    QAction *action = actionNamed(menu.get(), entry);
    QVERIFY(action);
    // Read before the trigger, so that one case can demand exactly one board more and the other
    // none.
    const qsizetype before = w.storedBoards().size();
    action->trigger();

    if (newBoard) {
        // The window names the new board after the item and opens it.
        QTRY_COMPARE(w.storedBoards().size(), before + 1);
        std::optional<CanvasBoard> made;
        // The new board's id is not known in advance; it is found as the one that is not Studio.
        for (const CanvasBoard &stored : w.storedBoards())
            if (stored.id != studio.id)
                made = stored;
        QVERIFY(made);
        QCOMPARE(made->name, QStringLiteral("Blue Lines"));
        QCOMPARE(made->subtitle, QStringLiteral("Massive Attack"));
        // Polled separately from the store, since the tab may be selected some time after the
        // board has been saved.
        QTRY_COMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(made->id));
    } else {
        // Adding to an existing board opens it too, but must not create another one.
        QTRY_COMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(studio.id));
        QCOMPARE(w.storedBoards().size(), before);
    }
    QVERIFY(!view.isBrowseVisible());
}

void BrowseViewTest::appearanceSwitchRestylesThePage() {
    Screen s;
    // Set before open() so that the first styling is certain to be light; unset, it would follow
    // the system and the light checks could fail on a dark desktop.
    s.w.defaults->setValue(windowkeys::appearance, QStringLiteral("Light"));
    s.fill();
    BrowseView &view = s.open();
    s.clickArtistRow(QStringLiteral("Miles Davis"));
    Screen::settle();
    QCOMPARE(s.artistTitle(), QStringLiteral("Miles Davis"));
    // Finds the label again on each call, so the reading stays right even if the page is made anew
    // when the colours change.
    auto nameInk = [&] {
        return view.artistPage()
            ->findChild<QLabel *>(QStringLiteral("artistName"))
            ->palette()
            .color(QPalette::WindowText);
    };
    // This pointer, by contrast, is kept across the switch: the sidebar's heading is expected to
    // be the same label with a new style sheet.
    auto *heading = view.sidebar()->findChild<QLabel *>(QStringLiteral("browseArtistsHeading"));
    QVERIFY(heading);
    QCOMPARE(nameInk(), paletteColor(PaletteColor::textPrimary, false));
    QVERIFY(heading->styleSheet().contains(paletteColor(PaletteColor::textTertiary, false).name()));

    // Dark: the open artist page and the sidebar's heading take the dark colours.
    s.w.defaults->setValue(windowkeys::appearance, QStringLiteral("Dark"));
    // The theme learns of the changed setting through the event loop, so it is polled first;
    // settle() then lets the widgets take up the new colours.
    QTRY_VERIFY(s.theme.isDark());
    Screen::settle();
    QCOMPARE(s.artistTitle(), QStringLiteral("Miles Davis"));
    QCOMPARE(nameInk(), paletteColor(PaletteColor::textPrimary, true));
    QVERIFY(heading->styleSheet().contains(paletteColor(PaletteColor::textTertiary, true).name()));

    // An open album page too, still on its record.
    const BrowseRecord dummy = view.library().records.value(
        BrowseCollection::recordKey(QStringLiteral("Dummy"), QStringLiteral("Portishead")));
    // Opened while the theme is dark, so the switch back to light tests a page that has never had
    // the light colours.
    view.openRecord(dummy);
    Screen::settle();
    auto titleInk = [&] {
        return view.albumPage()
            ->findChild<QLabel *>(QStringLiteral("albumTitle"))
            ->palette()
            .color(QPalette::WindowText);
    };
    QCOMPARE(titleInk(), paletteColor(PaletteColor::textPrimary, true));
    s.w.defaults->setValue(windowkeys::appearance, QStringLiteral("Light"));
    QTRY_VERIFY(!s.theme.isDark());
    Screen::settle();
    QVERIFY(view.albumPage() && view.albumPage()->isVisible());
    // Ids are compared to show that the page stayed on its record; the right colours alone would
    // not tell a restyled page from one that had lost its album.
    QCOMPARE(view.navigation().selected->id, dummy.id);
    QCOMPARE(view.albumPage()->findChild<QLabel *>(QStringLiteral("albumTitle"))->text(),
             QStringLiteral("Dummy"));
    QCOMPARE(titleInk(), paletteColor(PaletteColor::textPrimary, false));
}

void BrowseViewTest::anArtistWithoutAPortraitShowsItsInitial_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// No portrait came for the artist: its circle, in the sidebar and on its page, shows the first
// character of the name, not an empty fill.
void BrowseViewTest::anArtistWithoutAPortraitShowsItsInitial() {
    QFETCH(bool, dark);
    Screen s;
    // Chosen before the screen opens, so that the fill colour looked up below is the one the
    // circles are drawn with.
    s.w.defaults->setValue(windowkeys::appearance, dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    s.fill();
    BrowseView &view = s.open();
    const QColor fill = paletteColor(PaletteColor::controlFill, dark);
    // Pixels of the circle's middle that stand out from its fill: the letter's.
    const auto inked = [&fill](const QImage &image, const QRect &face) {
        // A square of 11 by 11 pixels, five to each side of the centre, lies well inside the
        // circle. The circle's edge and the row's background therefore cannot be counted as ink.
        const QRect middle(face.center() - QPoint(5, 5), QSize(11, 11));
        int count = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // One colour channel must differ by more than 48. Against a fill of 230, a value
                // of 180 counts (50 apart) and 190 does not (40 apart), so faint differences in
                // shade are left out.
                if (std::max({std::abs(c.red() - fill.red()), std::abs(c.green() - fill.green()),
                              std::abs(c.blue() - fill.blue())}) > 48)
                    ++count;
            }
        return count;
    };
    QListView *list = view.sidebar()->artistList();
    const int row = view.sidebar()->artistModel()->rowOf(normaliseName(QStringLiteral("Miles Davis")));
    QVERIFY(row >= 0);
    const QRect rect = list->visualRect(list->model()->index(row, 0)).adjusted(0, 1, 0, -1);
    // Must agree with where the row's circle is painted: 24 pixels square, 7 in from the left and
    // centred in height. A row from y 0 to 35 is trimmed to 1 to 34, its centre is 17, and the
    // face runs from 6 to 29. Moving the circle in the delegate means changing these numbers as
    // well.
    const QRect face(rect.left() + 7, rect.center().y() - 11, 24, 24);
    QVERIFY2(inked(list->viewport()->grab().toImage(), face) > 4, "the sidebar's row");

    s.clickArtistRow(QStringLiteral("Miles Davis"));
    Screen::settle();
    QCOMPARE(s.artistTitle(), QStringLiteral("Miles Davis"));
    auto *portrait = view.artistPage()->findChild<BrowsePictureView *>();
    // Checked before counting, since the pixels of a loaded picture would stand out from the fill
    // just as a letter does.
    QVERIFY(portrait && !portrait->hasImage());
    QVERIFY2(inked(portrait->grab().toImage(), portrait->rect()) > 4, "the artist page's header");
}

// A sheet stays open over the page while the appearance changes (the desktop's, say): it is
// made again in the new colours, on the same record.
void BrowseViewTest::appearanceSwitchRestylesAnOpenSheet() {
    Screen s;
    s.w.defaults->setValue(windowkeys::appearance, QStringLiteral("Light"));
    s.fill();
    BrowseView &view = s.open();
    const BrowseRecord blue = view.library().records.value(
        BrowseCollection::recordKey(QStringLiteral("Blue Lines"), QStringLiteral("Massive Attack")));
    // Setting the connections record opens the sheet for it; the same record is checked again at
    // the end.
    view.setConnections(blue);
    QVERIFY(view.sheet());
    // Asks the view for its sheet on every call. The sheet is replaced when the appearance
    // changes, so a pointer kept from before the switch would refer to the old one.
    const auto fill = [&] { return view.sheet()->palette().color(QPalette::Window); };
    QCOMPARE(fill(), paletteColor(PaletteColor::panelBackground, false));
    s.w.defaults->setValue(windowkeys::appearance, QStringLiteral("Dark"));
    QTRY_VERIFY(s.theme.isDark());
    Screen::settle();
    QVERIFY(view.sheet() && view.sheet()->isVisible());
    QCOMPARE(fill(), paletteColor(PaletteColor::panelBackground, true));
    // The record lives in the navigation state and not in the sheet, so it carries over to the
    // sheet that takes the old one's place.
    QCOMPARE(view.navigation().connections->id, blue.id);
}

// Supplies main() with a QApplication, which the widgets need. The generated moc code is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(BrowseViewTest)
#include "tst_browseview.moc"
