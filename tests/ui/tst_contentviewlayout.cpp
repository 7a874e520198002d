// How the main window's content stands and moves: the drawer's pages, view changes under reduced
// motion, outside texts shown as they are and the status pills with their messages. The canvas
// page is left out here (tst_contentviewpage drives the real page).

#include "LayoutAudit.h"
#include "OutsideMarkup.h"
#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/WaitUntil.h"
#include "platform/desktop/ReduceMotion.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/ElidedLabel.h"
#include "ui/window/Motion.h"
#include "ui/window/StatusPill.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// The two window sizes a layout is checked at, as the column "size".
void addWindowSizes() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 by 700") << QSize(1024, 700);
    QTest::newRow("1280 by 800") << QSize(1280, 800);
}

/// Opens the board in the window at that size and shows the window; whether it came up.
bool showBoardAt(ContentView &view, const CanvasBoard &board, QSize size) {
    view.resize(size);
    view.openBoard(board);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace

class ContentViewLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void theDrawersPagesStandInOnePlace_data();
    void theDrawersPagesStandInOnePlace();
    void viewChangesMoveUnlessMotionIsReduced_data();
    void viewChangesMoveUnlessMotionIsReduced();
    void outsideTextsShowAsTheyAre_data();
    void outsideTextsShowAsTheyAre();
    void statusPillsAreCapsules_data();
    void statusPillsAreCapsules();
    void aShortenedFailureKeepsItsReason_data();
    void aShortenedFailureKeepsItsReason();
    void aLongMessageTakesTwoLinesAndItsTooltipTheRest_data();
    void aLongMessageTakesTwoLinesAndItsTooltipTheRest();

private:
    QTemporaryDir m_noPage;
};

void ContentViewLayoutTest::theDrawersPagesStandInOnePlace_data() {
    addWindowSizes();
}

// Switching the drawer between its settings and research pages leaves it where it stands: the
// two pages share their top and their trailing edge in the window.
void ContentViewLayoutTest::theDrawersPagesStandInOnePlace() {
    QFETCH(QSize, size);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.withAISettings = true;
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    const auto placed = [&view](QWidget *page) {
        return QRect(page->mapTo(&view, QPoint(0, 0)), page->size());
    };
    view.openRightDrawer(RightPanelTab::settings);
    auto *settings = view.findChild<SettingsPanel *>();
    QVERIFY(settings);
    const QRect settingsAt = placed(settings);
    view.openRightDrawer(RightPanelTab::ai);
    auto *launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher);
    const QRect launcherAt = placed(launcher);
    QCOMPARE(launcherAt.top(), settingsAt.top());
    QCOMPARE(launcherAt.right(), settingsAt.right());
}

void ContentViewLayoutTest::viewChangesMoveUnlessMotionIsReduced_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion allowed: each change animates to its end") << false;
    QTest::newRow("motion reduced: each change is final at once") << true;
}

void ContentViewLayoutTest::viewChangesMoveUnlessMotionIsReduced() {
    QFETCH(bool, reduced);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.reduceMotion()->setEnabled(reduced);
    // Moving right after the change only while motion is allowed; in the end as asked, drawn
    // without the transition's effect.
    auto settles = [&](QWidget *widget, bool shown) {
        if (Transition::isRunning(widget) == reduced)
            return false;
        return waitUntil([&] { return !Transition::isRunning(widget); }) && widget->isVisible() == shown &&
               !widget->graphicsEffect();
    };
    auto *tabBar = view.findChild<TopTabBarView *>();
    auto *browse = view.findChild<BrowseView *>(QStringLiteral("browse"));
    auto *home = view.findChild<BoardsHomeView *>();
    auto *dock = view.findChild<NowPlayingDockView *>();
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(tabBar && browse && home && dock && player);

    // Opening a board uncovers it; the tab bar's home button covers it again.
    view.openBoard(board);
    QVERIFY(settles(browse, false));
    emit tabBar->homeRequested();
    QVERIFY(settles(home, true));
    view.openBoard(board);
    QVERIFY(settles(home, false));

    // The dock opens the expanded player; Escape closes it.
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    QTest::mouseClick(dock->expandButton(), Qt::LeftButton);
    QVERIFY(settles(player, true));
    QTest::keyClick(player, Qt::Key_Escape);
    QVERIFY(settles(player, false));

    // The research drawer from the tab bar; a closed panel goes once it has faded.
    emit tabBar->researchDrawerToggled();
    QPointer<AIStudioPanel> launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher && settles(launcher, true));
    emit tabBar->researchDrawerToggled();
    QVERIFY(!view.showRightDrawer());
    QVERIFY(Transition::isRunning(launcher) != reduced);
    QVERIFY(waitUntil([&] { return launcher.isNull(); }));

    // A status pill comes and goes.
    w.music->setLastError(QStringLiteral("No next track in queue."));
    StatusPill *pill = nullptr;
    for (StatusPill *candidate : view.findChildren<StatusPill *>())
        if (candidate->text() == QStringLiteral("No next track in queue."))
            pill = candidate;
    QVERIFY(pill && settles(pill, true));
    view.dismissErrorPill();
    QVERIFY(view.statusTexts().isEmpty());
    QVERIFY(settles(pill, false));
}

