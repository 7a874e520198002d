// The board by keyboard and screen reader, in the real web view with the real page: cards and
// connections are named by what they show, Tab walks the cards in reading order (to one out of
// view too), and the keyboard's place is drawn.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Two cards side by side, one below them and one far out of view; a connection between the
// first two. Their order in the document is not the order they read in.
const char *boardJSON = R"({"version":"reactflow-1","nodes":[
  {"id":"below","type":"music","position":{"x":0,"y":200},"width":248,"height":88,"data":{"kind":"song","title":"Teardrop","subtitle":"Massive Attack","musicKitId":""}},
  {"id":"eno","type":"music","position":{"x":0,"y":0},"width":248,"height":88,"data":{"kind":"artist","title":"Brian Eno","subtitle":"","musicKitId":""}},
  {"id":"bjork","type":"music","position":{"x":320,"y":0},"width":248,"height":88,"data":{"kind":"artist","title":"Björk","subtitle":"","musicKitId":""}},
  {"id":"far","type":"note","position":{"x":0,"y":9000},"width":220,"height":132,"data":{"text":"Far away\nsecond line"}}
 ],"edges":[{"id":"e1","source":"eno","target":"bjork","type":"evidence","data":{"label":"Formative listening"}}],
 "viewport":{"x":100,"y":120,"zoom":1}})";

const QString activeID =
    QStringLiteral("document.activeElement?.closest('.react-flow__node')?.dataset.id ?? ''");

} // namespace

class CanvasKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cardsAndConnectionsAreNamedByWhatTheyShow_data();
    void cardsAndConnectionsAreNamedByWhatTheyShow();
    void tabWalksTheCardsInReadingOrder();
    void tabMeetsTheCardsBeforeTheConnections();
    void keyboardFocusIsDrawn();
    void aCoveredBoardTakesNoKeys_data();
    void aCoveredBoardTakesNoKeys();
    void everyControlShowsTheKeyboardFocus_data();
    void everyControlShowsTheKeyboardFocus();
    void arrowKeysMoveTheSelectionOneUndoStepAPress_data();
    void arrowKeysMoveTheSelectionOneUndoStepAPress();
    void copyPasteAndDuplicateReachAnotherBoard();
    void tabReachesASectionAfterTheCards();

private:
    std::unique_ptr<Host> showBoard();
    /// Gives the page the keyboard with the top left card focused; the widget keys go to, or
    /// null when the card and its connection are not drawn.
    QWidget *onFirstCard(Host &host);
    QString m_root;
};

void CanvasKeyboardTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

