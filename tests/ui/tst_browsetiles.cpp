// Album tiles as the browse screen and the artist page show them: shelves paging and coming to
// rest on a tile, with and without reduced motion; the play badge; via portraits; grids that
// hold every tile. Real views offscreen.
#include "BrowsePageFixtures.h"

#include "browse/BrowseArtwork.h"
#include "platform/desktop/ReduceMotion.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "ui/home/BrowseRelatedArtistsShelf.h"
#include "ui/home/BrowseShelf.h"
#include "ui/home/BrowseShelfHeader.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/home/BrowseTileView.h"
#include "ui/window/Theme.h"

#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// The id repeats the title, so ids are distinct within one list and the same from call to call.
// The badge test needs that when it hands a tile view "the same records again".
QList<BrowseRecord> records(int count) {
    QList<BrowseRecord> made;
    for (int i = 0; i < count; ++i) {
        BrowseRecord record;
        record.title = QStringLiteral("Album %1").arg(i);
        record.artist = QStringLiteral("Nova Quartet");
        record.id = record.title;
        made.append(record);
    }
    return made;
}

/// The end of a touchpad scroll gesture over the shelf.
void liftFingers(QAbstractScrollArea *area) {
    // Both deltas are empty points: the event moves nothing and only reports the end of the scroll
    // phase.
    QWheelEvent end(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(),
                    Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd, false);
    // sendEvent delivers at once, so a caller may check the shelf's reaction on its next line
    // without turning the event loop.
    QCoreApplication::sendEvent(area->viewport(), &end);
}

} // namespace

// Qt Test calls init() and cleanup() around each test and around each row of its data, so no
// theme, motion setting or shelf is carried from one row to the next.
class BrowseTilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shelfColumns_data();
    void shelfColumns();
    void shelfPaging_data();
    void shelfPaging();
    void shelfComesToRestOnATile_data();
    void shelfComesToRestOnATile();
    void badgePlaysOnlyUnderThePointer_data();
    void badgePlaysOnlyUnderThePointer();
    void badgeFadeRepaintsOnlyTheBadges();
    void viaPortraits_data();
    void viaPortraits();
    void pageGridHoldsEveryTile();
    void coverAskedForAgainOnceForgotten();
    void relatedArtistsPageLikeAlbums();

private:
    /// A shelf of `count` albums, `width` wide, on screen.
    BrowseShelf &shelf(int count, int width) {
        // Replaces any earlier shelf, so a reference returned before this call is dead after it.
        // The shelf is handed the theme as a bare pointer. Tests that choose a motion setting do
        // so before they call here.
        m_shelf = std::make_unique<BrowseShelf>(BrowseAlbumGroup{QStringLiteral("Recent"), records(count)},
                                                m_theme.get(), nullptr, nullptr);
        m_shelf->resize(width, 400);
        m_shelf->show();
        // QVERIFY cannot be used here, because on failure it returns from the function without a
        // value and this one returns a reference. The result is therefore left unchecked and the
        // tests go on to check the shelf itself.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_shelf.get());
        return *m_shelf;
    }

    std::unique_ptr<Theme> m_theme;
    // Declared after the theme, so that it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<BrowseShelf> m_shelf;
};

void BrowseTilesTest::init() {
    m_theme = std::make_unique<Theme>(nullptr, nullptr);
}

void BrowseTilesTest::cleanup() {
    // The shelf goes first because it was given a pointer to the theme.
    m_shelf.reset();
    m_theme.reset();
}

// The count must never fall below two, however narrow the shelf. The 550 and 600 rows stand on
// either side of the step from two columns to three.
void BrowseTilesTest::shelfColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("narrow keeps two") << 100 << 2;
    QTest::newRow("just under three") << 550 << 2;
    QTest::newRow("three") << 600 << 3;
    QTest::newRow("five and a third") << 1000 << 5;
}

void BrowseTilesTest::shelfColumns() {
    QFETCH(int, width);
    BrowseShelf &made = shelf(12, width);
    QTEST(made.tiles()->columns(), "columns");
    // The columns fill the width: the tiles with a gap between each, no part of a next tile.
    const int columns = made.tiles()->columns();
    const int filled = columns * made.tiles()->tileWidth() + BrowseTileView::kGap * (columns - 1);
    // The 100 wide row is left out: two tiles of 60 take 120 before any gap is added, so its two
    // columns cannot fit the width.
    if (width >= 2 * 60 + BrowseTileView::kGap) {
        QVERIFY(filled <= width);
        // Sharing the width out in whole pixels can leave at most one pixel less than the number
        // of columns. At 1000 wide with five columns, the filled width must lie between 996 and
        // 1000.
        QVERIFY(filled > width - columns);
    }
}

