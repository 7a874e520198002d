/*
 * Drives the command palette by keyboard and mouse against a fake music service and a script
 * runner that records scripts and gives canned answers. init() builds the parts afresh for each
 * test, and cleanup() destroys the users of a part before the part itself. open() puts a palette
 * in the window, waits for its card list and discards the scripts recorded so far. The tests then
 * type into the field, wait for searchFinished where a search is due, and read the model, the
 * status text and the recorded scripts, which show what was asked of the board.
 */
#include "LayoutAudit.h"
#include "browse/BrowseArtwork.h"
#include "canvas/RecordingJavaScriptRunner.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"
#include "ui/window/BridgeCommandPaletteSource.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/FloatingPanelSurface.h"
#include "ui/window/PaletteRowsView.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace lirn;

namespace {

// The page's card list as getManifest() gives it.
QString manifestJSON(const QStringList &titles) {
    // Shape ids count from zero in title order, so the second title becomes "shape-1". The tests
    // rely on this to tell which card was chosen.
    QJsonArray cards;
    for (int i = 0; i < titles.size(); ++i)
        cards.append(QJsonObject{{QStringLiteral("shapeId"), QStringLiteral("shape-%1").arg(i)},
                                 {QStringLiteral("musicKitId"), QStringLiteral("mk-%1").arg(i)},
                                 {QStringLiteral("kind"), QStringLiteral("song")},
                                 {QStringLiteral("title"), titles.at(i)},
                                 {QStringLiteral("subtitle"), QStringLiteral("Board Artist")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("w"), 200},
                                 {QStringLiteral("h"), 80}});
    return QString::fromUtf8(QJsonDocument(cards).toJson(QJsonDocument::Compact));
}

} // namespace

class CommandPaletteTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boardCardsByKeyboard();
    void libraryItemsByKeyboard();
    void catalogFailureAndRetry();
    void catalogFailureShowsBesideLibraryMatches();
    void escapeAndBackdropClose();
    void keyboardStaysInThePalette_data();
    void keyboardStaysInThePalette();

private:
    // Returns null when the card list does not arrive within five seconds. The palette belongs to
    // m_window, so callers must not delete it.
    CommandPaletteView *open();
    /// Opens the palette with the catalog answering 500 and searches; null when it did not finish.
    CommandPaletteView *searchWhileTheCatalogFails(const QString &query);

    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<test::SignedInMusicService> m_music;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    std::unique_ptr<test::RecordingJavaScriptRunner> m_runner;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<BridgeCommandPaletteSource> m_source;
    std::unique_ptr<QWidget> m_window;
};

void CommandPaletteTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_music = std::make_unique<test::SignedInMusicService>();
    m_music->start(*m_defaults, QStringLiteral("lirn.test.palette"));
    // A failed check inside a helper ends only that helper, so init() has to stop here itself
    // before it uses the service.
    if (QTest::currentTestFailed())
        return;
    m_music->service->catalog()->setQuickSearchSettleMs(0);
    m_bridge = std::make_unique<TldrawCanvasBridge>(*m_defaults);
    m_runner = std::make_unique<test::RecordingJavaScriptRunner>();
    // Nine cards, more than the six rows the palette lists. The searches depend on these titles:
    // "harbour" and "nova" each fit one of them, and "zzqq" fits none.
    const QString manifest = manifestJSON(
        {QStringLiteral("Harbour Lights"), QStringLiteral("Quiet Hours"), QStringLiteral("Glasshouse"),
         QStringLiteral("Café"), QStringLiteral("Slow Tides"), QStringLiteral("Night Song"),
         QStringLiteral("Sun/Moon"), QStringLiteral("Nova Intro"), QStringLiteral("Outro")});
    // Captures the list by value because the runner calls this long after init() has returned.
    // Scripts that do not mention getManifest get a default result.
    m_runner->answer = [manifest](const QString &script) {
        JavaScriptResult result;
        if (script.contains(QLatin1String("getManifest")))
            result.value = manifest;
        return result;
    };
    m_bridge->attachRunner(m_runner.get());
    m_bridge->setIsReady(true);
    m_theme = std::make_unique<Theme>(m_defaults.get(), nullptr);
    m_source = std::make_unique<BridgeCommandPaletteSource>(m_bridge.get(), m_music->service.get());
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    // Focus and visible regions need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void CommandPaletteTest::cleanup() {
    // The window goes first because it owns the palettes, which were given plain pointers to the
    // source and the theme. The bridge goes before the runner, although it was made earlier,
    // because the runner is attached to it by plain pointer.
    m_window.reset();
    m_source.reset();
    m_theme.reset();
    m_bridge.reset();
    m_runner.reset();
    m_music.reset();
    m_defaults.reset();
    m_xdg.reset();
}

