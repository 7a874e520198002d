// The boards home on real store files, inside the real main window: the grid and its order,
// the tiles' clicks and menus reaching the window, rename in place, the empty state, and the
// collages read from the boards' documents with pictures from a loopback image host.

#include "AppearanceChange.h"
#include "LayoutAudit.h"
#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/TldrawCanvasView.h"
#include "support/LoopbackHttpServer.h"
#include "ui/home/BoardCollage.h"
#include "ui/home/BoardsHomeGrid.h"
#include "ui/home/BoardsHomeLayout.h"
#include "ui/home/BoardsHomeModel.h"
#include "ui/home/BoardsHomeRenameField.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseEmpty.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/Theme.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWindow>

using namespace lirn;
using namespace lirn::test;

namespace {

// An undefined artwork leaves the key out, while any other value goes in as given. That lets a
// test make a node with no address, or with the number 5 in its place.
QString musicNode(const QString &id, const QJsonValue &artwork,
                  const QString &type = QStringLiteral("music")) {
    QJsonObject data{{QStringLiteral("kind"), QStringLiteral("album")}, {QStringLiteral("title"), id}};
    if (!artwork.isUndefined())
        data.insert(QStringLiteral("artworkUrl"), artwork);
    const QJsonObject node{
        {QStringLiteral("id"), id}, {QStringLiteral("type"), type}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(node).toJson(QJsonDocument::Compact));
}

// The nodes are joined as plain text and not checked, so a test can put something in the array
// that is not an object, such as 7.
QString documentOf(const QStringList &nodes) {
    return QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[") + nodes.join(QLatin1Char(',')) +
           QStringLiteral("],\"edges\":[]}");
}

QString art(int n) {
    return QStringLiteral("https://img.example/%1.jpg").arg(n);
}

// One flat colour in a format that loses nothing, so a pixel taken from the middle of a drawn cell
// can be compared exactly with the colour asked for.
QByteArray png(const QColor &colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A board created some minutes ago, so that boards made in a row keep their order.
CanvasBoard addBoard(WindowFixture &w, const QString &name, int minutesAgo,
                     std::optional<QString> document = std::nullopt, qint64 cards = 0) {
    CanvasBoard board(name, QString(), QStringLiteral("square.grid.2x2"));
    // A larger number of minutes is an older board, and the home shows the newest first: boards
    // given 30, 20 and 10 appear in the reverse order of that list.
    board.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    board.updatedAt = board.createdAt;
    board.tldrawSnapshotJSON = document;
    // The stored count is what a tile's card line is checked against; it is set apart from the
    // document, so a board with no document can still say "1 card".
    board.cachedItemCount = cards;
    w.storage->workspace().insert(board);
    [[maybe_unused]] const bool saved = w.storage->workspace().save().ok();
    return board;
}

/// How much the focus changes the page just outside each side of the square (left, right, top,
/// bottom), where the focus ring goes: the strongest contrast between the two pictures along
/// the middle of the side, from 1 to 7 pixels out.
QList<double> ringContrasts(const QImage &before, const QImage &after, const QRectF &square) {
    // The square is measured in logical pixels and the picture in device pixels, so each point is
    // scaled before it is read; at a ratio of 2, a point at 10 is pixel 20.
    const qreal ratio = before.devicePixelRatio();
    const auto strongest = [&](QPointF from, QPointF step) {
        // Equal colours have a contrast of 1, so a side where nothing changed, or whose points all
        // lie outside the picture, reports 1: no ring.
        double most = 1;
        for (int out = 1; out <= 7; ++out) {
            const QPoint p = ((from + step * out) * ratio).toPoint();
            if (before.rect().contains(p))
                most = std::max(most, LayoutAudit::contrast(before.pixelColor(p), after.pixelColor(p)));
        }
        return most;
    };
    // Each probe starts in the middle of a side and walks straight outward. From a left edge at x
    // = 36 it reads x = 35 down to 29, at the height of the centre.
    const QPointF middle = square.center();
    return {strongest({square.left(), middle.y()}, {-1, 0}), strongest({square.right(), middle.y()}, {1, 0}),
            strongest({middle.x(), square.top()}, {0, -1}), strongest({middle.x(), square.bottom()}, {0, 1})};
}

// The names come in row order, and row 0 is the "New Board" tile, so the boards start at row 1.
QStringList cellNames(BoardsHomeModel *model) {
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row).data().toString());
    return names;
}

/// A window in the chosen appearance with a field first, then whatever a test adds to its
/// column: a Tab from the field goes to it.
struct AfterAField {
    // Members are built from the top and destroyed from the bottom: the theme reads the fixture's
    // defaults, and widgets placed in the window use the theme, so this order must stay. The
    // window owns the column and the field.
    WindowFixture w;
    Theme theme;
    QWidget window;
    QVBoxLayout *column;
    QLineEdit *before;

    explicit AfterAField(const QString &appearance)
        : theme(w.defaults.get(), nullptr), column(new QVBoxLayout(&window)), before(new QLineEdit(&window)) {
        // The theme follows the choice as it is made.
        w.defaults->setValue(windowkeys::appearance, appearance);
        theme.applyTo(&window);
        column->addWidget(before);
    }
};

} // namespace

class BoardsHomeTest : public QObject {
    Q_OBJECT
private slots:
    void collagePicksArtwork_data();
    void collagePicksArtwork();
    void collageCellsRepeatThePictures_data();
    void collageCellsRepeatThePictures();
    void cardCountReadsAsWords_data();
    void cardCountReadsAsWords();
    void columnsFitTheWidth_data();
    void columnsFitTheWidth();
    void noBoardsShowsOnlyTheInvitation();
    void theInvitationsButtonShowsTheKeyboardFocus_data() { addAppearances(); }
    void theInvitationsButtonShowsTheKeyboardFocus();
    void tilesShowNewestFirstAndOpenThroughTheWindow();
    void deleteOnlyAsksTheWindow();
    void renameInPlace_data();
    void renameInPlace();
    void renameGivesWayToOtherTiles();
    void hoverFollowsThePointer();
    void collageShowsTheDocumentsPictures();
    void onlyTheNewestDocumentsCollageShows();
    void keysMoveAndOpenTheCurrentTile_data();
    void keysMoveAndOpenTheCurrentTile();
    void homeShownByThePointerTakesTheKeyboardFromTheBoard();
    void theToolbarFollowsTheHomeByTab();
    void menuKeyOpensTheCurrentTilesMenu_data();
    void menuKeyOpensTheCurrentTilesMenu();
    void focusRingOnlyWithTheKeyboard_data();
    void focusRingOnlyWithTheKeyboard();
    void scrollBarFollowsTheAppearance_data();
    void scrollBarFollowsTheAppearance();

private:
    BoardsHomeView *showHome(ContentView &view);
    /// The home shown by its keyboard command from an open board, in an active window.
    BoardsHomeView *showHomeByCommand(ContentView &view, const CanvasBoard &open);
    QPoint centreOf(BoardsHomeView *home, int row);
    QMenu *openMenu(BoardsHomeView *home, int row);
    // Given to the window as its resource folder. Nothing is put into it here, so the tests of the
    // home run without a canvas page in that folder.
    QTemporaryDir m_noPage;
};