void ContentViewLayoutTest::outsideTextsShowAsTheyAre_data() {
    test::addMarkupRows(m_noPage);
}

void ContentViewLayoutTest::outsideTextsShowAsTheyAre() {
    QFETCH(QString, text);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // A board named after a card title, and an error text from a service.
    const CanvasBoard board = w.addBoard(text);
    ContentView &view = w.window();
    view.openBoard(board);
    w.music->setLastError(text);

    BoardTabButton *tab = nullptr;
    for (BoardTabButton *candidate : view.findChildren<BoardTabButton *>())
        if (candidate->accessibleName() == text)
            tab = candidate;
    QVERIFY(tab);
    QCOMPARE(test::shownToolTip(tab->toolTip()), text);

    StatusPill *pill = nullptr;
    for (StatusPill *candidate : view.findChildren<StatusPill *>())
        if (candidate->text() == text)
            pill = candidate;
    QVERIFY(pill);
    int stating = 0;
    for (QLabel *label : pill->findChildren<QLabel *>()) {
        // A text too long for its room is shortened there: the label still states it.
        const auto *elided = qobject_cast<ElidedLabel *>(label);
        if ((elided ? elided->fullText() : label->text()) != text)
            continue;
        ++stating;
        test::verifyShownLiterally(label);
    }
    QCOMPARE(stating, 1);

    view.requestDeletion(board);
    auto *alert = view.findChild<QMessageBox *>(QStringLiteral("deleteBoardAlert"));
    QVERIFY(alert);
    int naming = 0;
    for (QLabel *label : alert->findChildren<QLabel *>()) {
        if (!label->text().contains(text))
            continue;
        ++naming;
        test::verifyShownLiterally(label);
    }
    QCOMPARE(naming, 1);
}

void ContentViewLayoutTest::aShortenedFailureKeepsItsReason_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    const QString longTitle = QStringLiteral(
        "Glasshouse of the Very Long Title That Never Seems to End, Part Two (Extended Orchestral Reprise)");
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        QTest::addRow("a long title, %d by %d", size.width(), size.height()) << size << longTitle;
        QTest::addRow("a short title, %d by %d", size.width(), size.height())
            << size << QStringLiteral("Café");
    }
}

// A failure too long for its pill's two lines is shortened in what failed, never in why: cut at
// the end, a long title left no room for the reason.
void ContentViewLayoutTest::aShortenedFailureKeepsItsReason() {
    QFETCH(QSize, size);
    QFETCH(QString, title);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    const QString reason = QStringLiteral("Apple Music is not available right now. Try again later.");
    const QString message = MusicPlayback::playFailureText(title, reason);
    w.music->setLastError(message);
    ElidedLabel *label = nullptr;
    QVERIFY(waitUntil([&] {
        for (StatusPill *pill : view.findChildren<StatusPill *>())
            if (pill->isVisible() && pill->mark() == StatusPill::Mark::error)
                label = pill->findChild<ElidedLabel *>();
        return label != nullptr;
    }));
    QCoreApplication::sendPostedEvents();
    const QString shown = label->text();
    QVERIFY2(shown.count(u'\n') <= 1, qPrintable(shown));
    QVERIFY2(QString(shown).replace(u'\n', u' ').endsWith(QStringLiteral(": ") + reason), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Couldn't play ")), qPrintable(shown));
    // Shortened or whole, the whole text stays at hand.
    const bool whole = QString(shown).replace(u'\n', u' ') == message;
    QCOMPARE(label->toolTip(), whole ? QString() : message);
}

void ContentViewLayoutTest::statusPillsAreCapsules_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<int>("mark");
    for (const char *appearance : {"Light", "Dark"}) {
        const QString chosen = QString::fromLatin1(appearance);
        QTest::addRow("%s, research under way", appearance) << chosen << int(StatusPill::Mark::working);
        QTest::addRow("%s, an error", appearance) << chosen << int(StatusPill::Mark::error);
        QTest::addRow("%s, a status", appearance) << chosen << int(StatusPill::Mark::status);
    }
}