CommandPaletteView *CommandPaletteTest::open() {
    auto *palette = new CommandPaletteView(m_theme.get(), m_source.get(), m_window.get());
    // The spy is in place before show(), so it is listening from the moment loading can begin.
    QSignalSpy loaded(palette, &CommandPaletteView::manifestLoaded);
    palette->show();
    if (!loaded.wait(5000))
        return nullptr;
    // Drops the scripts recorded while loading, so a test that expects exactly one script counts
    // only its own.
    m_runner->take();
    return palette;
}

void CommandPaletteTest::boardCardsByKeyboard() {
    CommandPaletteView *palette = open();
    QVERIFY(palette);
    // Focus can only be demanded when the window system has made the window active, which it may
    // not do in a test run.
    QVERIFY(palette->field()->hasFocus() || !m_window->isActiveWindow());
    // The empty query lists the first six cards and searches nothing.
    QCOMPARE(palette->model().rowCount(), 6);
    QVERIFY(m_music->fake->requestsUnder(QStringLiteral("/v1/catalog")).isEmpty());

    // Every title except "Café" contains an "o", so at least eight cards match; the six rows
    // counted below are the limit at work.
    QTest::keyClicks(palette->field(), QStringLiteral("o"));
    // One character filters the cards but starts no search.
    QCOMPARE(palette->model().boardRowCount(), 6);
    QVERIFY(!palette->model().searching());
    // The selection starts on row 0 and goes 1, 2, 1. Row 1 is the second card, hence "shape-1" in
    // the script below.
    QTest::keyClick(palette->field(), Qt::Key_Down);
    QTest::keyClick(palette->field(), Qt::Key_Down);
    QTest::keyClick(palette->field(), Qt::Key_Up);
    QCOMPARE(palette->model().index(), 1);
    QVERIFY(!palette->rowsView()->rowRect(1).isEmpty());

    QSignalSpy closed(palette, &CommandPaletteView::closed);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    // Checked without waiting: the palette has to close and send its script while the key press is
    // being handled.
    QCOMPARE(closed.count(), 1);
    const QStringList scripts = m_runner->take();
    QCOMPARE(scripts.size(), 1);
    QVERIFY2(scripts.at(0).contains(QLatin1String("focusShape(\"shape-1\")")), qPrintable(scripts.at(0)));
}