// Each row pairs a board's document with the addresses expected from it, in order. Input that
// cannot be read gives an empty list rather than an error.
void BoardsHomeTest::collagePicksArtwork_data() {
    QTest::addColumn<std::optional<QString>>("document");
    QTest::addColumn<QStringList>("expected");
    // A row's values must have exactly the type of their column, so the missing document is a
    // typed empty optional and not a bare nullopt.
    const std::optional<QString> none;
    QTest::newRow("no document") << none << QStringList();
    QTest::newRow("text that is not JSON")
        << std::optional<QString>(QStringLiteral("{nodes")) << QStringList();
    QTest::newRow("an array at the top")
        << std::optional<QString>(QStringLiteral("[{\"nodes\":[]}]")) << QStringList();
    QTest::newRow("no nodes") << std::optional<QString>(QStringLiteral("{\"version\":\"reactflow-1\"}"))
                              << QStringList();
    // The first node alone would have given its picture. The 7 beside it makes the whole list
    // count as unreadable, unlike a node that is an object with bad data, which is merely passed
    // over.
    QTest::newRow("one node that is not an object rejects them all")
        << std::optional<QString>(documentOf({musicNode(QStringLiteral("a"), art(1)), QStringLiteral("7")}))
        << QStringList();
    QTest::newRow("the same address counts once")
        << std::optional<QString>(
               documentOf({musicNode(QStringLiteral("a"), art(1)), musicNode(QStringLiteral("b"), art(1)),
                           musicNode(QStringLiteral("c"), art(2))}))
        << QStringList{art(1), art(2)};
    // Takes the whole data object, where musicNode() fixes the kind and has no subtitle: the rows
    // about covers need the artist and the album title as well.
    const auto card = [](const QString &id, const QJsonObject &data, int picture) {
        QJsonObject withArt = data;
        withArt.insert(QStringLiteral("artworkUrl"), art(picture));
        return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                           {QStringLiteral("type"), QStringLiteral("music")},
                                                           {QStringLiteral("data"), withArt}})
                                     .toJson(QJsonDocument::Compact));
    };
    const QJsonObject dummy{{QStringLiteral("kind"), QStringLiteral("album")},
                            {QStringLiteral("title"), QStringLiteral("Dummy")},
                            {QStringLiteral("subtitle"), QStringLiteral("Portishead")}};
    // The song names its album "dummy" and the album card is titled "Dummy", so the match between
    // them must ignore capitals.
    const QJsonObject roads{{QStringLiteral("kind"), QStringLiteral("song")},
                            {QStringLiteral("title"), QStringLiteral("Roads")},
                            {QStringLiteral("subtitle"), QStringLiteral("Portishead")},
                            {QStringLiteral("albumTitle"), QStringLiteral("dummy")}};
    const QJsonObject glory{{QStringLiteral("kind"), QStringLiteral("song")},
                            {QStringLiteral("title"), QStringLiteral("Glory Box")},
                            {QStringLiteral("subtitle"), QStringLiteral("Portishead")},
                            {QStringLiteral("albumTitle"), QStringLiteral("Portishead")}};
    // Roads comes first and brings picture 1. The album Dummy is the same record, so picture 2 is
    // left out although its address differs. Glory Box names another album by the same artist and
    // keeps picture 3.
    QTest::newRow("an album and its song under other addresses show one cover")
        << std::optional<QString>(
               documentOf({card(QStringLiteral("a"), roads, 1), card(QStringLiteral("b"), dummy, 2),
                           card(QStringLiteral("c"), glory, 3)}))
        << QStringList{art(1), art(3)};
    QStringList six;
    for (int i = 1; i <= 6; ++i)
        six.append(musicNode(QStringLiteral("n%1").arg(i), art(i)));
    QTest::newRow("six pictures: the first four in document order")
        << std::optional<QString>(documentOf(six)) << QStringList{art(1), art(2), art(3), art(4)};
    // Seven nodes fail for one reason each, and the eighth passes. Type and scheme are matched
    // with their capitals, plain http is accepted as well as https, and a node whose data is a
    // string is skipped without spoiling the rest.
    QTest::newRow("other kinds, capitals, other schemes, numbers and gaps are skipped")
        << std::optional<QString>(documentOf({
               musicNode(QStringLiteral("a"), art(1), QStringLiteral("note")),
               musicNode(QStringLiteral("b"), art(2), QStringLiteral("Music")),
               musicNode(QStringLiteral("c"), QStringLiteral("HTTPS://img.example/3.jpg")),
               musicNode(QStringLiteral("d"), QStringLiteral("lirn-art://item/4")),
               musicNode(QStringLiteral("e"), 5),
               musicNode(QStringLiteral("f"), QJsonValue::Undefined),
               QStringLiteral("{\"id\":\"g\",\"type\":\"music\",\"data\":\"x\"}"),
               musicNode(QStringLiteral("h"), QStringLiteral("http://img.example/plain.jpg")),
           }))
        << QStringList{QStringLiteral("http://img.example/plain.jpg")};
}

void BoardsHomeTest::collagePicksArtwork() {
    QFETCH(std::optional<QString>, document);
    QFETCH(QStringList, expected);
    QCOMPARE(BoardCollage::extractArtURLs(document), expected);
}