std::unique_ptr<Host> CanvasKeyboardTest::showBoard() {
    auto host = std::make_unique<Host>(m_root);
    CanvasBoard board(QStringLiteral("Keys"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = QString::fromUtf8(boardJSON);
    host->bridge.setBoardVisible(true);
    host->view->setBoard(board);
    host->view->show();
    host->view->activateWindow();
    if (!QTest::qWaitForWindowActive(host->view.get()) || !host->waitReady() ||
        !waitUntil([&] { return host->manifest().size() == 4; }))
        return nullptr;
    return host;
}

QWidget *CanvasKeyboardTest::onFirstCard(Host &host) {
    QWidget *keys = host.view->webView()->focusProxy();
    if (!keys)
        return nullptr;
    keys->setFocus();
    const bool drawn = waitUntil([&] {
        return host
            .evaluate(QStringLiteral("!!document.querySelector('.react-flow__node[data-id=\"eno\"]') &&"
                                     " !!document.querySelector('.react-flow__edge[data-id=\"e1\"]')"))
            .toBool();
    });
    host.evaluate(QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.focus()"));
    return drawn && host.evaluate(activeID).toString() == u"eno" ? keys : nullptr;
}

void CanvasKeyboardTest::cardsAndConnectionsAreNamedByWhatTheyShow_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("name");
    QTest::newRow("a song, by its artist") << ".react-flow__node[data-id=\"below\"]"
                                           << "Teardrop by Massive Attack";
    QTest::newRow("an artist") << ".react-flow__node[data-id=\"bjork\"]"
                               << "Björk";
    QTest::newRow("a connection, by its ends and label") << ".react-flow__edge[data-id=\"e1\"]"
                                                         << "Brian Eno → Björk: Formative listening";
}

void CanvasKeyboardTest::cardsAndConnectionsAreNamedByWhatTheyShow() {
    QFETCH(QString, selector);
    QFETCH(QString, name);
    auto host = showBoard();
    QVERIFY(host);
    QString label;
    QVERIFY(waitUntil([&] {
        label =
            host->evaluate(QStringLiteral("document.querySelector('%1')?.getAttribute('aria-label') ?? ''")
                               .arg(selector))
                .toString();
        return label == name;
    }));
    QCOMPARE(label, name);
}

void CanvasKeyboardTest::tabWalksTheCardsInReadingOrder() {
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    // Left to right along the top row, then the row below, then the card out of view.
    for (const QString &next : {QStringLiteral("bjork"), QStringLiteral("below"), QStringLiteral("far")}) {
        QTest::keyClick(keys, Qt::Key_Tab);
        QVERIFY2(waitUntil([&] { return host->evaluate(activeID).toString() == next; }), qPrintable(next));
    }
    QTest::keyClick(keys, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(waitUntil([&] { return host->evaluate(activeID).toString() == QStringLiteral("below"); }));
}

// From a button before the board, Tab reaches the first card, not the connection the view lists
// first; past the last card it reaches the connection, and past that it leaves the board, as
// Shift+Tab does from the first card.
void CanvasKeyboardTest::tabMeetsTheCardsBeforeTheConnections() {
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    host->evaluate(
        QStringLiteral("(() => { const flow = document.querySelector('.react-flow').parentElement;"
                       " for (const [id, where] of [['before', 'beforebegin'], ['after', 'afterend']]) {"
                       "   const b = document.createElement('button'); b.id = id; b.textContent = id;"
                       "   flow.insertAdjacentElement(where, b); }"
                       " document.getElementById('before').focus(); })()"));
    const QString active = QStringLiteral(
        "(() => { const a = document.activeElement; const stop = a?.closest('.react-flow__node, "
        ".react-flow__edge');"
        " return stop ? (stop.classList.contains('react-flow__edge') ? 'line ' : 'card ') + stop.dataset.id"
        " : (a?.id || a?.tagName || ''); })()");
    QCOMPARE(host->evaluate(active).toString(), QStringLiteral("before"));
    const auto press = [&](bool back, const QString &expected) {
        QTest::keyClick(keys, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QString now;
        const bool reached = waitUntil([&] { return (now = host->evaluate(active).toString()) == expected; });
        return reached ? QString() : QStringLiteral("expected %1, at %2").arg(expected, now);
    };
    const struct {
        bool back;
        const char *expected;
    } steps[] = {{false, "card eno"},   {true, "before"},    {false, "card eno"}, {false, "card bjork"},
                 {false, "card below"}, {false, "card far"}, {false, "line e1"},  {false, "after"},
                 {true, "line e1"},     {true, "card far"}};
    for (const auto &step : steps) {
        const QString failed = press(step.back, QString::fromLatin1(step.expected));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
}

void CanvasKeyboardTest::keyboardFocusIsDrawn() {
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    QTest::keyClick(keys, Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return host->evaluate(activeID).toString() == QStringLiteral("bjork"); }));
    // A ring around the card the keyboard is on.
    const QString ring =
        host->evaluate(QStringLiteral("(() => { const s = getComputedStyle(document.activeElement);"
                                      " return s.outlineStyle + ' ' + s.outlineWidth; })()"))
            .toString();
    QCOMPARE(ring, QStringLiteral("solid 2px"));
    // A halo along the connection the keyboard is on (after a key, focus is the keyboard's).
    QTest::keyClick(keys, Qt::Key_Shift);
    const QString halo =
        host
            ->evaluate(QStringLiteral(
                "(() => { const e = document.querySelector('.react-flow__edge[data-id=\"e1\"]'); e.focus();"
                " const s = getComputedStyle(e.querySelector('.react-flow__edge-interaction'));"
                " return document.activeElement === e ? s.visibility + ' ' + s.strokeOpacity : 'not "
                "focused'; })()"))
            .toString();
    QCOMPARE(halo, QStringLiteral("visible 0.5"));
}

void CanvasKeyboardTest::aCoveredBoardTakesNoKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("unchanged"); // what must stay as it was while the board is covered
    QTest::newRow("Delete, the selected card") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "cards";
    QTest::newRow("N, a new note") << int(Qt::Key_N) << int(Qt::NoModifier) << "cards";
    QTest::newRow("Ctrl+A, the selection") << int(Qt::Key_A) << int(Qt::ControlModifier) << "selection";
}

// The boards home or Browse covers the board while the web view keeps the keyboard (the home
// shown by the pointer): no key may change a board the user cannot see.
void CanvasKeyboardTest::aCoveredBoardTakesNoKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, unchanged);
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    const QString cards = QStringLiteral("window.lirnBridge.getManifest().length");
    const QString selection =
        QStringLiteral("document.querySelectorAll('.react-flow__node.selected').length");
    host->evaluate(QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.click()"));
    QVERIFY(waitUntil([&] { return host->evaluate(selection).toInt() == 1; }));
    const QString probe = unchanged == u"cards" ? cards : selection;
    const int before = host->evaluate(probe).toInt();
    host->bridge.setBoardVisible(false);
    QVERIFY(waitUntil([&] { return host->evaluate(QStringLiteral("document.body.inert")).toBool(); }));
    QTest::keyClick(keys, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Keys reach the page on a channel of their own, not in order with scripts: give it the time
    // it would take to act on one, as it does below once shown.
    QTest::qWait(300);
    QCOMPARE(host->evaluate(probe).toInt(), before);
    // Shown again, the same key acts: the board was only covered.
    host->bridge.setBoardVisible(true);
    QVERIFY(waitUntil([&] { return !host->evaluate(QStringLiteral("document.body.inert")).toBool(); }));
    keys->setFocus();
    host->evaluate(QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.focus()"));
    QTest::keyClick(keys, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitUntil([&] { return host->evaluate(probe).toInt() != before; }));
}

void CanvasKeyboardTest::arrowKeysMoveTheSelectionOneUndoStepAPress_data() {
    QTest::addColumn<bool>("all");       // Ctrl+A first, or the focused card alone
    QTest::addColumn<bool>("fromBoard"); // from a click on the empty board, or from a card
    QTest::newRow("the focused card") << false << false;
    QTest::newRow("every card, selected with Ctrl+A") << true << false;
    QTest::newRow("every card, Ctrl+A after a click on the empty board") << true << true;
}

// The arrow keys move the selected cards a few points a press, from a focused card or from the
// board itself; each press is a step that Ctrl+Z takes back and Ctrl+Shift+Z makes again.
void CanvasKeyboardTest::arrowKeysMoveTheSelectionOneUndoStepAPress() {
    QFETCH(bool, all);
    QFETCH(bool, fromBoard);
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    const QString selected = QStringLiteral("document.querySelectorAll('.react-flow__node.selected').length");
    if (fromBoard) {
        // Right of the card below the first two: nothing is drawn there.
        QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, QPoint(800, 600));
        QVERIFY(waitUntil([&] {
            return host->evaluate(QStringLiteral("document.activeElement === document.body")).toBool() &&
                   host->evaluate(selected).toInt() == 0;
        }));
    } else {
        host->evaluate(
            QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.click()"));
        QVERIFY(waitUntil([&] { return host->evaluate(selected).toInt() == 1; }));
    }
    if (all) {
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return host->evaluate(selected).toInt() >= 3; }));
    }
    const auto xOf = [&host](const QString &id) {
        for (const WebCanvasManifestItem &item : host->manifest())
            if (item.shapeID == id)
                return item.x;
        return -1.0;
    };
    const double eno = xOf(QStringLiteral("eno"));
    const double bjork = xOf(QStringLiteral("bjork"));
    QTest::keyClick(keys, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return xOf(QStringLiteral("eno")) > eno; }));
    const double step = xOf(QStringLiteral("eno")) - eno;
    QTest::keyClick(keys, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return xOf(QStringLiteral("eno")) == eno + 2 * step; }));
    QCOMPARE(xOf(QStringLiteral("bjork")), all ? bjork + 2 * step : bjork);
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return xOf(QStringLiteral("eno")) == eno + step; }), "one press undone");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return xOf(QStringLiteral("eno")) == eno; }), "both presses undone");
    QCOMPARE(xOf(QStringLiteral("bjork")), bjork);
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(waitUntil([&] { return xOf(QStringLiteral("eno")) == eno + step; }), "one press made again");
}

