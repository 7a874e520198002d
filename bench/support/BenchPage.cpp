/*
 * Prepares the process for a canvas page, exchanges scripts and values with that page, and builds
 * boards of a chosen size. The environment has to be set first, since Qt reads it at startup.
 * After that, page queries go through evaluate, which keeps the event loop turning until the reply
 * comes. The native records are computed here without asking the page.
 */
#include "support/BenchPage.h"

#include "canvas/host/WebEngineProcesses.h"
#include "store/CanvasEdge.h"
#include "store/CanvasNode.h"
#include "support/BenchWait.h"

#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace lirn::bench {

void prepareWebEngineEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The canvas page installs its measuring hook only when asked.
    qputenv("LIRN_CANVAS_BENCHMARK", "1");
    // The engine's processes run as they do in the app.
    prepareWebEngineProcesses();
}

QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs) {
    QVariant value;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &result) {
        value = result;
        done = true;
    });
    // The reply is delivered through the event loop, so a plain blocking wait would never see it.
    // On a timeout the value stays an invalid QVariant.
    waitUntil([&] { return done; }, timeoutMs, kPollMs);
    return value;
}

QString syntheticBoardDocument(QWebEnginePage *page, int cards, int edges) {
    // No reply within the default 30 seconds gives an empty string.
    return evaluate(page, QStringLiteral("window.__lirnPerf.syntheticDocument(%1, %2)").arg(cards).arg(edges))
        .toString();
}

QString boardDrawnScript(int cards) {
    // A board without edges never meets this condition, whatever its cards.
    return QStringLiteral("document.querySelectorAll('.react-flow__node').length > 0 && "
                          "document.querySelectorAll('.react-flow__edge').length > 0 && "
                          "window.lirnBridge.getManifest().length >= %1")
        .arg(cards);
}

BoardNativeRecords nativeBoard(int cards, int edges) {
    BoardNativeRecords records;
    for (int i = 0; i < cards; ++i) {
        CanvasNodeInit init;
        init.kind = i % 3 == 0 ? CanvasNodeKind::album : CanvasNodeKind::song;
        init.title = QStringLiteral("Title %1").arg(i);
        init.subtitle = QStringLiteral("Performer %1").arg(i % 300);
        init.musicKitID = QStringLiteral("bench-%1").arg(i);
        // Rows hold 40 cards: card 41 is in column 1, row 1, at x -532, y -294.
        init.x = (i % 40) * 28.0 - 560;
        init.y = (i / 40) * 26.0 - 320;
        records.nodes.append(CanvasNode(init));
    }
    // The check on cards keeps the remainders below from dividing by zero.
    for (int e = 0; e < edges && cards > 0; ++e) {
        const int a = (e * 7919) % cards;
        // The target lies 1 to 11 places after the source, wrapping at the end: with 1000 cards,
        // edge 1 joins 919 to 921.
        const int b = (a + 1 + e % 11) % cards;
        records.edges.append(CanvasEdge(records.nodes.at(a).id, records.nodes.at(b).id,
                                        e % 2 ? QStringLiteral("Influenced") : QString(), false));
    }
    return records;
}

void reportMissingPage() {
    std::fprintf(stderr,
                 "The canvas page did not load; build it with \"npm ci && npm run build\" in canvas-web/.\n");
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    // Sorts the by-value copy, leaving the caller's list in order.
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2.0;
}

} // namespace lirn::bench