// In "presses", n is the next button and p the previous one. A press moves by a page of five but
// stops where the last page is full: twelve tiles end at leading tile 12 - 5 = 7. So next from 5
// gives 7 and not 10, and previous from 3 gives 0.
void BrowseTilesTest::shelfPaging_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<int>("leading");
    QTest::addColumn<bool>("previousEnabled");
    QTest::addColumn<bool>("nextEnabled");
    // 1000 wide: five columns.
    for (const bool reduced : {false, true}) {
        // The suffix keeps the row names apart, as each case is added twice.
        const QByteArray motion = reduced ? QByteArray(" (reduced motion)") : QByteArray();
        QTest::newRow(QByteArray("next from the first" + motion).constData())
            << 12 << 0 << "n" << reduced << 5 << true << true;
        QTest::newRow(QByteArray("next stops at the end" + motion).constData())
            << 12 << 5 << "n" << reduced << 7 << true << false;
        QTest::newRow(QByteArray("previous stops at the start" + motion).constData())
            << 12 << 3 << "p" << reduced << 0 << false << true;
        QTest::newRow(QByteArray("two turns" + motion).constData())
            << 12 << 0 << "nn" << reduced << 7 << true << false;
    }
    // Twenty tiles can lead with tile 15 at most, so the way 0, 5, 10, 5 never meets an end and
    // both buttons stay enabled.
    QTest::newRow("there and back") << 20 << 0 << "nnp" << false << 5 << true << true;
}

void BrowseTilesTest::shelfPaging() {
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, presses);
    QFETCH(bool, reduced);
    QFETCH(int, leading);
    // Enabled here means that motion is reduced, so the shelf should jump instead of gliding.
    m_theme->motion()->setEnabled(reduced);
    BrowseShelf &made = shelf(count, 1000);
    BrowseTileView *tiles = made.tiles();
    QScrollBar *bar = tiles->horizontalScrollBar();
    // The expected tiles in the data are worked out for pages of five, so this must hold before
    // the rest means anything.
    QCOMPARE(tiles->columns(), 5);
    QVERIFY(made.nextButton()->isVisible());
    QVERIFY(!made.previousButton()->isEnabled());
    // The shelf scrolled by hand to the starting tile.
    bar->setValue(start * tiles->stride());
    QCOMPARE(tiles->scroller()->leadingIndex(), start);

    // The clicks follow each other with no wait. In "two turns" with motion, the second click
    // comes while the first glide has only begun, so the page must be counted from where the shelf
    // is going (5) and not from where it is. Otherwise it would not end at 7.
    for (const QChar press : presses)
        QTest::mouseClick(press == QLatin1Char('n') ? made.nextButton() : made.previousButton(),
                          Qt::LeftButton);
    // The buttons follow where the shelf is going at once.
    QCOMPARE(tiles->scroller()->leadingIndex(), leading);
    QTEST(made.previousButton()->isEnabled(), "previousEnabled");
    QTEST(made.nextButton()->isEnabled(), "nextEnabled");
    // A scroll bar cannot pass its maximum, so on the last page the expected position is whichever
    // of the two is smaller.
    const int target = std::min(leading * tiles->stride(), bar->maximum());
    if (reduced) {
        QVERIFY(!tiles->scroller()->isScrolling());
        QCOMPARE(bar->value(), target);
    } else {
        // The glide needs the event loop to advance, so it is still running straight after the
        // click. QTRY_VERIFY then turns the loop until it ends.
        QVERIFY(tiles->scroller()->isScrolling());
        QTRY_VERIFY(!tiles->scroller()->isScrolling());
        QCOMPARE(bar->value(), target);
    }
    // The leading tile reported at rest must be the one already announced while the shelf was
    // moving.
    QCOMPARE(tiles->scroller()->leadingIndex(), leading);
}

void BrowseTilesTest::shelfComesToRestOnATile_data() {
    QTest::addColumn<double>("at");
    QTest::addColumn<bool>("lift");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<int>("leading");
    // "at" is in tiles; "lift" ends a touchpad gesture, else a wheel just stops turning.
    QTest::newRow("back to the first") << 0.3 << true << true << 0;
    QTest::newRow("on to the next") << 1.7 << true << true << 2;
    QTest::newRow("animated") << 2.6 << true << false << 3;
    QTest::newRow("wheel at rest") << 2.4 << false << true << 2;
    QTest::newRow("wheel at rest, animated") << 4.55 << false << false << 5;
    QTest::newRow("past the last page") << 9.0 << true << false << 7;
}