// The cells are listed row by row, each with the index of the picture it shows.
void BoardsHomeTest::collageCellsRepeatThePictures_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("cells");
    QTest::newRow("one picture fills the square") << 1 << QList<int>{0};
    QTest::newRow("two: the rows repeat") << 2 << QList<int>{0, 1, 0, 1};
    QTest::newRow("three: the fourth cell is the first") << 3 << QList<int>{0, 1, 2, 0};
    QTest::newRow("four: one each") << 4 << QList<int>{0, 1, 2, 3};
}

void BoardsHomeTest::collageCellsRepeatThePictures() {
    QFETCH(int, count);
    QFETCH(QList<int>, cells);
    // The number of cells in a row follows from the number of pictures: 1 for one picture, 2 from
    // two pictures on. With three pictures, row 1, column 1 is the fourth cell and goes back to
    // picture 0.
    const int side = BoardCollage::side(count);
    QList<int> shown;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            shown.append(BoardCollage::addressIndex(row, column, count));
    QCOMPARE(shown, cells);
}

void BoardsHomeTest::cardCountReadsAsWords_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // The number is cast because the column holds qint64, and a plain int would be refused as
    // another type.
    QTest::newRow("none") << qint64(0) << QStringLiteral("0 cards");
    QTest::newRow("one") << qint64(1) << QStringLiteral("1 card");
    QTest::newRow("two") << qint64(2) << QStringLiteral("2 cards");
}

void BoardsHomeTest::cardCountReadsAsWords() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(BoardsHomeModel::cardCountText(count), text);
}

void BoardsHomeTest::columnsFitTheWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("left");
    // 1000 - 72 = 928 between the paddings: 4 columns of (928 - 72) / 4.
    QTest::newRow("columns stretch to fill the width") << 1000.0 << 4 << 214.0 << 36.0;
    // Two columns at most 226 wide leave room either side: the grid is centred.
    QTest::newRow("two columns share what is left") << 500.0 << 2 << 202.0 << 36.0;
    // Between the paddings 528 is left, and two columns with a gap of 24 would be 252 wide each.
    // Held to 226 they take 476 in all, so the grid starts at (600 - 476) / 2 = 62.
    QTest::newRow("wider than the columns may grow: centred") << 600.0 << 2 << 226.0 << 62.0;
    // 150 - 72 leaves 78 between the paddings. The single column shrinks to that width instead of
    // the count falling to 0.
    QTest::newRow("too narrow for one column: still one") << 150.0 << 1 << 78.0 << 36.0;
}

void BoardsHomeTest::columnsFitTheWidth() {
    QFETCH(double, width);
    QFETCH(int, columns);
    QFETCH(double, columnWidth);
    QFETCH(double, left);
    const BoardsHomeLayout layout = BoardsHomeLayout::make(width, 5, 40);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.columnWidth, columnWidth);
    QCOMPARE(layout.left, left);
}

// Returns null when the home did not come up, so callers check the result. It can be called again
// to come back from a board and does not activate the window: tests that type must see to the
// focus themselves.
BoardsHomeView *BoardsHomeTest::showHome(ContentView &view) {
    view.show();
    view.setBrowsing(false);
    view.setShowingHome(true);
    auto *home = view.findChild<BoardsHomeView *>();
    return home && home->isVisible() ? home : nullptr;
}

// The point is in the viewport's coordinates, so mouse events made from it must go to the viewport
// and not to the grid around it. Row 0 is the "New Board" tile.
QPoint BoardsHomeTest::centreOf(BoardsHomeView *home, int row) {
    return home->grid()->visualRect(home->model()->index(row)).center();
}

