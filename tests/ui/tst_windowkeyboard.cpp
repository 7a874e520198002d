// The keyboard's way through the real main window: the dock's buttons between the content and
// the toolbar, where the keyboard goes when a command covers the board it was near, and the
// expanded player keeping it among its own buttons.

#include "WindowFixture.h"
#include "ai/AISettingsStore.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/TldrawCanvasView.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/home/BoardsHomeGrid.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/FavoriteButton.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/nowplaying/PlayPauseButton.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/TopTabBarView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace lirn;
using namespace lirn::test;

namespace {

/// The window, active at 1024 x 700, showing the board's page; null when that did not come about.
ContentView *showingBoard(WindowFixture &w, const CanvasBoard &board) {
    ContentView *view = w.activeWindow(QSize(1024, 700));
    if (!view)
        return nullptr;
    view->openBoard(board);
    return waitUntil([&] { return view->isBoardShowing() && view->canvasView()->isVisible(); }) ? view
                                                                                                : nullptr;
}

} // namespace

class WindowKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void theDockFollowsTheContentByTab();
    void aCommandCoveringTheBoardLetsTheToolbarsKeyboardGo_data();
    void aCommandCoveringTheBoardLetsTheToolbarsKeyboardGo();
    void theExpandedPlayerKeepsTheKeyboardToItself();
    void theExpandedPlayerGivesTheKeyboardBackToItsOpener_data();
    void theExpandedPlayerGivesTheKeyboardBackToItsOpener();
    void settingsOpenedByTheirCommandTakeTheKeyboard_data();
    void settingsOpenedByTheirCommandTakeTheKeyboard();
    void aBlockedFormSendsTheKeyboardToWhatIsMissing_data();
    void aBlockedFormSendsTheKeyboardToWhatIsMissing();

private:
    QTemporaryDir m_noPage;
};

// Tab goes through the home's controls (one made after the dock included), then the dock's
// buttons, then the toolbar's, and round to the grid; Backtab walks the same way back.
void WindowKeyboardTest::theDockFollowsTheContentByTab() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.addBoard(QStringLiteral("First"));
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    ContentView *active = w.activeWindow(QSize(1024, 700));
    QVERIFY(active);
    ContentView &view = *active;
    view.setBrowsing(false);
    view.setShowingHome(true);
    auto *home = view.findChild<BoardsHomeView *>();
    auto *dock = view.findChild<NowPlayingDockView *>();
    QVERIFY(home && home->isVisible() && dock);
    auto *later = new QLineEdit(home);
    later->setObjectName(QStringLiteral("later"));
    later->setGeometry(0, 0, 120, 24);
    later->show();
    const QList<QPair<QWidget *, QString>> dockNames = {{dock->previousButton(), QStringLiteral("previous")},
                                                        {dock->playPauseButton(), QStringLiteral("play")},
                                                        {dock->nextButton(), QStringLiteral("next")},
                                                        {dock->jumpButton(), QStringLiteral("jump")},
                                                        {dock->upNextButton(), QStringLiteral("up next")},
                                                        {dock->expandButton(), QStringLiteral("expand")}};
    BoardsHomeGrid *grid = home->grid();
    const auto name = [&](QWidget *focused) {
        if (focused == grid)
            return QStringLiteral("grid");
        for (const auto &[button, text] : dockNames)
            if (focused == button)
                return text;
        return focused ? focused->objectName() : QStringLiteral("none");
    };
    grid->setFocus(Qt::OtherFocusReason);
    QStringList reached;
    for (int i = 0; i < 30 && (reached.isEmpty() || reached.last() != u"grid"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(name(QApplication::focusWidget()));
    }
    const QStringList tail = {QStringLiteral("previous"), QStringLiteral("play"),    QStringLiteral("next"),
                              QStringLiteral("jump"),     QStringLiteral("up next"), QStringLiteral("expand"),
                              QStringLiteral("home"),     QStringLiteral("browse"),  QStringLiteral("grid")};
    QVERIFY2(reached.size() >= tail.size(), qPrintable(reached.join(u',')));
    QCOMPARE(reached.mid(reached.size() - tail.size()), tail);
    QVERIFY2(reached.indexOf(QStringLiteral("later")) < reached.indexOf(QStringLiteral("previous")),
             qPrintable(reached.join(u',')));

    auto *tabBar = view.findChild<TopTabBarView *>();
    tabBar->toolbarButton(QStringLiteral("home"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), dock->expandButton());
}