// Ctrl+C takes the selected card to the clipboard (as text for other programs too), Ctrl+V puts
// a copy on the board beside it and on another board, Ctrl+D makes one without the clipboard;
// each is one step Ctrl+Z takes back. No copy lies on the place of another (a hidden one).
void CanvasKeyboardTest::copyPasteAndDuplicateReachAnotherBoard() {
    auto host = showBoard();
    QVERIFY(host);
    QWidget *keys = onFirstCard(*host);
    QVERIFY(keys);
    host->evaluate(QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.click()"));
    QVERIFY(waitUntil([&] {
        return host->evaluate(
                       QStringLiteral("document.querySelectorAll('.react-flow__node.selected').length"))
                   .toInt() == 1;
    }));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() == u"Brian Eno"; }));
    const auto titled = [&host](const QString &title) {
        QSet<QString> at; // where the cards of that title lie
        int count = 0;
        for (const WebCanvasManifestItem &item : host->manifest())
            if (item.title == title) {
                at.insert(QStringLiteral("%1,%2").arg(item.x).arg(item.y));
                ++count;
            }
        return count == int(at.size()) ? count : -1;
    };
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return titled(QStringLiteral("Brian Eno")) == 2; }), "pasted");
    QTest::keyClick(keys, Qt::Key_D, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return titled(QStringLiteral("Brian Eno")) == 3; }), "duplicated");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return titled(QStringLiteral("Brian Eno")) == 2; }), "duplicate undone");

    CanvasBoard other(QStringLiteral("Other"), QString(), QStringLiteral("music.note"));
    other.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})");
    host->view->setBoard(other);
    QVERIFY(
        waitUntil([&] { return host->bridge.currentBoardID() == other.id && host->manifest().isEmpty(); }));
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return titled(QStringLiteral("Brian Eno")) == 1; }),
             "pasted on the other board");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return host->manifest().isEmpty(); }), "paste undone");
}

