// Moving cards with the real pointer and the keyboard in the host's view: while a card or a
// section is dragged the connections whose ends stay put keep their lines and labels where
// they were, the connections that move follow, and once the cards are let go every connection
// can be pointed at and named again, each label drawn once.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A section holding "One" and "Two", and "Three" and "Four" below it: One to Two, Two to
/// Three and Three to Four are linked, each connection with a label. Far to the right, out of
/// sight, "Five" is linked to "Six", and "Seven" stands above them, linked to none.
QString linkedBoard() {
    const QString song = QStringLiteral(
        R"({"id":"%1","type":"music","position":{"x":%2,"y":%3},"width":248,"height":88,"data":{"kind":"song","title":"%4","subtitle":"Ana Reyes","musicKitId":""}})");
    const QString edge = QStringLiteral(
        R"({"id":"%1%2","source":"%1","target":"%2","type":"evidence","data":{"label":"%3"}})");
    QStringList nodes{QStringLiteral(R"({"id":"f","type":"frame","position":{"x":-40,"y":-60},"width":700,)"
                                     R"("height":200,"zIndex":-1,"data":{"title":"Roots"}})")};
    const struct {
        const char *id;
        int x, y;
        const char *title;
    } songs[] = {{"a", 0, 0, "One"},       {"b", 340, 0, "Two"},     {"c", 0, 420, "Three"},
                 {"d", 520, 420, "Four"},  {"e", 1500, 420, "Five"}, {"g", 1800, 420, "Six"},
                 {"h", 1650, 160, "Seven"}};
    for (const auto &s : songs)
        nodes << song.arg(QLatin1String(s.id)).arg(s.x).arg(s.y).arg(QLatin1String(s.title));
    QStringList edges;
    const char *links[][3] = {
        {"a", "b", "Influenced"}, {"b", "c", "Produced"}, {"c", "d", "Covered"}, {"e", "g", "Remixed"}};
    for (const auto &l : links)
        edges << edge.arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2]));
    return QStringLiteral(R"({"version":"reactflow-1","nodes":[%1],"edges":[%2],)"
                          R"("viewport":{"x":100,"y":120,"zoom":1}})")
        .arg(nodes.join(QLatin1Char(',')), edges.join(QLatin1Char(',')));
}

/// Each connection's line as drawn (its own stroke, or in the shared lines at rest), its label's
/// text and place, and whether its element is there to point at and is named.
const char *drawingScript = R"JS((() => {
  const shared = [...document.querySelectorAll('.resting-lines .edge-line')].map((l) => l.getAttribute('d') || '').join('');
  const labels = [...document.querySelectorAll('.edge-labels .edge-tag')].map((t) => [t.textContent, `${t.style.left} ${t.style.top}`]);
  const out = {};
  for (const [id, text] of [['ab', 'Influenced'], ['bc', 'Produced'], ['cd', 'Covered'], ['eg', 'Remixed']]) {
    const el = document.querySelector(`.react-flow__edge[data-id="${id}"]`);
    const own = el?.querySelector('.react-flow__edge-path')?.getAttribute('d') ?? '';
    const seen = el?.querySelector('.react-flow__edge-interaction')?.getAttribute('d') ?? '';
    if (seen) window.__paths = { ...window.__paths, [id]: seen };
    const path = window.__paths?.[id] ?? '';
    const times = path ? shared.split(path).length - 1 : 0;
    const mine = labels.filter((l) => l[0] === text);
    out[id] = {
      line: own ? 'own ' + own : times === 1 ? 'shared ' + path : times + ' times in the shared lines',
      label: mine.length === 1 ? mine[0][1] : mine.length + ' labels',
      element: !el ? 'gone' : el.getAttribute('aria-label') ? 'named' : 'unnamed',
    };
  }
  return JSON.stringify(out);
})())JS";

struct Drawing {
    QString line;
    QString label;
    QString element;
};

QMap<QString, Drawing> drawingOf(Host &host) {
    QMap<QString, Drawing> out;
    const QJsonObject all =
        QJsonDocument::fromJson(host.evaluate(QString::fromUtf8(drawingScript)).toString().toUtf8()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject d = it.value().toObject();
        out.insert(it.key(), {d[QLatin1String("line")].toString(), d[QLatin1String("label")].toString(),
                              d[QLatin1String("element")].toString()});
    }
    return out;
}

QPoint centreOf(Host &host, const QString &selector) {
    const QVariantList at =
        host.evaluate(QStringLiteral("(() => { const e = document.querySelector('%1'); if (!e) return [];"
                                     " const r = e.getBoundingClientRect(); return [r.left + r.width / 2,"
                                     " r.top + r.height / 2]; })()")
                          .arg(selector))
            .toList();
    return at.size() == 2 ? QPoint(qRound(at[0].toDouble()), qRound(at[1].toDouble())) : QPoint();
}

} // namespace