void WindowKeyboardTest::aCommandCoveringTheBoardLetsTheToolbarsKeyboardGo_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("command");
    QTest::newRow("Browse from the map button") << "map" << CommandCenter::browseName;
    QTest::newRow("Browse from the research button") << "research" << CommandCenter::browseName;
}

// A command that covers the board hides the board's toolbar buttons: with the keyboard on one,
// the keyboard ends where the command puts it when it was on the board, not on the next button.
void WindowKeyboardTest::aCommandCoveringTheBoardLetsTheToolbarsKeyboardGo() {
    QFETCH(QString, button);
    QFETCH(QString, command);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("First"));
    ContentView *active = w.activeWindow(QSize(1024, 700));
    QVERIFY(active);
    ContentView &view = *active;
    auto *tabBar = view.findChild<TopTabBarView *>();
    QVERIFY(tabBar);
    // Where the command leaves the keyboard, and where the next Tab takes it, from the given start.
    const auto afterCommand = [&](QWidget *start) -> QPair<QWidget *, QWidget *> {
        view.openBoard(board);
        if (!waitUntil([&] { return view.isBoardShowing() && view.canvasView()->isVisible(); }))
            return {};
        (start ? start : static_cast<QWidget *>(view.canvasView()))
            ->setFocus(start ? Qt::TabFocusReason : Qt::MouseFocusReason);
        CommandCenter::defaultCenter().post(command);
        QWidget *left = QApplication::focusWidget();
        QTest::keyClick(left ? left : static_cast<QWidget *>(&view), Qt::Key_Tab);
        return {left, QApplication::focusWidget()};
    };
    const QPair<QWidget *, QWidget *> fromBoard = afterCommand(nullptr);
    QVERIFY(fromBoard.second);
    ChromeButton *chrome = tabBar->toolbarButton(button);
    QVERIFY(chrome);
    const QPair<QWidget *, QWidget *> fromButton = afterCommand(chrome);
    QVERIFY(!chrome->isVisible());
    const auto named = [](QWidget *widget) {
        return widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName()
                      : QStringLiteral("none");
    };
    QVERIFY2(fromButton.first == fromBoard.first, qPrintable(named(fromButton.first)));
    QVERIFY2(fromButton.second == fromBoard.second, qPrintable(named(fromButton.second)));
}

