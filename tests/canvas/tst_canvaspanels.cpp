// The page's panels as the host's engine lays them out: a list's row buttons stand in one
// column whatever their row says; the now-playing chip keeps a long title inside itself.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

// Both tests go the same way: a fresh Host for each data row, an empty board, data pushed in
// through window.lirnBridge, then a script polled until the page has laid out the result and can
// be measured. Only the page's root path is shared, so no row sees panels left by another.
class CanvasPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowButtonsLineUp_data();
    void rowButtonsLineUp();
    void nowPlayingTextStaysInItsChip_data();
    void nowPlayingTextStaysInItsChip();

private:
    QString m_root;
};

void CanvasPanelsTest::initTestCase() {
    // Runs once before the tests; a failure here makes Qt Test run none of them, so they can use
    // the root without checking it.
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasPanelsTest::rowButtonsLineUp_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("button");
    // The result is JavaScript source, not JSON, and is pasted as it stands into a call. The
    // entries differ on purpose: one has only a date, one also names another board, one has no
    // run, so a button placed after its row's text would land at different distances from the
    // edge.
    QTest::newRow("research library, Open")
        << QStringLiteral("{action: 'history', shared: [], history: ["
                          "{action: 'curate', run: {date: '2026-01-02T10:00:00Z'}},"
                          "{action: 'researchInfluences', otherBoard: 'Late night records', run: {date: "
                          "'2026-01-03T10:00:00Z'}},"
                          "{action: 'archive'}]}")
        << QStringLiteral("Open");
    QTest::newRow("archive, Add") << QStringLiteral("{action: 'archive', rows: ["
                                                    "{item: {title: 'Blue Hour'}},"
                                                    "{item: {title: 'A Much Longer Album Title'}, heard: "
                                                    "true, boards: ['Jazz'], artists: ['Ana Reyes']}]}")
                                  << QStringLiteral("Add");
}

void CanvasPanelsTest::rowButtonsLineUp() {
    QFETCH(QString, result);
    QFETCH(QString, button);
    Host host(m_root);
    host.showEmptyBoard(QStringLiteral("Rows"));
    QVERIFY(host.waitReady());
    // Has to follow waitReady, since the call needs the page's bridge object to exist.
    host.evaluate(QStringLiteral("window.lirnBridge.researchResult(%1)").arg(result));
    // The right edge of each row's button, and of its row.
    const QString edges = QStringLiteral(R"JS((() => {
      const rows = [...document.querySelectorAll('.rows li')];
      return rows.map((li) => {
        const b = [...li.querySelectorAll('button')].find((e) => e.textContent.trim() === '%1');
        return b ? Math.round(li.getBoundingClientRect().right - b.getBoundingClientRect().right) : 'none';
      });
    })())JS")
                              .arg(button);
    // Kept outside the lambda so that the last poll's answer is what gets compared. A row without
    // the button yields 'none', which is why the gaps are compared as text: read as a number,
    // 'none' would become 0 and pass.
    QVariantList gaps;
    QVERIFY(waitUntil([&] {
        gaps = host.evaluate(edges).toList();
        return gaps.size() >= 2;
    }));
    // Each button ends where its row does.
    for (const QVariant &gap : gaps)
        QCOMPARE(gap.toString(), QStringLiteral("0"));
}

void CanvasPanelsTest::nowPlayingTextStaysInItsChip_data() {
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing, with its bars") << true;
    QTest::newRow("paused") << false;
}

void CanvasPanelsTest::nowPlayingTextStaysInItsChip() {
    QFETCH(bool, playing);
    Host host(m_root);
    host.showEmptyBoard(QStringLiteral("Playing"));
    QVERIFY(host.waitReady());
    const QString longTitle = QStringLiteral(
        "Glasshouse of the Very Long Title That Never Seems to End, Part Two (Extended Reprise)");
    // The title lands inside a single-quoted JavaScript string, so it must hold no apostrophe; %1
    // stands unquoted and becomes a real boolean.
    host.evaluate(
        QStringLiteral("window.lirnBridge.setNowPlaying({isPlaying: %1, isBuffering: false, title: "
                       "'%2', subtitle: 'The Extraordinarily Named Philharmonic Ensemble and Friends'})")
            .arg(playing ? QStringLiteral("true") : QStringLiteral("false"), longTitle));
    // How far each text and the bars reach past the chip's inner right edge (0 when inside), and
    // whether the title is shortened rather than shown whole.
    const QString reach = QStringLiteral(R"JS((() => {
      const chip = document.querySelector('.now-playing');
      if (!chip) return null;
      const inner = chip.getBoundingClientRect().right - parseFloat(getComputedStyle(chip).paddingRight);
      const past = (e) => (e ? Math.max(0, Math.round(e.getBoundingClientRect().right - inner)) : 0);
      const title = chip.querySelector('.np-title');
      const text = chip.querySelector('.np-text');
      const bars = chip.querySelector('.bars');
      return {title: past(title), subtitle: past(chip.querySelector('.np-sub')), bars: past(bars),
              overlap: bars ? Math.max(0, Math.round(text.getBoundingClientRect().right - bars.getBoundingClientRect().left)) : 0,
              shortened: title.scrollWidth > title.clientWidth};
    })())JS");
    // While there is no chip the script returns null, which converts to an empty map and keeps the
    // wait going.
    QVariantMap figures;
    QVERIFY(waitUntil([&] {
        figures = host.evaluate(reach).toMap();
        return !figures.isEmpty();
    }));
    // Distances are clamped at 0: with the inner edge at 300, a text ending at 312 gives 12, one
    // ending at 290 gives 0.
    QCOMPARE(figures.value(QStringLiteral("title")).toInt(), 0);
    QCOMPARE(figures.value(QStringLiteral("subtitle")).toInt(), 0);
    // Without bars this figure and the overlap are 0, so both data rows share the same checks.
    QCOMPARE(figures.value(QStringLiteral("bars")).toInt(), 0);
    QCOMPARE(figures.value(QStringLiteral("overlap")).toInt(), 0);
    // Keeps the zeros above meaningful: a chip that simply grew to fit the whole title would pass
    // them too.
    QVERIFY(figures.value(QStringLiteral("shortened")).toBool());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasPanelsTest)

#include "tst_canvaspanels.moc"