// A section is reached by Tab after the cards (before the connections), so that from the
// keyboard alone it can be chosen with Space and deleted, the cards in it staying.
void CanvasKeyboardTest::tabReachesASectionAfterTheCards() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Sections"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1","nodes":[
      {"id":"sec","type":"frame","position":{"x":-30,"y":-50},"width":620,"height":200,"data":{"title":"Roots"}},
      {"id":"eno","type":"music","position":{"x":0,"y":0},"width":248,"height":88,"data":{"kind":"artist","title":"Brian Eno","subtitle":"","musicKitId":""}},
      {"id":"bjork","type":"music","position":{"x":320,"y":0},"width":248,"height":88,"data":{"kind":"artist","title":"Björk","subtitle":"","musicKitId":""}}
     ],"edges":[{"id":"e1","source":"eno","target":"bjork","type":"evidence","data":{}}],
     "viewport":{"x":100,"y":120,"zoom":1}})");
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    host.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.view.get()) && host.waitReady());
    const QString drawn = QStringLiteral("document.querySelectorAll('.react-flow__node').length");
    QVERIFY(waitUntil([&] { return host.evaluate(drawn).toInt() == 3; }));
    QWidget *keys = host.view->webView()->focusProxy();
    QVERIFY(keys);
    keys->setFocus();
    host.evaluate(QStringLiteral("document.querySelector('.react-flow__node[data-id=\"eno\"]')?.focus()"));
    QVERIFY(waitUntil([&] { return host.evaluate(activeID).toString() == u"eno"; }));
    for (const QString &next : {QStringLiteral("bjork"), QStringLiteral("sec")}) {
        QTest::keyClick(keys, Qt::Key_Tab);
        QVERIFY2(waitUntil([&] { return host.evaluate(activeID).toString() == next; }), qPrintable(next));
    }
    QTest::keyClick(keys, Qt::Key_Space);
    QVERIFY(waitUntil([&] {
        return host.evaluate(
                       QStringLiteral("document.querySelector('.react-flow__node.selected')?.dataset.id"))
                   .toString() == u"sec";
    }));
    QTest::keyClick(keys, Qt::Key_Delete);
    QVERIFY2(waitUntil([&] { return host.evaluate(drawn).toInt() == 2; }), "the section alone deleted");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return host.evaluate(drawn).toInt() == 3; }), "and brought back");
}