void BrowseTilesTest::shelfComesToRestOnATile() {
    QFETCH(double, at);
    QFETCH(bool, lift);
    QFETCH(bool, reduced);
    QFETCH(int, leading);
    m_theme->motion()->setEnabled(reduced);
    BrowseShelf &made = shelf(12, 1000);
    BrowseTileView *tiles = made.tiles();
    QScrollBar *bar = tiles->horizontalScrollBar();
    bar->setValue(int(at * tiles->stride()));
    // Not capped at the bar's maximum as in shelfPaging, so the last row also needs the bar to be
    // able to reach seven whole strides.
    const int target = leading * tiles->stride();
    if (lift) {
        liftFingers(tiles);
        // The end of a gesture settles the shelf at once: either a glide has started by the time
        // the event returns or, with reduced motion, the bar is already on the tile. The wheel
        // rows send no such event, so they can only wait for the shelf to settle by itself.
        QCOMPARE(tiles->scroller()->isScrolling(), !reduced);
        if (reduced)
            QCOMPARE(bar->value(), target);
    }
    QTRY_COMPARE(bar->value(), target);
    // Waited for separately, since the bar may reach its target value a moment before the scroller
    // reports that it has finished.
    QTRY_VERIFY(!tiles->scroller()->isScrolling());
    QCOMPARE(tiles->scroller()->leadingIndex(), leading);
}

// Each row clicks the same point, the middle of a badge. Only whether the pointer was moved there
// first decides between playing the album and opening it.
void BrowseTilesTest::badgePlaysOnlyUnderThePointer_data() {
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QString>("got");
    QTest::newRow("pointer over the tile") << true << false << "play";
    QTest::newRow("no pointer over it") << false << false << "open";
    // A refresh of the screen hands the same records again: the badge stays under the pointer.
    QTest::newRow("pointer over the tile, same records again") << true << true << "play";
}

void BrowseTilesTest::badgePlaysOnlyUnderThePointer() {
    QFETCH(bool, hover);
    QFETCH(bool, refreshed);
    BrowseTileView tiles(BrowseTileView::Mode::grid, m_theme.get(), nullptr, nullptr);
    tiles.setRecords(records(3));
    tiles.resize(800, 500);
    tiles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    QString got;
    tiles.onPlay = [&got](const BrowseRecord &) { got = QStringLiteral("play"); };
    tiles.onOpen = [&got](const BrowseRecord &) { got = QStringLiteral("open"); };
    // The second of three tiles.
    const QPoint badge = tiles.badgeRect(1).center();
    if (hover) {
        // From elsewhere first: a move to where the last test's pointer was is no move.
        QTest::mouseMove(tiles.viewport(), QPoint(1, 1));
        QTest::mouseMove(tiles.viewport(), badge);
    }
    // No mouse move follows the new records, so the view has to keep or work out again which tile
    // is under the pointer. If it dropped that, the click would open the album.
    if (refreshed)
        tiles.setRecords(records(3));
    QTest::mouseClick(tiles.viewport(), Qt::LeftButton, {}, badge);
    QTEST(got, "got");
}

// Moving from one tile to the next repaints the view once; the two badges then fade on their
// own, each frame painting no more than their circles.
void BrowseTilesTest::badgeFadeRepaintsOnlyTheBadges() {
    BrowseTileView tiles(BrowseTileView::Mode::grid, m_theme.get(), nullptr, nullptr);
    tiles.setRecords(records(12));
    tiles.resize(1000, 700);
    tiles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    // Notes the region of each paint event before the view handles it. Returning false lets the
    // event through, so the view still paints as usual.
    struct Paints : QObject {
        QList<QRegion> regions;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                regions.append(static_cast<QPaintEvent *>(event)->region());
            return false;
        }
    } paints;
    QTest::mouseMove(tiles.viewport(), tiles.tileRect(1).center());
    // Lets the first tile's badge finish fading in before the filter is installed, so that only
    // paints after the move to the next tile are counted.
    QTest::qWait(400);
    tiles.viewport()->installEventFilter(&paints);
    QTest::mouseMove(tiles.viewport(), tiles.tileRect(2).center());
    QTest::qWait(400);
    // One pixel of margin is allowed around each badge. A paint counts as fading if nothing of it
    // falls outside the two grown rectangles, whether it covers one badge or both.
    const QRegion badges = QRegion(tiles.badgeRect(1).adjusted(-1, -1, 1, 1)) +
                           QRegion(tiles.badgeRect(2).adjusted(-1, -1, 1, 1));
    qsizetype whole = 0;
    qsizetype fading = 0;
    for (const QRegion &region : std::as_const(paints.regions)) {
        if ((region - badges).isEmpty())
            ++fading;
        else
            ++whole;
    }
    QVERIFY2(whole <= 1, qPrintable(QString::number(whole)));
    // Without this the test would also pass if no fade ran at all. The number of frames depends on
    // timing, so only a minimum is asked for.
    QVERIFY(fading >= 1);
}