// Over the board, the expanded player is the window: Tab walks its own controls, header first
// and the transport after, and never the board, the dock or the toolbar it covers.
void WindowKeyboardTest::theExpandedPlayerKeepsTheKeyboardToItself() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("First"));
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    w.music->playback()->setSourceBoardName(QStringLiteral("First"));
    ContentView *active = w.activeWindow(QSize(1024, 700));
    QVERIFY(active);
    ContentView &view = *active;
    view.openBoard(board);
    QVERIFY(waitUntil([&] { return view.isBoardShowing(); }));
    view.setShowExpandedPlayer(true);
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(player);
    QVERIFY(waitUntil([&] { return player->isVisible() && player->hasFocus(); }));
    // Nothing is queued and no account signed in: the details and favourite buttons are hidden
    // and no stops.
    QVERIFY(!player->detailsButton()->isVisible() && !player->favoriteButton()->isVisible());
    const QList<QPair<QWidget *, QString>> stops = {{player->boardChip(), QStringLiteral("board")},
                                                    {player->closeButton(), QStringLiteral("close")},
                                                    {player->previousButton(), QStringLiteral("previous")},
                                                    {player->playPauseButton(), QStringLiteral("play")},
                                                    {player->nextButton(), QStringLiteral("next")}};
    QStringList round;
    for (const auto &stop : stops)
        round.append(stop.second);
    const auto name = [&](QWidget *focused) {
        for (const auto &[button, text] : stops)
            if (focused == button)
                return text;
        return focused
                   ? QString::fromLatin1(focused->metaObject()->className()) + u' ' + focused->objectName()
                   : QStringLiteral("none");
    };
    QStringList reached;
    for (qsizetype i = 0; i < 2 * stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(name(QApplication::focusWidget()));
    }
    QCOMPARE(reached, round + round);
    // Each stop shows that it has the keyboard.
    for (const auto &[button, text] : stops) {
        button->setFocus(Qt::TabFocusReason);
        const QImage focused = button->grab().toImage();
        const QSize size = button->sizeHint();
        player->setFocus(Qt::OtherFocusReason);
        QVERIFY2(button->grab().toImage() != focused, qPrintable(text));
        QCOMPARE(button->sizeHint(), size);
    }
    stops.last().first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(name(QApplication::focusWidget()), QStringLiteral("play"));
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(name(QApplication::focusWidget()), QStringLiteral("close"));
    // Return presses the button the keyboard is on, as Space does; closed, the player hands the
    // keyboard back to the board it covered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !view.showExpandedPlayer() && !player->isVisible(); }));
    TldrawCanvasView *canvas = view.canvasView();
    QVERIFY(waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == canvas || canvas->isAncestorOf(focused));
    }));
}

void WindowKeyboardTest::theExpandedPlayerGivesTheKeyboardBackToItsOpener_data() {
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<bool>("backToExpand");
    QTest::newRow("Space on Expand, then Escape") << "space"
                                                  << "escape" << true;
    QTest::newRow("Return on Expand, then Space on close") << "return"
                                                           << "close" << true;
    QTest::newRow("a click on Expand, then Escape") << "click"
                                                    << "escape" << false;
    QTest::newRow("opened by the window, then Space on close") << "window"
                                                               << "close" << false;
}

// Opened from the dock's Expand button by the keyboard, the expanded player hands the keyboard
// back to that button when it closes, as a dialog does; opened by the pointer or by the window
// itself, it leaves the keyboard to the board it covered.
void WindowKeyboardTest::theExpandedPlayerGivesTheKeyboardBackToItsOpener() {
    QFETCH(QString, opening);
    QFETCH(QString, closing);
    QFETCH(bool, backToExpand);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("First"));
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    ContentView *active = w.activeWindow(QSize(1024, 700));
    QVERIFY(active);
    ContentView &view = *active;
    view.openBoard(board);
    QVERIFY(waitUntil([&] { return view.isBoardShowing() && view.canvasView()->isVisible(); }));
    auto *dock = view.findChild<NowPlayingDockView *>();
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(dock && player);
    QWindow *window = view.window()->windowHandle();
    TldrawCanvasView *canvas = view.canvasView();
    canvas->setFocus(Qt::MouseFocusReason);
    if (opening == u"click") {
        QTest::mouseClick(dock->expandButton(), Qt::LeftButton);
    } else if (opening == u"window") {
        view.setShowExpandedPlayer(true);
    } else {
        dock->expandButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, opening == u"space" ? Qt::Key_Space : Qt::Key_Return);
    }
    QVERIFY(waitUntil([&] { return player->isVisible() && player->hasFocus(); }));
    if (closing == u"close")
        player->closeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, closing == u"close" ? Qt::Key_Space : Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !view.showExpandedPlayer() && !player->isVisible(); }));
    const auto onTheBoard = [&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == canvas || canvas->isAncestorOf(focused));
    };
    if (backToExpand)
        QCOMPARE(QApplication::focusWidget(), dock->expandButton());
    else
        QVERIFY(waitUntil(onTheBoard));
}