// The event is handled before sendEvent() returns, so the menu must open without blocking. Menus
// from earlier calls may still be children of the home, which is why the visible one is looked
// for. Null means that no menu came up.
QMenu *BoardsHomeTest::openMenu(BoardsHomeView *home, int row) {
    const QPoint at = centreOf(home, row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, home->grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(home->grid()->viewport(), &event);
    for (QMenu *menu : home->findChildren<QMenu *>(QStringLiteral("boardTileMenu")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// Triggering an action from code does not close its menu, so that is done here. A text that no
// entry has chooses nothing, and the menu must not be null.
static void choose(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions())
        if (action->text() == text)
            action->trigger();
    menu->close();
}

// Starts from a store with no boards and goes through the button to the first one. The empty
// screen and the grid must change places: while the invitation shows, the grid is hidden.
void BoardsHomeTest::noBoardsShowsOnlyTheInvitation() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    QVERIFY(home->showsEmptyState());
    QVERIFY(!home->grid()->isVisible());
    QCOMPARE(home->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
             QStringLiteral("Your first board"));
    QCOMPARE(home->emptyState()->findChild<QLabel *>(QStringLiteral("emptyDetail"))->text(),
             QStringLiteral("Collect songs, albums and artists on a canvas."));
    auto *action = home->emptyState()->findChild<QPushButton *>(QStringLiteral("emptyAction"));
    QCOMPARE(action->text(), QStringLiteral("New Board"));
    action->click();
    // The window made the board and opened it; the home now has its grid.
    QCOMPARE(view.saving().boards().size(), 1);
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(view.saving().boards().first().id));
    QVERIFY(!view.isBoardsHomeVisible());
    QVERIFY(!home->showsEmptyState());
    // The "New Board" tile and the board just made.
    QCOMPARE(home->model()->rowCount(), 2);
}

// The filled button of an empty screen (the boards home's and Browse's) shows where the
// keyboard is; its own look drew no focus at all.
void BoardsHomeTest::theInvitationsButtonShowsTheKeyboardFocus() {
    // The picture taken while the field has the focus is compared with one taken after Tab has
    // moved it to the button, so what differs around the button is its focus look.
    QFETCH(QString, appearance);
    AfterAField placed(appearance);
    QWidget &window = placed.window;
    QLineEdit *before = placed.before;
    auto *empty = new BrowseEmpty(&placed.theme, &window);
    // The button's action does nothing, because the test looks at how the button is drawn and does
    // not press it.
    empty->setContent({QStringLiteral("Your first board"), QStringLiteral("Collect songs."),
                       QStringLiteral("New Board"), [] {}});
    placed.column->addWidget(empty, 1);
    window.resize(500, 400);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    auto *action = empty->findChild<QPushButton *>(QStringLiteral("emptyAction"));
    // Lets the focus change and its repaint finish before the picture is taken; the same is done
    // again after the Tab.
    QCoreApplication::processEvents();
    const QImage plain = empty->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(action->hasFocus());
    QCoreApplication::processEvents();
    // A ring along the button's edge, 3:1 against what was there.
    const QList<double> sides =
        ringContrasts(plain, empty->grab().toImage(), QRectF(action->geometry()).adjusted(4, 4, -4, -4));
    // Each side was moved in by 4 pixels, and the probe goes 1 to 7 pixels outward from there. It
    // therefore reads from 3 pixels inside the button's edge to 3 outside, and finds a ring drawn
    // on either side of the edge.
    for (double side : sides)
        QVERIFY2(side >= 3, qPrintable(QString::number(side)));
}

// Three boards of different ages are opened in the three ways a tile offers: a click, the menu,
// and the "New Board" tile. After each one the window's selected tab tells whether the request
// arrived.
void BoardsHomeTest::tilesShowNewestFirstAndOpenThroughTheWindow() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard a = addBoard(w, QStringLiteral("Alpha"), 30, std::nullopt, 1);
    const CanvasBoard b = addBoard(w, QStringLiteral("Beta"), 20, std::nullopt, 2);
    const CanvasBoard c = addBoard(w, QStringLiteral("Gamma"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    QCOMPARE(cellNames(home->model()), (QStringList{QStringLiteral("New Board"), QStringLiteral("Gamma"),
                                                    QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    // Row 3 is Alpha, the oldest board, which was stored with one card.
    QCOMPARE(home->model()->index(3).data(BoardsHomeModel::cardCountTextRole).toString(),
             QStringLiteral("1 card"));

    QTest::mouseClick(home->grid()->viewport(), Qt::LeftButton, {}, centreOf(home, 2));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(b.id));
    QVERIFY(view.isBoardShowing());

    // "Open Board" from the menu, then the "New Board" tile.
    QVERIFY(showHome(view));
    QMenu *menu = openMenu(home, 3);
    QVERIFY(menu);
    // Separators are written down as a bar, so one comparison checks the entries, their order and
    // where the line stands between them.
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("Open Board"), QStringLiteral("Rename"),
                                   QStringLiteral("|"), QStringLiteral("Delete Board")}));
    choose(menu, QStringLiteral("Open Board"));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(a.id));

    QVERIFY(showHome(view));
    // Row 0 makes a board instead of opening one: the stored three become four, and the selected
    // tab is no longer Alpha's.
    QTest::mouseClick(home->grid()->viewport(), Qt::LeftButton, {}, centreOf(home, 0));
    QCOMPARE(view.saving().boards().size(), 4);
    QVERIFY(view.tabs().selectedBoardID() != std::optional<QUuid>(a.id));
    QVERIFY(showHome(view));
    // The new board comes right after the "New Board" tile; the others keep their tiles.
    QCOMPARE(home->model()->index(1).data(BoardsHomeModel::boardIDRole).toUuid(),
             *view.tabs().selectedBoardID());
    // Gamma was the newest at row 1, and the new board moves it down by exactly one.
    QCOMPARE(home->model()->rowOf(c.id), 2);
}

// The menu entry marks the board as awaiting deletion and brings up the question. The row is
// checked before and after the answer, to show that the home does not drop the tile by itself.
void BoardsHomeTest::deleteOnlyAsksTheWindow() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    addBoard(w, QStringLiteral("Keep"), 20);
    const CanvasBoard doomed = addBoard(w, QStringLiteral("Doomed"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    QCOMPARE(home->model()->rowOf(doomed.id), 1);
    choose(openMenu(home, 1), QStringLiteral("Delete Board"));
    QCOMPARE(view.pendingDeletion()->id, doomed.id);
    // The tile stays until the window has deleted the board.
    QCOMPARE(home->model()->rowOf(doomed.id), 1);
    auto *alert = view.findChild<QMessageBox *>(QStringLiteral("deleteBoardAlert"));
    QVERIFY(alert);
    // The button is found by its text, so the test does not depend on the order in which the
    // buttons are laid out.
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == QStringLiteral("Delete Board"))
            button->click();
    // Read through a fresh connection to the file, so the board must be gone from the store and
    // not just from the window's list.
    QVERIFY(!w.storedBoard(doomed.id));
    QCOMPARE(home->model()->rowOf(doomed.id), -1);
    QCOMPARE(home->model()->rowCount(), 2);
}

// "moved" says whether the board's date of change must be later afterwards. A name that was really
// entered is written even if it equals the old one, while blanks or Escape write nothing.
void BoardsHomeTest::renameInPlace_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("moved");
    QTest::newRow("blanks around the name are dropped")
        << QStringLiteral("  Night Drive   ") << int(Qt::Key_Return) << QStringLiteral("Night Drive") << true;
    QTest::newRow("the unchanged name is written again and moves the date")
        << QStringLiteral("Before ") << int(Qt::Key_Return) << QStringLiteral("Before") << true;
    QTest::newRow("only blanks keep the old name")
        << QStringLiteral("    ") << int(Qt::Key_Return) << QStringLiteral("Before") << false;
    QTest::newRow("Escape keeps the old name")
        << QStringLiteral("Other") << int(Qt::Key_Escape) << QStringLiteral("Before") << false;
}

void BoardsHomeTest::renameInPlace() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, stored);
    QFETCH(bool, moved);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = addBoard(w, QStringLiteral("Before"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    choose(openMenu(home, 1), QStringLiteral("Rename"));
    BoardsHomeRenameField *field = home->grid()->renameField();
    QCOMPARE(home->renamingBoardID(), std::optional<QUuid>(board.id));
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QStringLiteral("Before"));
    // The field sits on the tile's name line, under its square.
    const QRect tile = home->grid()->visualRect(home->model()->index(1));
    QVERIFY(tile.contains(field->geometry().center()));
    // A tile is a square as wide as the tile with its text beneath, so the name line starts no
    // higher than the tile's top plus its width.
    QVERIFY(field->geometry().top() >= tile.top() + tile.width());

    // What is typed next then replaces the old name; otherwise it would be mixed with "Before".
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(!home->renamingBoardID());
    QVERIFY(!field->isVisible());
    const std::optional<CanvasBoard> after = w.storedBoard(board.id);
    QCOMPARE(after->name, stored);
    // The board was dated ten minutes back, so a write made now gives a clearly later date, and no
    // write leaves the two equal.
    QCOMPARE(after->updatedAt > board.updatedAt, moved);
    QCOMPARE(home->model()->index(1).data().toString(), stored);
    // The key that ended the rename opens nothing.
    QVERIFY(view.isBoardsHomeVisible());
}

