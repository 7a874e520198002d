// The page's panels as the host's engine lays them out: a list's row buttons stand in one
// column whatever their row says.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

class CanvasPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowButtonsLineUp_data();
    void rowButtonsLineUp();

private:
    QString m_root;
};

void CanvasPanelsTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasPanelsTest::rowButtonsLineUp_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("button");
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
    QVariantList gaps;
    QVERIFY(waitUntil([&] {
        gaps = host.evaluate(edges).toList();
        return gaps.size() >= 2;
    }));
    // Each button ends where its row does.
    for (const QVariant &gap : gaps)
        QCOMPARE(gap.toString(), QStringLiteral("0"));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasPanelsTest)

#include "tst_canvaspanels.moc"