void CommandPaletteTest::libraryItemsByKeyboard() {
    CommandPaletteView *palette = open();
    QVERIFY(palette);
    QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
    // The outer blanks must not count. "Nova Intro" has no blank before its first word, yet it
    // still has to match.
    QTest::keyClicks(palette->field(), QStringLiteral(" nova "));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1); // every keystroke superseded the one before; only the last finished
    // One card matches ("Nova Intro"), then the library and catalog rows.
    QCOMPARE(palette->model().boardRowCount(), 1);
    QVERIFY(palette->model().libraryRowCount() > 1);
    QVERIFY(palette->statusText().isEmpty());
    // The rows' artwork comes from the items' image links (the fake's generated images).
    const QStringList links = palette->rowsView()->artworkLinks();
    QVERIFY(!links.isEmpty());
    QSignalSpy artwork(palette, &CommandPaletteView::artworkLoaded);
    QVERIFY(artwork.count() > 0 || artwork.wait(10000));
    const QString loaded = artwork.at(0).at(0).toString();
    QVERIFY(palette->rowsView()->hasArtwork(loaded));
    // It came through the one picture cache, which keeps it for every other view.
    QVERIFY(BrowseArtwork::shared().cachedCover(QUrl(loaded)).has_value());
    // The rows lie on the panel: its colour, hairline and rounded corners show all round.
    auto *panel = palette->findChild<FloatingPanelSurface *>();
    QVERIFY(panel);
    const QStringList edge =
        test::LayoutAudit::panelEdgeProblems(panel, m_theme->color(PaletteColor::surfaceBackground));
    QVERIFY2(edge.isEmpty(), qPrintable(edge.join(QStringLiteral("; "))));
    // More rows than the panel shows: a scroll bar whose handle a user can find.
    auto *rows = palette->findChild<QScrollArea *>();
    QVERIFY(rows);
    QScrollBar *bar = rows->verticalScrollBar();
    QVERIFY2(bar->isVisible(), "the rows do not scroll");
    const double contrast = test::LayoutAudit::scrollBarHandleContrast(bar);
    QVERIFY2(contrast >= 3,
             qPrintable(QStringLiteral("the handle shows at %1:1 on its track").arg(contrast, 0, 'f', 2)));

    // Row 0 is the one board card, so two steps down reach row 2, the second library row. The
    // earlier check for more than one library row guarantees that it exists.
    QTest::keyClick(palette->field(), Qt::Key_Down);
    QTest::keyClick(palette->field(), Qt::Key_Down);
    // Copied, so the id can still be compared after Return has closed the palette.
    const MusicItemSummary chosen = palette->model().selectedRow()->item;
    QCOMPARE(palette->model().selectedRow()->kind, CommandPaletteModel::Row::Kind::item);
    QSignalSpy closed(palette, &CommandPaletteView::closed);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    QCOMPARE(closed.count(), 1);
    const QStringList scripts = m_runner->take();
    QCOMPARE(scripts.size(), 1);
    // An item row adds music to the board, where a card row only moves the focus to an existing
    // shape.
    QVERIFY(scripts.at(0).startsWith(QLatin1String("window.lirnBridge?.addMusicItem(")));
    QVERIFY2(scripts.at(0).contains(chosen.id), qPrintable(scripts.at(0)));
}

CommandPaletteView *CommandPaletteTest::searchWhileTheCatalogFails(const QString &query) {
    // The route is set before the palette opens and stays until clearRoutes() is called, so a
    // retry fails as well unless a test clears it first.
    m_music->fake->routePrefix(
        "GET", QStringLiteral("/v1/catalog/gb/search"),
        [](const test::RecordedRequest &) { return test::CannedResponse::empty(500); });
    CommandPaletteView *palette = open();
    if (!palette)
        return nullptr;
    QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
    // setText() changes the query in one step, so one search starts instead of one for each
    // character typed.
    palette->field()->setText(query);
    return finished.wait(10000) ? palette : nullptr;
}

void CommandPaletteTest::catalogFailureAndRetry() {
    // No card title contains this text, so there is no row for Return to act on.
    CommandPaletteView *palette = searchWhileTheCatalogFails(QStringLiteral("zzqq"));
    QVERIFY(palette);
    QCOMPARE(palette->statusText(), QStringLiteral("Apple Music search failed."));
    QVERIFY(palette->retryButton()->isVisible());
    // Return with no row leaves the palette open.
    QSignalSpy closed(palette, &CommandPaletteView::closed);
    QTest::keyClick(palette->field(), Qt::Key_Return);
    QCOMPARE(closed.count(), 0);

    // With the 500 route gone, the fake gives its ordinary answer, which has nothing for "zzqq".
    // The status therefore has to change from the failure to "No matches found".
    m_music->fake->clearRoutes();
    QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
    // Earlier requests stay on record, so only a growing count proves that the retry asked the
    // catalog again.
    const qsizetype before = m_music->fake->requestsUnder(QStringLiteral("/v1/catalog")).size();
    QTest::mouseClick(palette->retryButton(), Qt::LeftButton);
    QVERIFY(palette->statusText().isEmpty() || palette->model().searching());
    QVERIFY(finished.wait(10000));
    QVERIFY(m_music->fake->requestsUnder(QStringLiteral("/v1/catalog")).size() > before);
    QCOMPARE(palette->statusText(), QStringLiteral("No matches found"));
}

