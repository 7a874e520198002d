// A research session over the real bridge (scripts answered by a recording runner), a real
// store file and the loopback chat fake: the context comes from the page, the result is stored
// on the board and reaches the page, and the page's history request lists it.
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

class BridgeResearchPageTest : public QObject {
    Q_OBJECT

private slots:
    void sessionRoundTrip();
};

void BridgeResearchPageTest::sessionRoundTrip() {
    BridgeFixture f;
    QTemporaryDir dir;
    auto storage = LirnStorage::open(dir.path());
    QVERIFY(storage.ok());
    StoreContext &workspace = storage.value()->workspace();
    CanvasBoard board(QStringLiteral("Jazz"), QString(), QStringLiteral("square.grid.2x2"));
    workspace.insert(board);
    QVERIFY(workspace.save().ok());
    f.bridge->loadBoard(board);
    BridgeResearchPage::connectHistory(*f.bridge, workspace);

    const QString context =
        QStringLiteral(R"({"entities":[{"id":"s1","title":"Blue Train","kind":"album"}]})");
    f.runner->answer = [context](const QString &script) {
        if (script.startsWith(QLatin1String("JSON.stringify(window.lirnBridge?.researchContext(")))
            return JavaScriptResult{false, QVariant(context)};
        return JavaScriptResult{};
    };

    OpenAIChatFake chat;
    chat.setReplyText(QStringLiteral(R"({"items":[{"title":"Giant Steps","kind":"album"}]})"));
    CloudLLMClient client(*f.defaults, SharedNetwork::application());
    auto page = std::make_shared<BridgeResearchPage>(*f.bridge, workspace);
    LLMConfiguration config{AIProviderKind::customOpenAI, QString(), QStringLiteral("llama3.3"),
                            chat.endpointURL()};
    ResearchSession session(QUuid::createUuid(), ResearchAction::curate, config, board.id,
                            {QStringLiteral("s1")}, page, client);

    auto reply = QCoro::waitFor(session.ask(QStringLiteral("Curate."), QStringLiteral("hard bop")));
    QVERIFY(reply.ok());
    QCOMPARE(session.context().value(QStringLiteral("entities")).toArray().size(), 1);
    f.runner->take();
    auto finished = QCoro::waitFor(session.finish(QJsonDocument::fromJson(reply.value()).object()));
    QVERIFY(finished.ok());
    const QStringList sent = f.runner->take();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().startsWith(QLatin1String("window.lirnBridge?.researchResult(")));
    QVERIFY(sent.first().contains(QLatin1String("\"action\":\"curate\"")));

    auto stored = workspace.fetchOne<CanvasBoard>(board.id);
    QVERIFY(stored.ok() && stored.value() && stored.value()->researchHistory);

    f.bridge->showResearchLibrary();
    const QStringList history = f.runner->take();
    QCOMPARE(history.size(), 1);
    QVERIFY(history.first().contains(QLatin1String("\"action\":\"history\"")));
    QVERIFY(history.first().contains(QLatin1String("Giant Steps")));

    // Another board opened: a later finish of the same run lands nowhere.
    CanvasBoard other(QStringLiteral("Other"), QString(), QStringLiteral("square.grid.2x2"));
    workspace.insert(other);
    QVERIFY(workspace.save().ok());
    f.bridge->loadBoard(other);
    f.runner->take();
    auto late = QCoro::waitFor(session.finish(QJsonObject()));
    QVERIFY(!late.ok());
    QCOMPARE(late.error().kind, ResearchError::Kind::boardChanged);
    QVERIFY(f.runner->take().filter(QStringLiteral("researchResult")).isEmpty());
}

QTEST_MAIN(BridgeResearchPageTest)
#include "tst_bridgeresearchpage.moc"