// One field serves all the tiles, so starting a second rename, opening a board or leaving the home
// must each end the first one. The stored names are read again to show that the dropped text went
// nowhere.
void BoardsHomeTest::renameGivesWayToOtherTiles() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard first = addBoard(w, QStringLiteral("First"), 20);
    const CanvasBoard second = addBoard(w, QStringLiteral("Second"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    BoardsHomeRenameField *field = home->grid()->renameField();
    // The newer board comes first: Second is at row 1 and First at row 2.
    const int firstRow = home->model()->rowOf(first.id);
    const int secondRow = home->model()->rowOf(second.id);

    // A click on the tile being renamed does nothing; its menu still opens it.
    choose(openMenu(home, firstRow), QStringLiteral("Rename"));
    QTest::mouseClick(home->grid()->viewport(), Qt::LeftButton, {}, centreOf(home, firstRow));
    QVERIFY(view.isBoardsHomeVisible());
    QCOMPARE(home->renamingBoardID(), std::optional<QUuid>(first.id));

    // "Rename" on another tile drops the first field unwritten and opens the second.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Dropped"));
    choose(openMenu(home, secondRow), QStringLiteral("Rename"));
    QCOMPARE(home->renamingBoardID(), std::optional<QUuid>(second.id));
    // The one field has been filled anew for the other tile, so the "Dropped" typed before must be
    // gone from it.
    QCOMPARE(field->text(), QStringLiteral("Second"));
    // The focus goes to the field once it is in place (the window need not be active for that).
    QVERIFY(waitUntil([&] { return field->window()->focusWidget() == field; }, 5000));
    QCOMPARE(w.storedBoard(first.id)->name, QStringLiteral("First"));

    // A click on another tile opens it; the pending rename is not written and does not
    // survive leaving the home.
    QTest::keyClicks(field, QStringLiteral("Dropped too"));
    QTest::mouseClick(home->grid()->viewport(), Qt::LeftButton, {}, centreOf(home, firstRow));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(first.id));
    QCOMPARE(w.storedBoard(second.id)->name, QStringLiteral("Second"));
    // The home fades out before it is gone.
    QVERIFY(waitUntil([&] { return !home->isVisible(); }));
    QVERIFY(showHome(view));
    QVERIFY(!home->renamingBoardID());
    QVERIFY(!field->isVisible());
    // With a rename open on a tile, the menu's "Open Board" must still open that same tile,
    // although a click on it does nothing.
    choose(openMenu(home, firstRow), QStringLiteral("Rename"));
    choose(openMenu(home, firstRow), QStringLiteral("Open Board"));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(first.id));
}

