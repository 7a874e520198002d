// The bridge's script runner and its awaited calls against a real web view.

#include "BridgeFixture.h"
#include "canvas/host/WebViewJavaScriptRunner.h"
#include "store/CanvasBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

using namespace lirn;
using namespace lirn::test;

namespace {

// A stand-in page with the functions the awaited calls use; its answers are set per test.
const char *kPage = R"(<!doctype html><html><body><script>
window.answers = {};
window.lirnBridge = {
  getManifest: () => window.answers.manifest,
  takePendingSnapshot: () => window.answers.pending,
  canDiscardDraft: (id) => { window.lastDraft = id; return window.answers.discard; },
  getCardContext: (q) => { window.lastContext = q; return window.answers.context; },
};
</script></body></html>)";

} // namespace

// Each test function, and each data row, gets a freshly loaded page from init(). Tests choose what
// the page's functions return through setAnswer(), call the bridge, and read back with evaluate()
// what the page was given.
class WebViewRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void evaluatedValues_data();
    void evaluatedValues();
    void fireAndForgetRuns();
    void awaitedBridgeCallsThroughThePage();
    void viewGoingAwayEndsTheWait();
    void attachingTheSameViewKeepsOneRunner();

private:
    JavaScriptResult evaluate(const QString &script);
    void setAnswer(const QString &name, const QString &js);

    std::unique_ptr<QWebEngineView> m_view;
};

void WebViewRunnerTest::init() {
    m_view = std::make_unique<QWebEngineView>();
    QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
    // The base address gives the page an origin. Names under the reserved .invalid domain never
    // resolve, and the page itself needs nothing from there.
    m_view->setHtml(QString::fromUtf8(kPage), QUrl(QStringLiteral("https://canvas.lirn.invalid/")));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
}

// Also fine after a test that has destroyed the view itself, since resetting an empty pointer does
// nothing.
void WebViewRunnerTest::cleanup() {
    m_view.reset();
}

// Runs a script through a runner of its own, apart from any the bridge has on the same view, and
// blocks until the completion is called or ten seconds have passed.
JavaScriptResult WebViewRunnerTest::evaluate(const QString &script) {
    auto *runner = new WebViewJavaScriptRunner(m_view.get());
    // Starts out as a failure with a marker text, so a completion that never comes can't be
    // mistaken for a script that returned undefined.
    JavaScriptResult outcome{true, QStringLiteral("<not called>")};
    int calls = 0;
    runner->evaluateScript(script, [&](const JavaScriptResult &r) {
        outcome = r;
        ++calls;
    });
    QElapsedTimer waited;
    waited.start();
    // The page answers through the event loop, so events have to be processed here for the
    // completion to arrive.
    while (calls == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The runner goes while outcome and calls are still in scope, because the completion refers to
    // both. Counting after this line also includes a completion made during the deletion.
    delete runner;
    if (calls != 1)
        qWarning("completion called %d times", calls);
    return outcome;
}

// The second argument is pasted in as a JavaScript expression, so text needs its own quotes.
// QVERIFY returns only from this helper: a failure is recorded, but the calling test carries on.
void WebViewRunnerTest::setAnswer(const QString &name, const QString &js) {
    QVERIFY(!evaluate(QStringLiteral("window.answers.") + name + QStringLiteral(" = ") + js).failed);
}

void WebViewRunnerTest::evaluatedValues_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QVariant>("value");
    // JavaScript numbers are expected as doubles, so 1 + 1 is compared with 2.0 and not with an
    // integer.
    QTest::newRow("number") << "1 + 1" << false << QVariant(2.0);
    QTest::newRow("text") << "'a' + 'b'" << false << QVariant(QStringLiteral("ab"));
    QTest::newRow("bool") << "3 > 2" << false << QVariant(true);
    // Undefined is expected as an invalid QVariant, while null in the next row is a valid one
    // holding a null pointer. Neither counts as a failure.
    QTest::newRow("undefined") << "undefined" << false << QVariant();
    QTest::newRow("null") << "null" << false << QVariant::fromValue(nullptr);
    // The ?. stops at the missing object and yields undefined, so calling into a page that isn't
    // set up is no error, unlike the throwing script below.
    QTest::newRow("optional call of a missing page") << "window.nobody?.call()" << false << QVariant();
    QTest::newRow("throw") << "(() => { throw new Error('no'); })()" << true << QVariant();
    QTest::newRow("syntax error") << "1 +* 2" << true << QVariant();
}

