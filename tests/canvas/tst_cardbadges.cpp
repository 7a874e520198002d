// A music card's badges (the playing bars, the favourite heart, the preview button under the
// pointer) as the host's engine draws them: they leave the title's words readable, and their
// coming and going moves no line of the title.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

const QString longTitle =
    QStringLiteral("So It Is In a Dreamy Sea of a Day at the End of Us All (Live at the Old Hall)");

// The card's title as drawn: each line's box, clipped to the title (its third line on is cut),
// and how much of them the badges' row covers, in square pixels.
const char *titleScript = R"JS((() => {
  const card = document.querySelector('.react-flow__node[data-id="m"] .card');
  const title = card?.querySelector('.card-title');
  if (!title) return null;
  const clip = title.getBoundingClientRect();
  const range = document.createRange();
  range.selectNodeContents(title);
  const lines = [...range.getClientRects()]
    .map((r) => ({ left: Math.max(r.left, clip.left), right: Math.min(r.right, clip.right),
                   top: Math.max(r.top, clip.top), bottom: Math.min(r.bottom, clip.bottom) }))
    .filter((r) => r.right > r.left && r.bottom > r.top);
  const badges = card.querySelector('.card-badges')?.getBoundingClientRect();
  const covered = badges ? lines.reduce((sum, r) =>
      sum + Math.max(0, Math.min(r.right, badges.right) - Math.max(r.left, badges.left)) *
            Math.max(0, Math.min(r.bottom, badges.bottom) - Math.max(r.top, badges.top)), 0) : 0;
  return { lines: lines.map((r) => [r.left, r.top, r.right, r.bottom].map(Math.round).join(' ')).join('; '),
           covered: Math.round(covered), preview: !!card.querySelector('.preview') };
})())JS";

} // namespace

class CardBadgesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badgesLeaveTheTitleReadable_data();
    void badgesLeaveTheTitleReadable();

private:
    QString m_root;
};

void CardBadgesTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CardBadgesTest::badgesLeaveTheTitleReadable_data() {
    QTest::addColumn<bool>("favourite");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<double>("zoom");
    QTest::newRow("only the preview button under the pointer") << false << false << 1.0;
    QTest::newRow("a favourite") << true << false << 1.0;
    QTest::newRow("playing") << false << true << 1.0;
    QTest::newRow("a playing favourite") << true << true << 1.0;
    QTest::newRow("a playing favourite at twice the size") << true << true << 2.0;
}

// The badges cover none of the title's drawn words, at rest or under the pointer, and the
// pointer's coming moves no line of it (as room kept for them in the title would).
void CardBadgesTest::badgesLeaveTheTitleReadable() {
    QFETCH(bool, favourite);
    QFETCH(bool, playing);
    QFETCH(double, zoom);
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Badges"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON =
        QStringLiteral(
            R"({"version":"reactflow-1","nodes":[{"id":"m","type":"music","position":{"x":0,"y":0},)"
            R"("width":248,"height":88,"data":{"kind":"song","title":"%1","subtitle":"Ana Reyes",)"
            R"("musicKitId":"1440","releaseYear":2019,"durationSeconds":245}}],"edges":[],)"
            R"("viewport":{"x":200,"y":200,"zoom":%2}})")
            .arg(longTitle)
            .arg(zoom);
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    QTest::mouseMove(target, QPoint(20, 600));
    if (favourite) {
        MusicItemSummary song;
        song.title = longTitle;
        song.subtitle = QStringLiteral("Ana Reyes");
        host.bridge.sendFavorites({}, {song});
    }
    if (playing)
        host.evaluate(QStringLiteral(
            "window.lirnBridge.setNowPlaying({isPlaying: true, isBuffering: false, musicKitId: '1440'})"));
    const QString marks =
        QStringLiteral(
            "(() => { const c = document.querySelector('.react-flow__node[data-id=\"m\"] .card');"
            " return !!c && c.classList.contains('playing') === %1 && !!c.querySelector('.fav') === %2; })()")
            .arg(playing ? QStringLiteral("true") : QStringLiteral("false"),
                 favourite ? QStringLiteral("true") : QStringLiteral("false"));
    QVERIFY(waitUntil([&] { return host.evaluate(marks).toBool(); }));
    const QVariantMap resting = host.evaluate(QString::fromUtf8(titleScript)).toMap();
    QVERIFY(!resting.isEmpty());
    QVERIFY(!resting.value(QStringLiteral("lines")).toString().isEmpty());
    QCOMPARE(resting.value(QStringLiteral("covered")).toInt(), 0);

    // Under the pointer the preview button joins them.
    const std::optional<QPoint> art = host.waitPoint(
        QStringLiteral("(() => { const r = document.querySelector('.react-flow__node[data-id=\"m\"] "
                       ".art')?.getBoundingClientRect();"
                       " return r ? [r.left + r.width / 2, r.top + r.height / 2] : null; })()"));
    QVERIFY(art);
    QTest::mouseMove(target, *art);
    QVariantMap hovered;
    QVERIFY(waitUntil([&] {
        hovered = host.evaluate(QString::fromUtf8(titleScript)).toMap();
        return hovered.value(QStringLiteral("preview")).toBool();
    }));
    QCOMPARE(hovered.value(QStringLiteral("covered")).toInt(), 0);
    QCOMPARE(hovered.value(QStringLiteral("lines")).toString(),
             resting.value(QStringLiteral("lines")).toString());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CardBadgesTest)

#include "tst_cardbadges.moc"