/// Shows the linked board and waits until the connections in sight are drawn at rest; those.
QMap<QString, Drawing> showLinkedBoard(Host &host) {
    CanvasBoard board(QStringLiteral("Linked"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = linkedBoard();
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QMap<QString, Drawing> drawn;
    if (!host.waitReady())
        return drawn;
    waitUntil([&] {
        drawn = drawingOf(host);
        drawn.remove(QStringLiteral("eg"));
        return drawn.size() == 3 && std::all_of(drawn.begin(), drawn.end(), [](const Drawing &d) {
                   return d.line.startsWith(QLatin1String("shared")) && d.element == QLatin1String("named") &&
                          !d.label.endsWith(QLatin1String("labels"));
               });
    });
    return drawn;
}

class CanvasDragTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void movedCardsTakeOnlyTheirConnectionsAlong_data();
    void movedCardsTakeOnlyTheirConnectionsAlong();
    void connectionsComingIntoSightDuringADragAreDrawn();

private:
    QString m_root;
};

void CanvasDragTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasDragTest::movedCardsTakeOnlyTheirConnectionsAlong_data() {
    QTest::addColumn<QString>("grab");
    QTest::addColumn<bool>("keys");
    QTest::addColumn<QStringList>("moving");
    // A dragged card takes its connection along.
    QTest::newRow("card dragged") << ".react-flow__node[data-id=\"a\"] .card-title" << false
                                  << QStringList{QStringLiteral("ab")};
    // A dragged section carries its cards, and they take their connections along, also the one
    // to a card outside it.
    QTest::newRow("section dragged") << ".react-flow__node[data-id=\"f\"] .frame-title" << false
                                     << QStringList{QStringLiteral("ab"), QStringLiteral("bc")};
    // The arrow keys move the selected card as they did.
    QTest::newRow("card moved by the arrow keys")
        << ".react-flow__node[data-id=\"a\"] .card-title" << true << QStringList{QStringLiteral("ab")};
}

void CanvasDragTest::movedCardsTakeOnlyTheirConnectionsAlong() {
    QFETCH(QString, grab);
    QFETCH(bool, keys);
    QFETCH(QStringList, moving);
    Host host(m_root);
    const QMap<QString, Drawing> before = showLinkedBoard(host);
    QCOMPARE(before.size(), 3);
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const QPoint at = centreOf(host, grab);
    QVERIFY(!at.isNull());
    const QStringList ids = before.keys();

    if (keys) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(waitUntil([&] {
            return host
                .evaluate(QStringLiteral("!!document.activeElement?.matches('.react-flow__node.selected')"))
                .toBool();
        }));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(target, Qt::Key_Right);
    } else {
        QVERIFY(host.beginCardDrag(target, at, QPoint(10, 6)));
        for (int step = 2; step <= 8; ++step) {
            QTest::mouseMove(target, at + QPoint(10 * step, 6 * step));
            QTest::qWait(20);
        }
        // Still held: what does not move is drawn as it was, what moves follows.
        QMap<QString, Drawing> during;
        QVERIFY(waitUntil([&] {
            during = drawingOf(host);
            return std::all_of(moving.begin(), moving.end(), [&](const QString &id) {
                return during[id].line.startsWith(QLatin1String("own")) &&
                       during[id].label != before[id].label;
            });
        }));
        for (const QString &id : ids) {
            if (moving.contains(id))
                continue;
            QCOMPARE(during[id].line, before[id].line);
            QCOMPARE(during[id].label, before[id].label);
        }
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at + QPoint(80, 48));
    }

    // Let go: every connection is there to point at and named, its line drawn once, its label
    // once; those that moved elsewhere than before.
    QMap<QString, Drawing> after;
    QVERIFY(waitUntil([&] {
        after = drawingOf(host);
        return std::all_of(ids.begin(), ids.end(), [&](const QString &id) {
            const Drawing &d = after[id];
            return d.element == QLatin1String("named") && !d.label.endsWith(QLatin1String("labels")) &&
                   (d.line.startsWith(QLatin1String("own")) || d.line.startsWith(QLatin1String("shared"))) &&
                   (moving.contains(id) ? d.label != before[id].label : d.label == before[id].label);
        });
    }));
    for (const QString &id : ids) {
        if (moving.contains(id))
            QVERIFY2(after[id].line != before[id].line, qPrintable(id));
        else
            QCOMPARE(after[id].line, before[id].line);
    }
}

void CanvasDragTest::connectionsComingIntoSightDuringADragAreDrawn() {
    Host host(m_root);
    QCOMPARE(showLinkedBoard(host).size(), 3);
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const QPoint at = centreOf(host, QStringLiteral(".react-flow__node[data-id=\"d\"] .card-title"));
    QVERIFY(!at.isNull());
    // Held at the right edge of the view, the card takes the view along to where Five, Six and
    // Seven are: the connection and the card on its own are drawn as they come into sight.
    const QPoint edge(target->width() - 8, at.y());
    QVERIFY(host.beginCardDrag(target, at, (edge - at) / 10));
    for (int step = 2; step <= 10; ++step) {
        QTest::mouseMove(target, at + (edge - at) * step / 10);
        QTest::qWait(20);
    }
    const auto inSight = [&] {
        const Drawing d = drawingOf(host).value(QStringLiteral("eg"));
        return d.element == QLatin1String("named") && d.line.startsWith(QLatin1String("shared")) &&
               !d.label.endsWith(QLatin1String("labels"));
    };
    const auto cardInSight = [&] {
        return host
            .evaluate(
                QStringLiteral("!!document.querySelector('.react-flow__node[data-id=\"h\"] .card-title')"))
            .toBool();
    };
    const bool drawnWhileHeld = waitUntil([&] { return inSight() && cardInSight(); });
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, edge);
    QVERIFY(drawnWhileHeld);
    QVERIFY(waitUntil(inSight));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasDragTest)
#include "tst_canvasdrag.moc"