// With library matches listed, a failed catalog still says so where it can be seen: under the
// rows, not scrolled away beneath them.
void CommandPaletteTest::catalogFailureShowsBesideLibraryMatches() {
    // Two characters are enough to start a search, where one is not, and "no" matches "Nova
    // Intro". Rows are therefore listed even though the catalog fails.
    CommandPaletteView *palette = searchWhileTheCatalogFails(QStringLiteral("no"));
    QVERIFY(palette);
    QVERIFY(palette->model().rowCount() > 0);
    QCOMPARE(palette->statusText(), QStringLiteral("Apple Music search failed."));
    QVERIFY(palette->retryButton()->isVisible());
    // isVisible() stays true for a widget that is scrolled or clipped out of sight, but its
    // visible region is then empty.
    QVERIFY(!palette->retryButton()->visibleRegion().isEmpty());
}

void CommandPaletteTest::escapeAndBackdropClose() {
    CommandPaletteView *palette = open();
    QVERIFY(palette);
    QSignalSpy closed(palette, &CommandPaletteView::closed);
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    // Closing hides the palette at once.
    QVERIFY(!palette->isVisible());

    CommandPaletteView *again = open();
    QVERIFY(again);
    QCOMPARE(again->field()->text(), QString()); // built anew, from the start values
    QSignalSpy closedAgain(again, &CommandPaletteView::closed);
    // Five pixels in from the lower left corner lies outside the panel, so the click lands on the
    // backdrop.
    QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(5, again->height() - 5));
    QCOMPARE(closedAgain.count(), 1);
    // The second open() cleared the record, so this shows that opening again and clicking the
    // backdrop leaves no script behind.
    QVERIFY(m_runner->take().isEmpty());
}

// Without a failure the field is the only stop for Tab; with one, Retry is the second. Each case
// runs in both directions, since with two stops either direction must lead to the other one.
void CommandPaletteTest::keyboardStaysInThePalette_data() {
    QTest::addColumn<bool>("catalogFails");
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab, nothing failed") << false << true;
    QTest::newRow("Shift+Tab, nothing failed") << false << false;
    QTest::newRow("Tab to Retry") << true << true;
    QTest::newRow("Shift+Tab to Retry") << true << false;
}

void CommandPaletteTest::keyboardStaysInThePalette() {
    QFETCH(bool, catalogFails);
    QFETCH(bool, forward);
    // A control of the window under the backdrop, next in its focus chain.
    auto *under = new QPushButton(QStringLiteral("Under the palette"), m_window.get());
    under->show();
    CommandPaletteView *palette = nullptr;
    // Both branches end with a finished search, so the Retry button is already shown or absent
    // before Tab is pressed. If open() fails, palette stays null and the check below reports it.
    if (catalogFails) {
        palette = searchWhileTheCatalogFails(QStringLiteral("zzqq"));
    } else if ((palette = open())) {
        QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
        palette->field()->setText(QStringLiteral("harbour"));
        QVERIFY(finished.wait(10000));
    }
    QVERIFY(palette);
    // Polled because focus arrives with the window's activation, which is asynchronous.
    QTRY_COMPARE(QApplication::focusWidget(), palette->field());
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the backward case sends
    // both.
    const auto tab = [forward](QWidget *from) {
        QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
    };
    tab(palette->field());
    if (!catalogFails) {
        // With a single stop, Tab has to come back to the field instead of moving on to the button
        // underneath.
        QCOMPARE(QApplication::focusWidget(), palette->field());
        return;
    }
    // The failure's one control is reached, works from the keyboard and hands the keyboard back.
    QCOMPARE(QApplication::focusWidget(), palette->retryButton());
    // The 500 route is still set, so this retry fails too and the Retry button is there again for
    // the next Tab.
    const qsizetype before = m_music->fake->requestsUnder(QStringLiteral("/v1/catalog")).size();
    QSignalSpy finished(palette, &CommandPaletteView::searchFinished);
    QTest::keyClick(palette->retryButton(), Qt::Key_Return);
    QVERIFY(finished.wait(10000));
    QVERIFY(m_music->fake->requestsUnder(QStringLiteral("/v1/catalog")).size() > before);
    QCOMPARE(QApplication::focusWidget(), palette->field());
    tab(palette->field());
    QCOMPARE(QApplication::focusWidget(), palette->retryButton());
    tab(palette->retryButton());
    QCOMPARE(QApplication::focusWidget(), palette->field());
    tab(palette->field());
    QSignalSpy closed(palette, &CommandPaletteView::closed);
    // Escape has to close the palette from the Retry button as well, not just from the field.
    QTest::keyClick(palette->retryButton(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(CommandPaletteTest)
#include "tst_commandpalette.moc"
