// A research session over the real bridge (scripts answered by a recording runner), a real
// store file and the loopback chat fake: the context comes from the page, the result is stored
// on the board and reaches the page, and the page's history request lists it. The rest of the
// research port reaches the bridge too, and answers nothing once the bridge is gone.
#include "BridgeFixture.h"
#include "ai/CloudLLMClient.h"
#include "ai/ResearchSession.h"
#include "canvas/BridgeResearchPage.h"
#include "platform/network/SharedNetwork.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/OpenAIChatFake.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A bridge showing a board of a real store file.
struct BoardOnBridge {
    // Members are destroyed in reverse order: the storage closes before its temporary directory is
    // removed, and the fixture with the bridge goes last.
    BridgeFixture f;
    QTemporaryDir dir;
    std::unique_ptr<LirnStorage> storage;
    CanvasBoard board{QStringLiteral("Jazz"), QString(), QStringLiteral("square.grid.2x2")};

    /// Fails the running test when the store cannot be made.
    BoardOnBridge() {
        // A failed QVERIFY only returns from this constructor and leaves the storage null. As the
        // object is built in init(), the recorded failure makes Qt Test skip the test function, so
        // workspace() is not reached.
        auto opened = LirnStorage::open(dir.path());
        QVERIFY(opened.ok());
        storage = std::move(opened.value());
        // The board is saved before it is shown, so that a finished session can find its row by id
        // and add to the history.
        workspace().insert(board);
        QVERIFY(workspace().save().ok());
        f.bridge->loadBoard(board);
    }

    // Dereferences the storage, so it may be called only after the store has opened.
    StoreContext &workspace() const { return storage->workspace(); }
};

} // namespace

class BridgeResearchPageTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets its own store and bridge; the assignment destroys those of the test before.
    void init() { m_shown = std::make_unique<BoardOnBridge>(); }
    void sessionRoundTrip();
    void portReachesTheBridge();

private:
    std::unique_ptr<BoardOnBridge> m_shown;
};

void BridgeResearchPageTest::sessionRoundTrip() {
    BridgeFixture &f = m_shown->f;
    StoreContext &workspace = m_shown->workspace();
    const CanvasBoard &board = m_shown->board;
    // Ties the bridge's own history request to the workspace; showResearchLibrary() is later
    // called on the bridge, not on the page object.
    BridgeResearchPage::connectHistory(*f.bridge, workspace);

    const QString context =
        QStringLiteral(R"({"entities":[{"id":"s1","title":"Blue Train","kind":"album"}]})");
    // Only the context request gets a payload; other scripts get a default result. The context is
    // captured by value because the runner keeps this lambda after the function's locals are gone.
    f.runner->answer = [context](const QString &script) {
        if (script.startsWith(QLatin1String("JSON.stringify(window.lirnBridge?.researchContext(")))
            return JavaScriptResult{false, QVariant(context)};
        return JavaScriptResult{};
    };

    OpenAIChatFake chat;
    // This text comes back from ask() as the reply, is parsed and handed to finish(), and its
    // title is looked for in the history at the end.
    chat.setReplyText(QStringLiteral(R"({"items":[{"title":"Giant Steps","kind":"album"}]})"));
    CloudLLMClient client(*f.defaults, SharedNetwork::application());
    auto page = std::make_shared<BridgeResearchPage>(*f.bridge, workspace);
    LLMConfiguration config{AIProviderKind::customOpenAI, QString(), QStringLiteral("llama3.3"),
                            chat.endpointURL()};
    // The session is bound to this board's id for its whole life, which the board switch below
    // relies on.
    ResearchSession session(QUuid::createUuid(), ResearchAction::curate, config, board.id,
                            {QStringLiteral("s1")}, page, client);

    auto reply = QCoro::waitFor(session.ask(QStringLiteral("Curate."), QStringLiteral("hard bop")));
    QVERIFY(reply.ok());
    QCOMPARE(session.context().value(QStringLiteral("entities")).toArray().size(), 1);
    // take() hands over the recorded scripts and empties the list, so the next count covers
    // finish() alone.
    f.runner->take();
    auto finished = QCoro::waitFor(session.finish(QJsonDocument::fromJson(reply.value()).object()));
    QVERIFY(finished.ok());
    const QStringList sent = f.runner->take();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().startsWith(QLatin1String("window.lirnBridge?.researchResult(")));
    QVERIFY(sent.first().contains(QLatin1String("\"action\":\"curate\"")));

    // Reads the board back through the workspace, since the local object is only the copy that was
    // inserted. The checks run left to right, so the value is not touched unless the fetch
    // succeeded and found a row.
    auto stored = workspace.fetchOne<CanvasBoard>(board.id);
    QVERIFY(stored.ok() && stored.value() && stored.value()->researchHistory);

    f.bridge->showResearchLibrary();
    const QStringList history = f.runner->take();
    QCOMPARE(history.size(), 1);
    QVERIFY(history.first().contains(QLatin1String("\"action\":\"history\"")));
    // The title was only in the chat reply, so finding it here proves the whole path from reply
    // through store to page.
    QVERIFY(history.first().contains(QLatin1String("Giant Steps")));

    // Another board opened: a later finish of the same run lands nowhere.
    CanvasBoard other(QStringLiteral("Other"), QString(), QStringLiteral("square.grid.2x2"));
    workspace.insert(other);
    QVERIFY(workspace.save().ok());
    f.bridge->loadBoard(other);
    // Discards whatever loading the other board sent.
    f.runner->take();
    // The session still carries the first board's id while the bridge shows the second, so
    // finish() ends in boardChanged and sends no result to the page.
    auto late = QCoro::waitFor(session.finish(QJsonObject()));
    QVERIFY(!late.ok());
    QCOMPARE(late.error().kind, ResearchError::Kind::boardChanged);
    QVERIFY(f.runner->take().filter(QStringLiteral("researchResult")).isEmpty());
}