// Names are sorted by character code, where capitals come before small letters: "abe", "Zed",
// "abe" becomes "Zed, abe" with the repeat dropped. The tooltip names all three sources even
// though fewer portraits are drawn.
void BrowseTilesTest::viaPortraits_data() {
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<bool>("artistPage");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("each once, plain order") << QStringList{"abe", "Zed", "abe"} << false << "Via Zed, abe";
    QTest::newRow("three names") << QStringList{"Cy", "Bo", "Al"} << false << "Via Al, Bo, Cy";
    QTest::newRow("none on an artist's page") << QStringList{"Zed"} << true << "";
    QTest::newRow("no sources") << QStringList{} << false << "";
}

void BrowseTilesTest::viaPortraits() {
    QFETCH(QStringList, subjects);
    QFETCH(bool, artistPage);
    QFETCH(QString, tooltip);
    QList<EvidenceDTO> rows;
    for (const QString &subject : subjects)
        rows.append(evidence(subject, QStringLiteral("Nova Quartet"), std::nullopt));
    QList<BrowseRecord> shown = records(1);
    shown.first().sources = BrowseSources(rows);
    BrowseTileView tiles(BrowseTileView::Mode::grid, m_theme.get(), nullptr, nullptr);
    tiles.setArtistPage(artistPage);
    tiles.setRecords(shown);
    tiles.resize(800, 500);
    tiles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    // The tooltip belongs to the whole application, so one left by the row before would be taken
    // for this row's. hideText hides it only after a short delay, hence the wait.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    const QRect portraits = tiles.portraitsRect(0);
    // The expected tooltip also tells whether there should be portraits: no names, no portraits.
    // Two of them measure 24 + 24 - 7 = 41 across, and a third source adds nothing to that.
    QCOMPARE(portraits.isEmpty(), tooltip.isEmpty());
    // At most two portraits, each 24 wide, overlapping by 7.
    if (!portraits.isEmpty())
        QCOMPARE(portraits.width(), subjects.size() > 1 ? 41 : 24);
    // Where the portraits are on a tile that has them.
    const QRect tile = tiles.tileRect(0);
    const QPoint at =
        portraits.isEmpty() ? QPoint(tile.right() - 10, tile.bottom() - 20) : portraits.center();
    // Sent straight to the viewport in place of resting the pointer there until Qt asks for a
    // tooltip.
    QHelpEvent help(QEvent::ToolTip, at, tiles.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tiles.viewport(), &help);
    QCOMPARE(QToolTip::isVisible(), !tooltip.isEmpty());
    if (!tooltip.isEmpty())
        QCOMPARE(QToolTip::text(), tooltip);
}

void BrowseTilesTest::pageGridHoldsEveryTile() {
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *grid = new BrowseTileView(BrowseTileView::Mode::pageGrid, m_theme.get(), nullptr, nullptr, &page);
    column->addWidget(grid);
    // Takes up the height the grid does not ask for. The page is 2000 tall, far more than nine
    // tiles need, so a grid that grew to fill it would fail the last check.
    column->addStretch(1);
    grid->setRecords(records(9));
    page.resize(800, 2000);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // It never scrolls itself: every tile lies inside it, and it is no taller than its rows.
    QVERIFY(grid->tileRect(8).bottom() < grid->height());
    QCOMPARE(grid->height(), grid->heightForWidth(grid->width()));
    QVERIFY(grid->height() < 2000 - 100);
}

