/*
 * Runs the browse screen inside a real main window. The test stores one board holding a single
 * album card, opens the albums section, triggers one entry of the tile's context menu and checks
 * what the window then stores and selects. The data rows name the entry and choose between two
 * outcomes: one more board made from the album, or the same number of boards with the existing one
 * selected. Either way the browse screen must end up hidden.
 */
#include "../browse/BrowseFixtures.h"
#include "WindowFixture.h"
#include "ui/home/BrowseSidebar.h"
#include "ui/home/BrowseTileView.h"
#include "ui/home/BrowseView.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Searches depth first, comparing a submenu's own title before its entries. The first exact match
// in menu order wins; null means that no level has the text.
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

/// The browse screen inside the main window: its board menus end in the window's own board
/// actions with the item the screen made.
class BrowseWindowTest : public QObject {
    Q_OBJECT

private slots:
    void boardMenusReachTheWindow_data();
    void boardMenusReachTheWindow();

private:
    // No canvas page: the window works without loading one.
    QTemporaryDir m_noPage;
};

void BrowseWindowTest::boardMenusReachTheWindow_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("newBoard");
    QTest::newRow("a new board named after the album") << QStringLiteral("New Board with Album") << true;
    QTest::newRow("the album added to the chosen board") << QStringLiteral("Studio") << false;
}

void BrowseWindowTest::boardMenusReachTheWindow() {
    QFETCH(QString, entry);
    QFETCH(bool, newBoard);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    CanvasBoard studio(QStringLiteral("Studio"), QString(), QStringLiteral("square.grid.2x2"));
    studio.tldrawSnapshotJSON =
        board(QStringLiteral("Studio"),
              QJsonArray{musicCard(QStringLiteral("album"), QStringLiteral("Blue Lines"),
                                   QStringLiteral("Massive Attack"))})
            .documentJSON;
    // Stored and saved before window() is called, so the album is already there when the browse
    // screen loads.
    w.storage->workspace().insert(studio);
    QVERIFY(w.storage->workspace().save().ok());

    ContentView &view = w.window();
    view.show();
    BrowseView *browse = view.findChild<BrowseView *>();
    QVERIFY(browse);
    QVERIFY(view.isBrowseVisible());
    // Loading ends asynchronously, and the tiles are counted only after it.
    QTRY_VERIFY_WITH_TIMEOUT(!browse->loading(), 20000);
    QTest::mouseClick(browse->sidebar()->sectionButton(BrowseSection::albums), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QList<BrowseTileView *> grids = browse->tileViews();
    QCOMPARE(grids.size(), 1);
    QCOMPARE(grids.first()->records().size(), 1);
    // With a null parent the unique_ptr is the menu's owner, so the menu has to outlive the action
    // triggered below. Index 0 is the one record just checked.
    std::unique_ptr<QMenu> menu(grids.first()->makeContextMenu(0, nullptr));
    QAction *action = actionNamed(menu.get(), entry);
    QVERIFY(action);
    const qsizetype before = w.storedBoards().size();
    action->trigger();

    if (newBoard) {
        // The window names the new board after the item and opens it.
        QTRY_COMPARE(w.storedBoards().size(), before + 1);
        // Holds a copy, so the board found stays valid after the list being looped over is gone.
        std::optional<CanvasBoard> made;
        for (const CanvasBoard &stored : w.storedBoards())
            if (stored.id != studio.id)
                made = stored;
        QVERIFY(made);
        QCOMPARE(made->name, QStringLiteral("Blue Lines"));
        QCOMPARE(made->subtitle, QStringLiteral("Massive Attack"));
        QTRY_COMPARE(view.selectedBoardID(), std::optional<QUuid>(made->id));
    } else {
        // Waiting for the selection first means the count below is read after the action has taken
        // effect.
        QTRY_COMPARE(view.selectedBoardID(), std::optional<QUuid>(studio.id));
        QCOMPARE(w.storedBoards().size(), before);
    }
    QVERIFY(!view.isBrowseVisible());
}

QTEST_MAIN(BrowseWindowTest)
#include "tst_browsewindow.moc"