void BridgeResearchPageTest::portReachesTheBridge() {
    BridgeFixture &f = m_shown->f;
    StoreContext &workspace = m_shown->workspace();
    const CanvasBoard &board = m_shown->board;
    f.runner->answer = [](const QString &script) {
        // The match is exact, so a change to the manifest script's text would leave the card list
        // empty and fail the size check below.
        if (script == QLatin1String("JSON.stringify(window.lirnBridge?.getManifest() ?? [])"))
            return JavaScriptResult{
                false, QVariant(QStringLiteral(R"([{"shapeId":"s1","musicKitId":"2001","kind":"album",)"
                                               R"("title":"Harbour Lights","subtitle":"Nova Quartet",)"
                                               R"("x":0,"y":0,"w":1,"h":1}])"))};
        return JavaScriptResult{};
    };
    BridgeResearchPage page(*f.bridge, workspace);

    QCOMPARE(page.currentBoardID(), std::optional<QUuid>(board.id));
    const QList<WebCanvasManifestItem> cards = QCoro::waitFor(page.manifest());
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().title, QStringLiteral("Harbour Lights"));
    // Albums differs from the mixed value expected once the bridge is gone, so the later check
    // cannot pass on a remembered setting.
    f.bridge->setResultMix(CurateEntityMix::albums);
    QCOMPARE(page.resultMix(), CurateEntityMix::albums);
    // Listening is recorded on the bridge under a board id and read back through the page with the
    // same id.
    f.bridge->recordListening(board.id, QStringLiteral("s1"), {});
    QCOMPARE(page.heardShapeIDs(board.id), QStringList{QStringLiteral("s1")});
    // Clears the scripts sent so far, such as the manifest request, so that exactly two remain to
    // be counted, in call order.
    f.runner->take();
    page.applyAIGeneration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("attachCluster")}});
    page.showResearchLibrary();
    const QStringList sent = f.runner->take();
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(0).startsWith(QLatin1String("window.lirnBridge?.applyAIGeneration(")));
    QVERIFY(sent.at(0).contains(QLatin1String("\"mode\":\"attachCluster\"")));
    QVERIFY(sent.at(1).startsWith(QLatin1String("window.lirnBridge?.researchResult(")));
    QVERIFY(sent.at(1).contains(QLatin1String("\"action\":\"history\"")));

    // Once the bridge is gone the page shows nothing and lists nothing.
    f.bridge.reset();
    QCOMPARE(page.currentBoardID(), std::optional<QUuid>());
    QVERIFY(QCoro::waitFor(page.manifest()).isEmpty());
    QVERIFY(page.heardShapeIDs(board.id).isEmpty());
    // Without a bridge the mix falls back to mixed, not to the albums set above.
    QCOMPARE(page.resultMix(), CurateEntityMix::mixed);
    page.applyAIGeneration(QJsonObject());
    page.showResearchLibrary();
    // Covers every page call since the reset: none of them, the manifest request included, may
    // reach the runner.
    QVERIFY(f.runner->take().isEmpty());
}

QTEST_MAIN(BridgeResearchPageTest)
#include "tst_bridgeresearchpage.moc"