// The "New Board" tile is no board and has no id, so its hover is told apart by a flag of its own.
// At no time may both the flag and an id be set.
void BoardsHomeTest::hoverFollowsThePointer() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard a = addBoard(w, QStringLiteral("A"), 20);
    const CanvasBoard b = addBoard(w, QStringLiteral("B"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    QWidget *viewport = home->grid()->viewport();
    QTest::mouseMove(viewport, centreOf(home, 0));
    QVERIFY(home->hoveringNewBoard());
    QVERIFY(!home->hoveredBoardID());
    // Straight from one tile onto its neighbour: only the neighbour is lit.
    QTest::mouseMove(viewport, centreOf(home, home->model()->rowOf(a.id)));
    QCOMPARE(home->hoveredBoardID(), std::optional<QUuid>(a.id));
    QVERIFY(!home->hoveringNewBoard());
    QTest::mouseMove(viewport, centreOf(home, home->model()->rowOf(b.id)));
    QCOMPARE(home->hoveredBoardID(), std::optional<QUuid>(b.id));
    // The gap between two tiles belongs to neither.
    const QRect left = home->grid()->visualRect(home->model()->index(1));
    // The gaps between columns are 24 wide (columnsFitTheWidth_data has 72 for three of them), so
    // 12 past the right edge of a tile is about the middle of the gap.
    QTest::mouseMove(viewport, QPoint(left.right() + 12, left.center().y()));
    QVERIFY(!home->hoveredBoardID());
}

void BoardsHomeTest::collageShowsTheDocumentsPictures() {
    // Declared before the window's fixture, so the server is destroyed after it and is still there
    // for whatever the window asks while closing.
    LoopbackHttpServer images;
    QVERIFY(images.isListening());
    images.respond("GET", QStringLiteral("/red.png"), CannedResponse::bytes(png(Qt::red), "image/png"));
    images.respond("GET", QStringLiteral("/green.png"), CannedResponse::bytes(png(Qt::green), "image/png"));
    images.respond("GET", QStringLiteral("/broken.png"), CannedResponse::empty(404));
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const QString red = images.url(QStringLiteral("/red.png")).toString();
    const QString green = images.url(QStringLiteral("/green.png")).toString();
    const QString broken = images.url(QStringLiteral("/broken.png")).toString();
    // Three addresses give two cells a side, filled with 0, 1, 2 and again 0. The third one
    // answers 404, so one cell must stay without a picture.
    const CanvasBoard three =
        addBoard(w, QStringLiteral("Three"), 10,
                 documentOf({musicNode(QStringLiteral("a"), red), musicNode(QStringLiteral("b"), green),
                             musicNode(QStringLiteral("c"), broken)}),
                 3);
    ContentView &view = w.window();
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    QWidget *viewport = home->grid()->viewport();
    // Row 1 is the board. The layout's coordinates match the viewport's as long as the grid is not
    // scrolled.
    const QRectF square = home->grid()->gridLayout().squareRect(1);
    // x and y are shares of the square: 0.25 and 0.75 land in the middle of a cell in a collage of
    // two by two, away from its edges. Each call grabs the viewport again and so makes it paint.
    auto colourAt = [&](double x, double y) {
        const QImage shot = viewport->grab().toImage();
        return shot.pixelColor(
            QPointF(square.left() + square.width() * x, square.top() + square.height() * y).toPoint() *
            shot.devicePixelRatio());
    };
    // Three pictures: [red, green] over [broken, red]; the one that fails stays a plain cell.
    QVERIFY(waitUntil([&] {
        return colourAt(0.25, 0.25) == QColor(Qt::red) && colourAt(0.75, 0.25) == QColor(Qt::green);
    }));
    // The fourth cell repeats picture 0, which is red.
    QCOMPARE(colourAt(0.75, 0.75), QColor(Qt::red));
    // The tile has been painted several times by now, and still the failed picture may have been
    // asked for just once: painting alone must not repeat the request.
    QVERIFY(waitUntil([&] { return images.requestsTo(QStringLiteral("/broken.png")).size() == 1; }));
    const Theme *theme = w.view->findChild<Theme *>();
    QCOMPARE(colourAt(0.25, 0.75), paletteColor(PaletteColor::surfaceBackground, theme && theme->isDark()));
    // A failed picture is asked for once more the next time the home shows.
    view.openBoard(three);
    // The home has to be really gone before it is shown again, or this would not count as its next
    // showing.
    QVERIFY(waitUntil([&] { return !home->isVisible(); }));
    QVERIFY(showHome(view));
    // The colour is not used; the call is there for the painting that its grab brings about.
    colourAt(0.5, 0.5);
    QVERIFY(waitUntil([&] { return images.requestsTo(QStringLiteral("/broken.png")).size() == 2; }));
}

// The view works alone here, without a window or stores. The documents are read on pool threads
// and the results come back through the event loop, so a slow result for an old document could
// arrive after a newer one.
void BoardsHomeTest::onlyTheNewestDocumentsCollageShows() {
    Theme theme(nullptr, nullptr);
    BoardsHomeView home(&theme);
    CanvasBoard board(QStringLiteral("Board"), QString(), QString());
    board.tldrawSnapshotJSON = documentOf({musicNode(QStringLiteral("a"), art(1))});
    home.setBoards({board});
    BoardsHomeModel *model = home.model();
    // Nothing is read until the tile asks.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(model->index(1).data(BoardsHomeModel::artURLsRole).toStringList().isEmpty());
    // Asks for the addresses as a tile does. The answer comes later, through the model's role,
    // which the wait below watches.
    model->artURLs(1);
    QVERIFY(waitUntil([&] {
        return model->index(1).data(BoardsHomeModel::artURLsRole).toStringList() == QStringList{art(1)};
    }));

    // The document is replaced twice with no events handled in between, so the read for the second
    // document is out of date before its result can arrive.
    board.tldrawSnapshotJSON = documentOf({musicNode(QStringLiteral("b"), art(2))});
    home.setBoards({board});
    board.tldrawSnapshotJSON = documentOf({musicNode(QStringLiteral("c"), art(3))});
    home.setBoards({board});
    // Until a result arrives the old addresses stay.
    QCOMPARE(model->index(1).data(BoardsHomeModel::artURLsRole).toStringList(), QStringList{art(1)});
    // Both steps are needed in this order: the reads must end before their results can be
    // delivered. Whichever read finished last, the third document's address has to show.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(model->index(1).data(BoardsHomeModel::artURLsRole).toStringList(), QStringList{art(3)});
}

// Unlike showHome(), this goes through an active window and the posted command, which gives the
// grid the keyboard. Null means that the window did not become active, or the home did not go away
// or come back. The width of 760 gives the three columns that the key test counts on.
BoardsHomeView *BoardsHomeTest::showHomeByCommand(ContentView &view, const CanvasBoard &open) {
    view.resize(760, 800);
    view.show();
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view))
        return nullptr;
    auto *home = view.findChild<BoardsHomeView *>();
    view.openBoard(open);
    // Opening a board hides the home only after a while. Posting the command sooner would not show
    // that it brings back a home that was gone.
    if (!home || !waitUntil([&] { return !home->isVisible(); }))
        return nullptr;
    // The home must be visible as soon as this returns, because the next line looks without
    // running any events.
    CommandCenter::defaultCenter().post(CommandCenter::showHomeName);
    return home->isVisible() ? home : nullptr;
}

void BoardsHomeTest::keysMoveAndOpenTheCurrentTile_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<int>("opened");
    // Seven cells in three columns: "New Board" and boards 1 and 2; 3 to 5; 6 alone.
    const int enter = Qt::Key_Return;
    // With no key pressed, Return acts on cell 0: the home comes up with "New Board" as its
    // current tile, although another board was open.
    QTest::newRow("the first tile makes a new board") << QList<int>{} << enter << 0;
    QTest::newRow("Right moves along the row") << QList<int>{Qt::Key_Right} << enter << 1;
    QTest::newRow("Right at the row's end goes on to the next row")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << enter << 3;
    QTest::newRow("Left comes back") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << enter << 1;
    QTest::newRow("Down moves a row down") << QList<int>{Qt::Key_Right, Qt::Key_Down} << enter << 4;
    // Two steps right reach cell 2 and the first Down cell 5. Below that would be cell 8, which
    // does not exist, so the second Down ends on cell 6.
    QTest::newRow("Down over a short last row: its last tile")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down} << enter << 6;
    // End goes to cell 6, the first and only one in the last row, and the cell above it is 3.
    QTest::newRow("Up from the last row") << QList<int>{Qt::Key_End, Qt::Key_Up} << enter << 3;
    QTest::newRow("nothing before the first tile") << QList<int>{Qt::Key_Left, Qt::Key_Up} << enter << 0;
    QTest::newRow("End, then Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << enter << 0;
    // Confirmed with the keypad's Enter, so this row also shows that both Enter keys open a tile.
    QTest::newRow("nothing after the last tile")
        << QList<int>{Qt::Key_End, Qt::Key_Right, Qt::Key_Down} << int(Qt::Key_Enter) << 6;
}

