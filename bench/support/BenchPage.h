#pragma once

#include "canvas/page/SeedLayout.h"

#include <QList>
#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace lirn::bench {

/// How often the benchmarks ask whether the page is done: often, so the wait adds little.
inline constexpr int kPollMs = 2;

/// Before QApplication: the offscreen platform unless one is chosen, and no web engine sandbox
/// for root (it cannot start as root; only the benchmarks and the tests turn it off), and the
/// canvas page's measuring hook asked for; the engine's processes prepared as the app prepares them.
void prepareWebEngineEnvironment();

/// Evaluates a script in the page and waits for its (synchronous) value.
QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 30000);

/// The page's own document of a synthetic board of this many cards and connections.
QString syntheticBoardDocument(QWebEnginePage *page, int cards, int edges);

/// A script that is true once the page shows at least this many cards and draws cards and
/// connections.
QString boardDrawnScript(int cards);

/// Native records for a board laid out by the page: cards on a grid, connections mostly to
/// near neighbours.
BoardNativeRecords nativeBoard(int cards, int edges);

/// The message printed when the host view shows its missing-page notice.
void reportMissingPage();

/// The middle value (the mean of the middle two for an even count); 0 for none.
double median(QList<double> values);

} // namespace lirn::bench