// A pill lies over the board as a capsule of the panel colour with a line inside its edge, its
// rounded ends showing the board, and a short text on one line.
void ContentViewLayoutTest::statusPillsAreCapsules() {
    QFETCH(QString, appearance);
    QFETCH(int, mark);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.defaults->setValue(windowkeys::appearance, appearance);
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, QSize(1024, 700)));
    const QString text = QStringLiteral("No next track in queue.");
    const auto shown = static_cast<StatusPill::Mark>(mark);
    if (shown == StatusPill::Mark::working)
        w.research->setActiveJobs({ResearchJob{QUuid::createUuid(), text, {}, std::nullopt, board.id}});
    else if (shown == StatusPill::Mark::error)
        w.music->setLastError(text);
    else
        w.music->setStatusBanner(text);
    StatusPill *pill = nullptr;
    QVERIFY(waitUntil([&] {
        for (StatusPill *candidate : view.findChildren<StatusPill *>())
            if (candidate->isVisible() && candidate->mark() == shown)
                pill = candidate;
        return pill != nullptr;
    }));
    // Looked at once it has faded in.
    QVERIFY(waitUntil([&] { return !Transition::isRunning(pill); }));
    QCoreApplication::sendPostedEvents();
    const bool dark = appearance == QLatin1String("Dark");
    const QColor panel = paletteColor(PaletteColor::panelBackground, dark);
    const QImage picture = pill->grab().toImage();
    const qreal ratio = picture.width() / qreal(pill->width());
    const auto at = [&](int x, int y) { return picture.pixelColor(int(x * ratio), int(y * ratio)); };
    const int width = pill->width(), height = pill->height();
    QStringList wrong;
    for (const auto &[where, x, y] :
         {std::tuple{"top-left", 1, 1}, std::tuple{"top-right", width - 2, 1},
          std::tuple{"bottom-left", 1, height - 2}, std::tuple{"bottom-right", width - 2, height - 2}})
        if (at(x, y).alpha() > 40)
            wrong.append(QStringLiteral("the %1 end is square").arg(QLatin1String(where)));
    // Above the text, inside the rounded end: the panel's own colour.
    if (const QColor body = at(width - height / 2, 4);
        test::LayoutAudit::contrast(body, panel) > 1.05 || body.alpha() < 250)
        wrong.append(QStringLiteral("the body is %1, not %2").arg(body.name(), panel.name()));
    if (test::LayoutAudit::contrast(at(width / 2, height - 1), panel) < 1.05)
        wrong.append(QStringLiteral("no line along the bottom"));
    // A short text on one line.
    for (QLabel *label : pill->findChildren<QLabel *>())
        if (label->text() == text && label->height() > label->fontMetrics().lineSpacing() * 3 / 2)
            wrong.append(QStringLiteral("the text takes more than one line"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void ContentViewLayoutTest::aLongMessageTakesTwoLinesAndItsTooltipTheRest_data() {
    addWindowSizes();
}

// A message longer than its pill's room is shown in two lines at most, the second ending in
// "…"; pointing at it shows the whole text.
void ContentViewLayoutTest::aLongMessageTakesTwoLinesAndItsTooltipTheRest() {
    QFETCH(QSize, size);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    const QString text = QStringLiteral(
        "Rate limited: try again in 7 s. The service answered: too many requests from this key in the last "
        "minute; requests are counted per key and per model, and the count starts again each minute, so wait "
        "a little before you ask again or use another model.");
    w.music->setLastError(text);
    StatusPill *pill = nullptr;
    QVERIFY(waitUntil([&] {
        for (StatusPill *candidate : view.findChildren<StatusPill *>())
            if (candidate->isVisible() && candidate->text() == text && !Transition::isRunning(candidate))
                pill = candidate;
        return pill != nullptr;
    }));
    QCoreApplication::sendPostedEvents();
    QLabel *stating = nullptr;
    for (QLabel *label : pill->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Rate limited")))
            stating = label;
    QVERIFY(stating);
    const int lines = int(stating->text().count(u'\n')) + 1;
    QVERIFY2(lines <= 2 && stating->height() < stating->fontMetrics().lineSpacing() * 3,
             qPrintable(QStringLiteral("%1 lines, %2 high").arg(lines).arg(stating->height())));
    QVERIFY(stating->text().endsWith(QChar(0x2026)));
    QCOMPARE(test::shownToolTip(stating->toolTip()), text);
}

LIRN_CANVAS_PAGE_TEST_MAIN(ContentViewLayoutTest)

#include "tst_contentviewlayout.moc"