// From a board, the home's keyboard command gives the grid the keyboard; the keys move the
// current tile and Return opens it as a click does.
void BoardsHomeTest::keysMoveAndOpenTheCurrentTile() {
    QFETCH(QList<int>, keys);
    QFETCH(int, confirm);
    QFETCH(int, opened);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // An empty board stands for the "New Board" tile, so that an index in this list is the number
    // of the cell on the screen.
    QList<CanvasBoard> cells{CanvasBoard()};
    for (int cell = 1; cell <= 6; ++cell)
        cells.append(addBoard(w, QStringLiteral("Cell %1").arg(cell), cell * 10));
    ContentView &view = w.window();
    // Cell 5 is the board left open, and no row of the data expects it. A key press that opened
    // nothing therefore cannot pass by finding the right board already selected.
    BoardsHomeView *home = showHomeByCommand(view, cells.at(5));
    QVERIFY(home);
    BoardsHomeGrid *grid = home->grid();
    QCOMPARE(grid->gridLayout().columns, 3);
    QVERIFY(grid->hasFocus());
    for (int key : keys)
        QTest::keyClick(grid, Qt::Key(key));
    QTest::keyClick(grid, Qt::Key(confirm));
    // Cell 0 adds a seventh board, which is selected and takes row 1. The other cells select a
    // stored board and must leave the count at six.
    if (opened == 0) {
        QCOMPARE(view.saving().boards().size(), 7);
        QCOMPARE(home->model()->rowOf(*view.tabs().selectedBoardID()), 1);
    } else {
        QCOMPARE(view.saving().boards().size(), 6);
        QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(cells.at(opened).id));
    }
    QVERIFY(view.isBoardShowing());
    // Once the home is gone, the keyboard is on the board.
    QVERIFY(waitUntil([&] { return !home->isVisible(); }));
    // The focus may be on a widget inside the canvas, so its ancestors are asked instead of
    // comparing with the canvas itself.
    QVERIFY(view.focusWidget() && view.canvasView()->isAncestorOf(view.focusWidget()));
}

// Shown by the pointer (the tab bar's home button), the home leaves no keyboard focus in the
// board it covers, and shows no ring for it either; Tab then reaches the grid.
void BoardsHomeTest::homeShownByThePointerTakesTheKeyboardFromTheBoard() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard first = addBoard(w, QStringLiteral("First"), 10);
    ContentView &view = w.window();
    view.resize(760, 800);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *home = view.findChild<BoardsHomeView *>();
    QVERIFY(home);
    view.openBoard(first);
    QVERIFY(waitUntil([&] { return !home->isVisible(); }));
    QWidget *canvas = view.canvasView();
    QVERIFY(canvas);
    canvas->setFocus(Qt::MouseFocusReason);
    // The canvas may hand the focus on to a widget inside it, and either counts. Without this
    // check the test would prove nothing, since the home has to take the focus away from
    // somewhere.
    QVERIFY(canvas->hasFocus() || canvas->isAncestorOf(view.focusWidget()));
    auto *tabBar = view.findChild<TopTabBarView *>();
    QVERIFY(tabBar);
    QAbstractButton *homeButton = tabBar->toolbarButton(QStringLiteral("home"));
    QVERIFY(homeButton);
    QTest::mouseClick(homeButton, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return home->isVisible(); }));
    QWidget *focused = view.focusWidget();
    // No focus at all is fine as well. What must not happen is that keys still go to the board
    // hidden behind the home.
    QVERIFY2(!focused || (focused != canvas && !canvas->isAncestorOf(focused)),
             qPrintable(focused ? focused->metaObject()->className() : "none"));
    QVERIFY(!home->grid()->hasFocus());
    // Sent to the window itself, since after the click perhaps no widget in it has the focus.
    QTest::keyClick(&view, Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return home->grid()->hasFocus(); }));
}

// The toolbar's buttons are Tab stops behind the home's own, a control the home makes once it
// shows included; from the last button Tab goes round to the grid.
void BoardsHomeTest::theToolbarFollowsTheHomeByTab() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    addBoard(w, QStringLiteral("First"), 10);
    ContentView &view = w.window();
    view.resize(1024, 700);
    BoardsHomeView *home = showHome(view);
    QVERIFY(home);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Qt's Tab order follows the order in which widgets are made, so a field made this late would
    // by default come after the toolbar's buttons. The window has to move it in front of them.
    auto *later = new QLineEdit(home);
    later->setObjectName(QStringLiteral("later"));
    later->setGeometry(0, 0, 120, 24);
    later->show();
    BoardsHomeGrid *grid = home->grid();
    grid->setFocus(Qt::OtherFocusReason);
    QStringList reached;
    // Twenty steps are the limit, so a Tab order that misses the grid ends in a failed comparison
    // and not in an endless loop.
    for (int i = 0; i < 20; ++i) {
        // The key goes to whichever widget has the focus now, as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        reached.append(focused == grid ? QStringLiteral("grid")
                       : focused       ? focused->objectName()
                                       : QStringLiteral("none"));
        if (focused == grid)
            break;
    }
    // Just the end of the round is fixed: the two toolbar buttons, then the grid. What comes
    // before them may change, as long as the late field is among it.
    const QStringList last = reached.mid(reached.size() - 3);
    QCOMPARE(last, (QStringList{QStringLiteral("home"), QStringLiteral("browse"), QStringLiteral("grid")}));
    QVERIFY2(reached.contains(QStringLiteral("later")), qPrintable(reached.join(u' ')));
    // The way back must match: one step backwards from the grid is the last button of the toolbar.
    QTest::keyClick(grid, Qt::Key_Backtab);
    auto *tabBar = view.findChild<TopTabBarView *>();
    QCOMPARE(QApplication::focusWidget(), tabBar->toolbarButton(QStringLiteral("browse")));
}

void BoardsHomeTest::menuKeyOpensTheCurrentTilesMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("the menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    // As the window system hands the menu key on: a keyboard context menu event to the window.
    QTest::newRow("the window's keyboard menu event") << 0 << int(Qt::NoModifier);
}

