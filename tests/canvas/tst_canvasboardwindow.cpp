// The board window on real store files with the real page: which board it shows, and that what
// the page reports (also right before closing) lands on the board in the store.

#include "CanvasPageTestMain.h"
#include "WaitUntil.h"
#include "canvas/CanvasBoardWindow.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasView.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "music/MusicItemSummary.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BuiltCanvasPage.h"
#include "support/TempXdg.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace lirn;
using namespace lirn::test;

namespace {

struct Workspace {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    TldrawCanvasBridge bridge{defaults};
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(xdg.dataHome()).value();

    QList<CanvasBoard> storedBoards() {
        // A fresh connection to the same files: what a restart would find.
        std::unique_ptr<LirnStorage> reopened = LirnStorage::open(xdg.dataHome()).value();
        return reopened->workspace().fetch<CanvasBoard>().value();
    }
    std::optional<CanvasBoard> storedBoard(const QUuid &id) {
        for (const CanvasBoard &board : storedBoards())
            if (board.id == id)
                return board;
        return std::nullopt;
    }
};

MusicItemSummary song(const QString &id, const QString &title) {
    MusicItemSummary item;
    item.id = id;
    item.title = title;
    item.subtitle = QStringLiteral("The Lanterns");
    return item;
}

} // namespace

class CanvasBoardWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyWorkspaceGetsANewBoard();
    void showsTheMostRecentlyUpdatedBoard();
    void reportedDocumentsAreSaved();
    void closingSavesWhatThePageStillHolds();
    void unreadableDocumentIsKeptAndReported();

private:
    QString m_root;
};

void CanvasBoardWindowTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasBoardWindowTest::emptyWorkspaceGetsANewBoard() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    QVERIFY(window.board());
    QCOMPARE(window.board()->name, QStringLiteral("Board 1"));
    const QList<CanvasBoard> stored = w.storedBoards();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().id, window.board()->id);
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    QCOMPARE(w.bridge.currentBoardID(), std::optional<QUuid>(window.board()->id));
}

void CanvasBoardWindowTest::showsTheMostRecentlyUpdatedBoard() {
    Workspace w;
    StoreContext &store = w.storage->workspace();
    CanvasBoard older(QStringLiteral("Older"), QString(), QStringLiteral("music.note"));
    CanvasBoard newer(QStringLiteral("Newer"), QString(), QStringLiteral("music.note"));
    CanvasBoard oldest(QStringLiteral("Created last, untouched since"), QString(),
                       QStringLiteral("music.note"));
    const QDateTime now = Clock::now();
    older.updatedAt = now.addDays(-2);
    newer.updatedAt = now.addSecs(-60);
    oldest.updatedAt = now.addDays(-30);
    store.insert(older);
    store.insert(newer);
    store.insert(oldest);
    QVERIFY(store.save().ok());

    CanvasBoardWindow window(store, &w.bridge, {}, nullptr, m_root);
    QCOMPARE(window.board()->id, newer.id);
    QCOMPARE(w.storedBoards().size(), 3);
}

void CanvasBoardWindowTest::reportedDocumentsAreSaved() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    const QUuid id = window.board()->id;
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));

    w.bridge.addMusicItem(song(QStringLiteral("1"), QStringLiteral("Harbour Lights")));
    QVERIFY(waitUntil([&] {
        const auto board = w.storedBoard(id);
        return board && board->tldrawSnapshotJSON &&
               board->tldrawSnapshotJSON->contains(QStringLiteral("Harbour Lights"));
    }));
    const CanvasBoard saved = *w.storedBoard(id);
    QCOMPARE(saved.cachedItemCount, 1);
    QVERIFY(saved.tldrawSnapshotJSON->contains(QStringLiteral("\"reactflow-1\"")));
    // The window's own record follows the store, so the next appearance loads what was saved.
    QCOMPARE(window.board()->tldrawSnapshotJSON, saved.tldrawSnapshotJSON);

    // A document for a board that is not shown still lands on that board; an unknown board is refused.
    CanvasBoard other(QStringLiteral("Other"), QString(), QStringLiteral("music.note"));
    w.storage->workspace().insert(other);
    QVERIFY(w.storage->workspace().save().ok());
    QVERIFY(window.storeSnapshot(
        other.id, QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}"), 0));
    QCOMPARE(
        w.storedBoard(other.id)->tldrawSnapshotJSON,
        std::optional<QString>(QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}")));
    QVERIFY(!window.storeSnapshot(QUuid::createUuid(), QStringLiteral("{}"), 0));
}

void CanvasBoardWindowTest::closingSavesWhatThePageStillHolds() {
    Workspace w;
    auto window = std::make_unique<CanvasBoardWindow>(
        w.storage->workspace(), &w.bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, m_root);
    const QUuid id = window->board()->id;
    window->show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));

    QSignalSpy finished(window.get(), &CanvasBoardWindow::closingFinished);
    w.bridge.addMusicItem(song(QStringLiteral("2"), QStringLiteral("Last Minute")));
    // Closed before the page's own report is due: the window asks the page for it.
    window->close();
    QVERIFY(window->isVisible());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!window->isVisible());
    const auto board = w.storedBoard(id);
    QVERIFY(board && board->tldrawSnapshotJSON);
    QVERIFY(board->tldrawSnapshotJSON->contains(QStringLiteral("Last Minute")));
}

void CanvasBoardWindowTest::unreadableDocumentIsKeptAndReported() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
    // A document holding a lone surrogate cannot be written into a script for the page.
    CanvasBoard damaged(QStringLiteral("Damaged"), QString(), QStringLiteral("music.note"));
    damaged.tldrawSnapshotJSON =
        QStringLiteral("{\"version\":\"reactflow-1\",\"x\":\"") + QChar(0xD800) + QStringLiteral("\"}");
    w.bridge.loadBoard(damaged);
    QVERIFY(!window.statusBar()->currentMessage().isEmpty());
    QCOMPARE(window.statusBar()->currentMessage(), w.bridge.boardLoadError());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasBoardWindowTest)

#include "tst_canvasboardwindow.moc"
