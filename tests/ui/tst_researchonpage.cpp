// An influence result reaching the real canvas page through the bridge: the cards it proposes
// are drawn on the board that asked for them.
#include "../research/ResearchFixture.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/TldrawCanvasView.h"
#include "support/BuiltCanvasPage.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace lirn;
using namespace lirn::test;

namespace {

// Evaluates the condition before each 10 ms wait, for about thirty seconds at most, and qWait
// keeps the event loop running so that the web page and the bridge can make progress. The final
// call means a condition that turns true during the last wait still counts. The condition is run
// many times, so it must be harmless to repeat.
bool waitFor(const std::function<bool()> &condition) {
    for (int i = 0; i < 3000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// The node's id n1 and musicKitId 3001 are the ones the test later gives the researched card, so
// both speak of the same artist. With one node and no edges, the manifest starts at one item.
QString boardWithOneArtist() {
    const QJsonObject node{
        {QStringLiteral("id"), QStringLiteral("n1")},
        {QStringLiteral("type"), QStringLiteral("music")},
        {QStringLiteral("position"), QJsonObject{{QStringLiteral("x"), 0}, {QStringLiteral("y"), 0}}},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("artist")},
                                             {QStringLiteral("title"), QStringLiteral("Nova Quartet")},
                                             {QStringLiteral("subtitle"), QString()},
                                             {QStringLiteral("musicKitId"), QStringLiteral("3001")}}}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                                  {QStringLiteral("nodes"), QJsonArray{node}},
                                  {QStringLiteral("edges"), QJsonArray()}})
            .toJson(QJsonDocument::Compact));
}

// Three influences in one piece of evidence. Added to the artist already on the board they make
// the four cards the test waits for.
const char *reply = R"({"evidence":[{"influences":[{"artist":"Bossa Nova Trio"},{"artist":"The Paper Moons"},
  {"artist":"Harbour Static"}],"relationType":"explicit_influence","speaker":"Nova Quartet",
  "sourceUrl":"https://example.org/interview","publisher":"Wax"}]})";

} // namespace

// The test runs in two phases: the page is brought up until it reports the single stored card,
// then research is run and the same manifest is read again for the new cards.
class ResearchOnPageTest : public QObject {
    Q_OBJECT

private slots:
    void influencesAreDrawnOnTheBoard();
};

void ResearchOnPageTest::influencesAreDrawnOnTheBoard() {
    if (builtCanvasPageRoot().isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.research.page"));
    // A failed check inside start() returns from start() alone, so the test has to look for the
    // failure itself before using the fixture.
    if (QTest::currentTestFailed())
        return;
    // The snapshot is saved to the workspace and also kept in f.board, since the service is built
    // over the former and the view is given the latter.
    f.board.tldrawSnapshotJSON = boardWithOneArtist();
    f.workspace().update(f.board);
    QVERIFY(f.workspace().save().ok());
    // The service as the application composes it: on the bridge of the page shown.
    TldrawCanvasBridge bridge(f.defaults);
    // Replaces the fixture's service by one whose page is this bridge, so proposals reach the
    // canvas under test.
    f.service = std::make_unique<OmbrelResearchService>(
        *f.client, *f.settings, f.workspace(), f.knowledge(),
        std::make_shared<BridgeResearchPage>(bridge, f.workspace()), f.catalog);
    TldrawCanvasView view(&bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, builtCanvasPageRoot());
    view.resize(1200, 800);
    view.setBoard(f.board);
    view.show();
    QVERIFY(waitFor([&] { return bridge.isReady(); }));
    // A ready bridge need not have its board loaded yet. Waiting for the one stored card gives the
    // later count of four a known start.
    QVERIFY(waitFor([&] { return QCoro::waitFor(bridge.manifest()).size() == 1; }));

    f.chat.setReplyText(QString::fromUtf8(reply));
    WebCanvasCard card =
        artistCard(QStringLiteral("n1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    QCoro::waitFor(f.service->researchInfluences(card, 1, CurateEntityMix::artists, false));
    // Checked before the wait for cards, so a failed request reports its own message instead of a
    // plain timeout.
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    // One card from the board and three from the reply: 1 + 3 = 4.
    QVERIFY(waitFor([&] { return QCoro::waitFor(bridge.manifest()).size() == 4; }));
    QStringList titles;
    for (const WebCanvasManifestItem &item : QCoro::waitFor(bridge.manifest()))
        titles << item.title;
    // Sorted because the order in which the page lists its cards is not what is tested.
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Bossa Nova Trio"), QStringLiteral("Harbour Static"),
                                  QStringLiteral("Nova Quartet"), QStringLiteral("The Paper Moons")}));
}

QTEST_MAIN(ResearchOnPageTest)
#include "tst_researchonpage.moc"