// The menu comes up at the current tile; from it a rename ends with the keyboard back there.
void BoardsHomeTest::menuKeyOpensTheCurrentTilesMenu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard older = addBoard(w, QStringLiteral("Older"), 20);
    const CanvasBoard newer = addBoard(w, QStringLiteral("Newer"), 10);
    ContentView &view = w.window();
    BoardsHomeView *home = showHomeByCommand(view, newer);
    QVERIFY(home);
    BoardsHomeGrid *grid = home->grid();
    // Key 0 stands for the row without a key press. That event goes to the native window, as one
    // from the system would, and has to find its way from there to the grid.
    const auto pressMenuKey = [&] {
        if (key != 0) {
            QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            return;
        }
        // The position is the window's corner and says nothing about a tile, so the grid has to
        // place the menu by its current tile.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
        QApplication::sendEvent(view.windowHandle(), &event);
    };
    const auto shownMenu = [&]() -> QMenu * {
        for (QMenu *menu : home->findChildren<QMenu *>(QStringLiteral("boardTileMenu")))
            if (menu->isVisible())
                return menu;
        return nullptr;
    };
    // The "New Board" tile has no menu.
    pressMenuKey();
    QVERIFY(!shownMenu());

    // The newer board is at row 1 and the older at row 2, so two steps right from "New Board" make
    // the older one current.
    const int row = home->model()->rowOf(older.id);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().row(), row);
    pressMenuKey();
    QMenu *menu = shownMenu();
    QVERIFY(menu);
    // The layout counts from the top of the whole grid and a menu's geometry is on the screen, so
    // the square is moved up by the scrolled distance and then by the viewport's place on the
    // screen.
    const QRect square = grid->gridLayout().squareRect(row).toRect().translated(
        grid->viewport()->mapToGlobal(QPoint(0, -grid->verticalScrollBar()->value())));
    QVERIFY2(square.contains(menu->geometry().topLeft()), "the menu opens at the tile");
    choose(menu, QStringLiteral("Rename"));
    BoardsHomeRenameField *field = home->grid()->renameField();
    // (The closed menu need not give the window back its activation.)
    QVERIFY(waitUntil([&] { return view.focusWidget() == field; }, 5000));
    // Nothing is selected here first, and the stored name must still be exactly "Renamed": the
    // field has to open so that typing replaces the old name.
    QTest::keyClicks(field, QStringLiteral("Renamed"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(w.storedBoard(older.id)->name, QStringLiteral("Renamed"));
    QVERIFY(view.isBoardsHomeVisible());
    // The focus must return to the grid, with the same tile current, so the user can go on with
    // the keys from there.
    QCOMPARE(view.focusWidget(), grid);
    QCOMPARE(grid->currentIndex().row(), row);
}

void BoardsHomeTest::focusRingOnlyWithTheKeyboard_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("ringed");
    // Three ways in two appearances make six rows. Tab alone leaves a ring; in the "away" rows the
    // ring is drawn first and must then disappear.
    for (const char *appearance : {"Light", "Dark"}) {
        const QString name = QString::fromLatin1(appearance);
        QTest::newRow(qPrintable(name + QStringLiteral(": Tab"))) << name << QStringLiteral("tab") << true;
        QTest::newRow(qPrintable(name + QStringLiteral(": a click")))
            << name << QStringLiteral("click") << false;
        QTest::newRow(qPrintable(name + QStringLiteral(": Tab, then the focus elsewhere")))
            << name << QStringLiteral("away") << false;
    }
}

// Tab reaches the grid and rings its current tile 3:1 against the page; a click takes no
// focus, and the ring goes with the focus.
void BoardsHomeTest::focusRingOnlyWithTheKeyboard() {
    QFETCH(QString, appearance);
    QFETCH(QString, way);
    QFETCH(bool, ringed);
    AfterAField placed(appearance);
    QWidget &window = placed.window;
    QLineEdit *before = placed.before;
    auto *home = new BoardsHomeView(&placed.theme, &window);
    placed.column->addWidget(home, 1);
    // One board gives two tiles. Row 0, "New Board", is both the tile that is clicked and the one
    // that gets the ring.
    home->setBoards({CanvasBoard(QStringLiteral("Board"), QString(), QString())});
    window.resize(600, 500);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    QWidget *viewport = home->grid()->viewport();
    // Taken while the field has the focus, so it shows the grid without a ring and is what the
    // later picture is measured against.
    const QImage plain = viewport->grab().toImage();

    if (way == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(home, 0));
        QVERIFY(before->hasFocus());
    } else {
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(home->grid()->hasFocus());
        // The focus leaves with a mouse reason, as it would if the user clicked into the field.
        if (way == QLatin1String("away"))
            before->setFocus(Qt::MouseFocusReason);
    }
    const QImage shown = viewport->grab().toImage();
    const QList<double> sides = ringContrasts(plain, shown, home->grid()->gridLayout().squareRect(0));
    const QString measured = QStringLiteral("left, right, top, bottom: %1, %2, %3, %4")
                                 .arg(sides.at(0), 0, 'f', 2)
                                 .arg(sides.at(1), 0, 'f', 2)
                                 .arg(sides.at(2), 0, 'f', 2)
                                 .arg(sides.at(3), 0, 'f', 2);
    // 1 means that nothing changed. A ring needs 3 on every side, while without one less than 1.2
    // is allowed, which leaves room for a slight change. The message gives all four sides, to show
    // which one failed.
    for (double side : sides)
        QVERIFY2(ringed ? side >= 3 : side < 1.2, qPrintable(measured));
}

void BoardsHomeTest::scrollBarFollowsTheAppearance_data() {
    addAppearanceChanges("light, then dark while shown");
}

// More boards than the home shows: the grid's bar has a handle a user can find, on the page
// colour, also after the appearance changes.
void BoardsHomeTest::scrollBarFollowsTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    ChosenAppearance chosen(from);
    BoardsHomeView home(&chosen.theme);
    QList<CanvasBoard> boards;
    // With the "New Board" tile that makes 25 tiles, more than a view 500 high can hold, so the
    // grid has to scroll.
    for (int i = 0; i < 24; ++i)
        boards.append(CanvasBoard(QStringLiteral("Board %1").arg(i), QString(), QString()));
    home.setBoards(boards);
    home.resize(800, 500);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    // The view is already on screen here, so a bar that took its colours once when it was made
    // would still have the old ones.
    chosen.choose(to);
    // Delivers the queued events that the change of appearance may have left, so the bar is
    // measured in its new look.
    QCoreApplication::sendPostedEvents();
    QScrollBar *bar = home.grid()->verticalScrollBar();
    // Checked first, because a bar that is not shown would make the look at its handle
    // meaningless.
    QVERIFY2(bar->isVisible(), "the grid does not scroll");
    const QString problem =
        LayoutAudit::scrollBarProblem(bar, chosen.theme.color(PaletteColor::appBackground));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

LIRN_CANVAS_PAGE_TEST_MAIN(BoardsHomeTest)

#include "tst_boardshome.moc"
