// The contract between the app and the built page: every page function the app calls exists on
// window.lirnBridge in the real page, and every message the page can post is one the bridge
// handles. The app calls through "window.lirnBridge?.", so a renamed function would otherwise
// do nothing without a word.
#include "CanvasPageTestMain.h"
#include "WaitUntil.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "support/BuiltCanvasPage.h"
#include "support/TempXdg.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

QString sourceDir() {
    return qEnvironmentVariable("LIRN_SOURCE_DIR");
}

/// The first capture of pattern over every file below folder whose name ends in one of suffixes.
QSet<QString> captures(const QString &folder, const QStringList &suffixes,
                       const QRegularExpression &pattern) {
    QSet<QString> found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/node_modules/")) ||
            std::none_of(suffixes.begin(), suffixes.end(),
                         [&](const QString &s) { return path.endsWith(s); }))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = pattern.globalMatch(text); match.hasNext();)
            found.insert(match.next().captured(1));
    }
    return found;
}

QStringList sorted(const QSet<QString> &set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

class PageContractTest : public QObject {
    Q_OBJECT
private slots:
    void pageHasEveryFunctionTheAppCalls();
    void bridgeHandlesEveryMessageThePagePosts();
    void pageAndBridgeKnowTheSameResearchActions();
};

void PageContractTest::pageHasEveryFunctionTheAppCalls() {
    const QString root = builtCanvasPageRoot();
    if (root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
    QVERIFY2(!sourceDir().isEmpty(), "LIRN_SOURCE_DIR is not set");

    // Scripts name the function directly ("window.lirnBridge?.loadBoard(") or through the bridge's
    // call("name", …) helper.
    const QString src = sourceDir() + QStringLiteral("/src");
    QSet<QString> called = captures(src, {QStringLiteral(".cpp"), QStringLiteral(".h")},
                                    QRegularExpression(QStringLiteral(R"(lirnBridge\?\.(\w+))")));
    called += captures(src, {QStringLiteral("TldrawCanvasBridge_Functions.cpp")},
                       QRegularExpression(QStringLiteral(R"re(\bcall\(QStringLiteral\("(\w+)"\))re")));
    // A scan that finds almost nothing has stopped seeing the calls, not proven them.
    QVERIFY2(called.size() >= 15, qPrintable(sorted(called).join(QLatin1Char(' '))));

    TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    TldrawCanvasBridge bridge(defaults);
    TldrawCanvasView view(&bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, root);
    view.resize(1000, 700);
    QVERIFY(waitUntil([&] { return bridge.isReady(); }, 30000));

    QVariant keys;
    bool answered = false;
    view.webPage()->runJavaScript(
        QStringLiteral(
            "Object.keys(window.lirnBridge || {}).filter(k => typeof window.lirnBridge[k] === 'function')"),
        [&](const QVariant &value) {
            keys = value;
            answered = true;
        });
    QVERIFY(waitUntil([&] { return answered; }, 15000));
    const QStringList pageList = keys.toStringList();
    const QSet<QString> onPage(pageList.begin(), pageList.end());

    const QStringList missing = sorted(called - onPage);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("called by the app, missing on the page: ") +
                                           missing.join(QLatin1Char(' '))));
}

void PageContractTest::bridgeHandlesEveryMessageThePagePosts() {
    QVERIFY2(!sourceDir().isEmpty(), "LIRN_SOURCE_DIR is not set");
    // Every page message goes through PageMessenger's post('type', …).
    const QSet<QString> posted = captures(sourceDir() + QStringLiteral("/canvas-web/src"),
                                          {QStringLiteral(".ts"), QStringLiteral(".tsx")},
                                          QRegularExpression(QStringLiteral(R"(\bpost\(\s*'(\w+)')")));
    QVERIFY2(posted.size() >= 25, qPrintable(sorted(posted).join(QLatin1Char(' '))));

    const QStringList knownList = TldrawCanvasBridge::knownMessageTypes();
    const QSet<QString> known(knownList.begin(), knownList.end());
    const QStringList unknown = sorted(posted - known);
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("posted by the page, unknown to the bridge: ") +
                                           unknown.join(QLatin1Char(' '))));
}

void PageContractTest::pageAndBridgeKnowTheSameResearchActions() {
    QVERIFY2(!sourceDir().isEmpty(), "LIRN_SOURCE_DIR is not set");
    QFile file(sourceDir() + QStringLiteral("/canvas-web/src/core/messages.ts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpressionMatch list =
        QRegularExpression(QStringLiteral(R"(RESEARCH_ACTIONS = \[([^\]]*)\])")).match(text);
    QVERIFY2(list.hasMatch(), "messages.ts declares no RESEARCH_ACTIONS list");
    QSet<QString> onPage;
    for (auto word = QRegularExpression(QStringLiteral("'(\\w+)'")).globalMatch(list.captured(1));
         word.hasNext();)
        onPage.insert(word.next().captured(1));
    QVERIFY(!onPage.isEmpty());

    // Every word the page may send decodes at the bridge as an action the page may ask for, and
    // every such action is one the page's list names.
    QSet<QString> decoded;
    for (int i = 0; i <= int(ResearchAction::library); ++i)
        if (isPageResearchAction(ResearchAction(i)))
            decoded.insert(researchActionRawValue(ResearchAction(i)));
    QCOMPARE(sorted(onPage), sorted(decoded));
}

LIRN_CANVAS_PAGE_TEST_MAIN(PageContractTest)
#include "tst_pagecontract.moc"