void WebViewRunnerTest::evaluatedValues() {
    QFETCH(QString, script);
    QFETCH(bool, failed);
    QFETCH(QVariant, value);
    const JavaScriptResult result = evaluate(script);
    QCOMPARE(result.failed, failed);
    // Validity is compared first to keep undefined and null apart. Contents are compared only
    // where there are any; for the rest, being null or not is the whole check.
    QCOMPARE(result.value.isValid(), value.isValid());
    if (value.isValid() && !value.isNull())
        QCOMPARE(result.value, value);
    QCOMPARE(result.value.isNull(), value.isNull());
}

void WebViewRunnerTest::fireAndForgetRuns() {
    BridgeFixture f;
    f.bridge->attachView(m_view.get());
    f.bridge->runScript(QStringLiteral("window.touched = 'yes'"));
    // runScript() gives no result to wait for, so the page is asked again and again until the
    // variable appears or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.touched")).value,
                              QVariant(QStringLiteral("yes")), 10000);
}

void WebViewRunnerTest::awaitedBridgeCallsThroughThePage() {
    BridgeFixture f;
    f.bridge->attachView(m_view.get());
    QVERIFY(f.bridge->webView() == m_view.get());

    setAnswer(QStringLiteral("manifest"),
              QStringLiteral(
                  R"([{shapeId:"s1",musicKitId:"",kind:"song",title:"T",subtitle:"A",x:1,y:2,w:3,h:4}])"));
    const auto items = QCoro::waitFor(f.bridge->manifest());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().h, 4.0);

    setAnswer(QStringLiteral("discard"), QStringLiteral("true"));
    // Given in lower case on purpose: the page must receive the id in upper case and without
    // braces, as the check on lastDraft shows.
    const QUuid id = QUuid::fromString(QStringLiteral("6b29fc40-ca47-1067-b31d-00dd010662da"));
    QVERIFY(QCoro::waitFor(f.bridge->canDiscardDraft(id)));
    QCOMPARE(evaluate(QStringLiteral("window.lastDraft")).value.toString(),
             QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA"));
    // A non-empty string counts as true in JavaScript, but here only a real boolean may allow the
    // draft to be discarded.
    setAnswer(QStringLiteral("discard"), QStringLiteral("'yes'"));
    QVERIFY(!QCoro::waitFor(f.bridge->canDiscardDraft(id)));

    QStringList saved;
    f.bridge->onSnapshotChanged = [&saved](const QUuid &board, const QString &json, qint64 count,
                                           bool edited) {
        // Packs all four arguments into one string so a single comparison covers them; the edited
        // flag shows up as 1.
        saved << QStringLiteral("%1 %2 %3 %4")
                     .arg(board.toString(QUuid::WithoutBraces).toUpper(), json)
                     .arg(count)
                     .arg(edited);
        return true;
    };
    // Null means the page has nothing waiting: the call succeeds and the handler isn't called.
    setAnswer(QStringLiteral("pending"), QStringLiteral("null"));
    QVERIFY(QCoro::waitFor(f.bridge->takePendingSnapshot()));
    QVERIFY(saved.isEmpty());
    // Documents are taken for the board the page shows.
    CanvasBoard shown(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    shown.id = id;
    f.bridge->loadBoard(shown);
    // Two nodes and an item count of 2, so the document and its count agree.
    setAnswer(QStringLiteral("pending"),
              QStringLiteral(R"({boardId:"6B29FC40-CA47-1067-B31D-00DD010662DA",)"
                             R"(snapshotJSON:'{"version":"reactflow-1","nodes":[{},{}],"edges":[]}',)"
                             R"(itemCount:2,edited:true})"));
    QVERIFY(QCoro::waitFor(f.bridge->takePendingSnapshot()));
    QCOMPARE(
        saved,
        QStringList{QStringLiteral(
            R"(6B29FC40-CA47-1067-B31D-00DD010662DA {"version":"reactflow-1","nodes":[{},{}],"edges":[]} 2 1)")});
    // A page that throws while handing over its document has not saved it.
    QVERIFY(!evaluate(QStringLiteral(
                          "void (window.lirnBridge.takePendingSnapshot = () => { throw new Error('x'); })"))
                 .failed);
    QVERIFY(!QCoro::waitFor(f.bridge->takePendingSnapshot()));

    setAnswer(QStringLiteral("context"), QStringLiteral("undefined"));
    // The quote inside the shape id would end a string literal if it were pasted into the script
    // unescaped; the next check shows it reaches the page intact. An undefined answer gives an
    // empty optional.
    QVERIFY(!QCoro::waitFor(f.bridge->cardContext(QStringLiteral("s\"1"), std::nullopt, std::nullopt)));
    QCOMPARE(evaluate(QStringLiteral("window.lastContext.shapeId")).value.toString(), QStringLiteral("s\"1"));
    setAnswer(QStringLiteral("context"),
              QStringLiteral(R"({shapeId:"s1",title:"T",subtitle:"A",notes:"n",connections:[]})"));
    const auto context =
        QCoro::waitFor(f.bridge->cardContext(QStringLiteral("s1"), QStringLiteral("m"), QStringLiteral("T")));
    QVERIFY(context);
    QCOMPARE(context->notes, QStringLiteral("n"));
}

void WebViewRunnerTest::viewGoingAwayEndsTheWait() {
    BridgeFixture f;
    f.bridge->attachView(m_view.get());
    // The replacement function keeps the page busy for 300 ms, so its answer is still outstanding
    // when the view is destroyed. The void operator makes the script itself return undefined
    // instead of the function.
    QVERIFY(!evaluate(QStringLiteral("void (window.lirnBridge.canDiscardDraft = () => { const t = "
                                     "Date.now(); while (Date.now() - t < 300) {} return true; })"))
                 .failed);
    // A QCoro task starts running when it is called, not when it is awaited, so the question is
    // already on its way before the view goes.
    auto task = f.bridge->canDiscardDraft(QUuid::createUuid());
    m_view.reset();
    QVERIFY(!f.bridge->webView());
    QVERIFY(!QCoro::waitFor(task));                                          // answered once, as a failure
    QVERIFY(QCoro::waitFor(f.bridge->canDiscardDraft(QUuid::createUuid()))); // no view: true at once
}

void WebViewRunnerTest::attachingTheSameViewKeepsOneRunner() {
    BridgeFixture f;
    QSignalSpy changed(f.bridge.get(), &TldrawCanvasBridge::webViewChanged);
    f.bridge->attachView(m_view.get());
    JavaScriptRunner *runner = f.bridge->javaScriptRunner();
    f.bridge->attachView(m_view.get());
    QCOMPARE(f.bridge->javaScriptRunner(), runner);
    QCOMPARE(changed.count(), 1);
    // Comparing pointers shows which runner the bridge uses; counting the view's children also
    // shows that no second one was left behind on it.
    QCOMPARE(m_view->findChildren<WebViewJavaScriptRunner *>().size(), 1);
}

// Qt WebEngine needs the shared OpenGL contexts attribute, which has to be set before the
// application object is made; QTEST_MAIN leaves no room for such steps.
int main(int argc, char **argv) {
    prepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WebViewRunnerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webviewrunner.moc"