void CanvasKeyboardTest::everyControlShowsTheKeyboardFocus_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("open"); // what is shown over the empty board
    const QString library =
        QStringLiteral("window.lirnBridge.researchResult({action: 'history', shared: [], history: ["
                       "{action: 'curate', run: {date: '2026-01-02T10:00:00Z'}},"
                       "{action: 'researchInfluences', otherBoard: 'Late night records', run: {date: "
                       "'2026-01-03T10:00:00Z'}}]})");
    const QString listening = QStringLiteral("window.lirnBridge.openListening()");
    const QString search = QStringLiteral("window.lirnBridge.openBoardSearch()");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("empty board, %s", theme) << dark << QString();
        QTest::addRow("research library, %s", theme) << dark << library;
        QTest::addRow("listening panel, %s", theme) << dark << listening;
        QTest::addRow("board search, %s", theme) << dark << search;
    }
}

// Tab through the whole page: every control it reaches wears the page's accent ring (or, a
// boxed field, its accent edge), never the engine's default ring.
void CanvasKeyboardTest::everyControlShowsTheKeyboardFocus() {
    QFETCH(bool, dark);
    QFETCH(QString, open);
    Host host(m_root);
    host.view->setDarkAppearance(dark);
    host.showEmptyBoard(QStringLiteral("Empty"));
    host.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.view.get()));
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] {
        return host.evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString() ==
                   QLatin1String(dark ? "dark" : "light") &&
               host.evaluate(QStringLiteral("!!document.querySelector('.empty button')")).toBool();
    }));
    if (!open.isEmpty())
        host.evaluate(open);
    QWidget *keys = host.view->webView()->focusProxy();
    QVERIFY(keys);
    keys->setFocus();
    // The element the keyboard is on: its place in the page, whether it is ringed, its name.
    const QString seen = QStringLiteral(R"JS((() => {
      const a = document.activeElement;
      if (!a || a === document.body || a === document.documentElement) return '';
      const probe = document.createElement('i');
      probe.style.color = 'var(--accent-ink)';
      document.body.appendChild(probe);
      const accent = getComputedStyle(probe).color;
      probe.remove();
      const s = getComputedStyle(a);
      const ring = s.outlineStyle === 'solid' && s.outlineWidth === '2px' && s.outlineColor === accent;
      const edge = s.borderTopColor === accent && s.boxShadow !== 'none';
      // A text field shows where the keyboard is by its caret.
      const caret = a.matches('input:not([type]), input[type="text"], input[type="search"], textarea');
      const name = (a.getAttribute('aria-label') || a.title || a.textContent || a.tagName).trim();
      return [...document.querySelectorAll('*')].indexOf(a) + '|' + (ring || edge || caret ? 'ringed' : 'bare') + '|' + name;
    })())JS");
    QStringList bare;
    QSet<QString> visited;
    QString at;
    int reached = 0;
    // The walk ends where it comes round to what it met; a page under load can take seconds to
    // move the keyboard on, which must not end it early.
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(keys, Qt::Key_Tab);
        const QString before = at;
        if (!waitUntil([&] { return (at = host.evaluate(seen).toString()) != before; }, 10000) ||
            visited.contains(at))
            break;
        visited.insert(at);
        if (at.isEmpty())
            continue;
        ++reached;
        if (at.section(u'|', 1, 1) == u"bare")
            bare.append(at.section(u'|', 2));
    }
    QVERIFY2(reached >= 4, qPrintable(QString::number(reached)));
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QStringLiteral(", "))));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasKeyboardTest)
#include "tst_canvaskeyboard.moc"