void WindowKeyboardTest::settingsOpenedByTheirCommandTakeTheKeyboard_data() {
    QTest::addColumn<bool>("overTheHome");
    QTest::newRow("over a board, back to its page") << false;
    QTest::newRow("over the boards home, back to its grid") << true;
}

// Ctrl+, (or the menu's Settings…) puts the keyboard on the settings page's first control, as
// the research drawer's command puts it in its search: from the board it took a dozen Tabs
// through the page to get there. Escape hands it back to what the drawer lay over.
void WindowKeyboardTest::settingsOpenedByTheirCommandTakeTheKeyboard() {
    QFETCH(bool, overTheHome);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.withAISettings = true;
    const CanvasBoard board = w.addBoard(QStringLiteral("First"));
    ContentView *active = showingBoard(w, board);
    QVERIFY(active);
    ContentView &view = *active;
    QWidget *before = view.canvasView();
    if (overTheHome) {
        CommandCenter::defaultCenter().post(CommandCenter::showHomeName);
        before = view.findChild<BoardsHomeView *>()->grid();
        QVERIFY(waitUntil([&] { return before->isVisible(); }));
    }
    before->setFocus(Qt::MouseFocusReason);
    CommandCenter::defaultCenter().post(CommandCenter::openSettingsName);
    auto *panel = view.findChild<SettingsPanel *>(QStringLiteral("settingsPanel"));
    QVERIFY(panel);
    QVERIFY(waitUntil([&] { return panel->isVisible(); }));
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused && panel->isAncestorOf(focused),
             qPrintable(focused ? QString::fromLatin1(focused->metaObject()->className())
                                : QStringLiteral("none")));
    QCOMPARE(focused->objectName(), QStringLiteral("appearanceSystem"));
    QTest::keyClick(focused, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !view.showRightDrawer(); }));
    QVERIFY(waitUntil([&] {
        QWidget *now = QApplication::focusWidget();
        return now && (now == before || before->isAncestorOf(now));
    }));
}

void WindowKeyboardTest::aBlockedFormSendsTheKeyboardToWhatIsMissing_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("control");
    QTest::newRow("a hosted provider without a key: the key") << AIProviderKind::openAI << "keyButton";
    QTest::newRow("a local server without an address: the address")
        << AIProviderKind::customOpenAI << "endpointField";
}

// "Open Settings" on a research form that cannot run puts the keyboard where the settings page
// is set to make it run, not back on the board a dozen Tabs away from it.
void WindowKeyboardTest::aBlockedFormSendsTheKeyboardToWhatIsMissing() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, control);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.withAISettings = true;
    w.aiSettings->setProvider(provider);
    w.aiSettings->setCustomBaseURL(QString());
    w.aiSettings->setApiKey(QString());
    const CanvasBoard board = w.addBoard(QStringLiteral("First"));
    ContentView *active = showingBoard(w, board);
    QVERIFY(active);
    ContentView &view = *active;
    CommandCenter::defaultCenter().post(CommandCenter::toggleRightDrawerName);
    auto *launcher = view.findChild<AIStudioPanel *>(QStringLiteral("researchLauncher"));
    QVERIFY(launcher);
    launcher->pick(ResearchAction::curate);
    QVERIFY(launcher->findChild<QLabel *>(QStringLiteral("blockedText")));
    QPushButton *submit = nullptr;
    QVERIFY(waitUntil([&] {
        submit = launcher->findChild<QPushButton *>(QStringLiteral("submit"));
        return submit && submit->isVisible();
    }));
    submit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(submit, Qt::Key_Space);
    auto *panel = view.findChild<SettingsPanel *>(QStringLiteral("settingsPanel"));
    QVERIFY(panel);
    QVERIFY(waitUntil([&] { return panel->isVisible() && !launcher->isVisible(); }));
    QWidget *focused = QApplication::focusWidget();
    QCOMPARE(focused ? focused->objectName() : QStringLiteral("none"), control);
}

LIRN_CANVAS_PAGE_TEST_MAIN(WindowKeyboardTest)

#include "tst_windowkeyboard.moc"