void BrowseTilesTest::coverAskedForAgainOnceForgotten() {
    LoopbackHttpServer images;
    QVERIFY(images.isListening());
    images.respond("GET", QStringLiteral("/red.png"),
                   CannedResponse::bytes(pngBytes(QSize(64, 64), Qt::red), "image/png"));
    // Declared before the artwork that keeps its files there, so the directory outlives it. The
    // artwork in turn outlives the tile view that points to it.
    QTemporaryDir covers;
    BrowseArtwork artwork(covers.path());
    QList<BrowseRecord> shown = records(1);
    shown.first().cover = images.url(QStringLiteral("/red.png")).toString();
    BrowseTileView tiles(BrowseTileView::Mode::grid, m_theme.get(), nullptr, &artwork);
    tiles.setRecords(shown);
    tiles.resize(800, 500);
    tiles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    // Grabbing paints the viewport afresh, so each poll draws the tile again. The grabbed image is
    // in device pixels, so the point 40 by 40 inside the tile is scaled by the pixel ratio.
    auto centreColour = [&] {
        const QImage shot = tiles.viewport()->grab().toImage();
        return shot.pixelColor((tiles.tileRect(0).topLeft() + QPoint(40, 40)) * shot.devicePixelRatio());
    };
    QTRY_COMPARE(centreColour(), QColor(Qt::red));
    // The tile has been drawn several times by now, yet its cover was requested only once.
    QCOMPARE(images.requestsTo(QStringLiteral("/red.png")).size(), 1);
    // The artwork forgets its pictures (as on log-out or when its cache is full): the tile,
    // drawn again, asks for its cover again and shows it.
    artwork.clear();
    // This wait only watches the server and grabs nothing, so the view itself has to draw the tile
    // again once the artwork is cleared.
    QTRY_COMPARE(images.requestsTo(QStringLiteral("/red.png")).size(), 2);
    QTRY_COMPARE(centreColour(), QColor(Qt::red));
}

void BrowseTilesTest::relatedArtistsPageLikeAlbums() {
    // With reduced motion the shelf jumps, so the positions below can be compared straight after a
    // click or a lifted gesture.
    m_theme->motion()->setEnabled(true);
    QList<BrowseRelatedArtist> related;
    for (const char *text : {"Al", "Bo", "Cy", "Di", "Ed", "Flo"}) {
        const QString name = QString::fromLatin1(text);
        BrowseRelatedArtist one;
        one.person = BrowseArtist{name, name.toLower(), {}, {}, {}, {}};
        one.reason = QStringLiteral("Learned from Nova Quartet");
        related.append(one);
    }
    BrowsePageServices services;
    services.theme = m_theme.get();
    BrowseRelatedArtistsShelf shelf(related, services, {});
    shelf.resize(1000, 300);
    shelf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shelf));
    BrowseShelfScroller *scroller = shelf.scroller();
    // (1000 + 24) / 236: four columns, each as wide as the width allows.
    QCOMPARE(scroller->columns(), 4);
    // That is 928 / 4 = 232 for each tile, and so a stride of 256 with the gap.
    QCOMPARE(shelf.tiles().first()->width(), (1000 - 3 * 24) / 4);
    QVERIFY(shelf.header()->nextButton()->isVisible());
    QTest::mouseClick(shelf.header()->nextButton(), Qt::LeftButton);
    // Six artists at four a page can lead with tile 6 - 4 = 2 at most, so the page of four is cut
    // short there and the next button goes out.
    QCOMPARE(scroller->leadingIndex(), 2);
    QVERIFY(!shelf.header()->nextButton()->isEnabled());
    QScrollBar *bar = shelf.area()->horizontalScrollBar();
    const int stride = shelf.tiles().first()->width() + 24;
    QCOMPARE(bar->value(), std::min(2 * stride, bar->maximum()));
    // The last tile shows whole at the trailing edge.
    QWidget *last = shelf.tiles().last();
    QVERIFY(last->mapTo(shelf.area()->viewport(), QPoint(last->width(), 0)).x() <=
            shelf.area()->viewport()->width());
    // Scrolled by hand to the middle of the second tile, it comes back to rest on it.
    bar->setValue(stride + stride / 2 - 20);
    liftFingers(shelf.area());
    QCOMPARE(bar->value(), stride);
    QCOMPARE(scroller->leadingIndex(), 1);
}

// Runs the private slots as tests. The moc include below is needed because the class with Q_OBJECT
// is declared in this source file and not in a header.
QTEST_MAIN(BrowseTilesTest)
#include "tst_browsetiles.moc"
