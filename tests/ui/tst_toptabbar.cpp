/*
 * Drives the tab bar in a shown window with simulated mouse and key events, and reads the outcome
 * from its signals, its buttons and grabbed pixels. Most tests start from the Window helper, which
 * puts the bar above empty space with tabs A, B and a busy C, B being active. Selecting, closing
 * and renaming only ask through signals, and the active tab and the titles change when the setters
 * are called; a dragged tab is put in its new place by the bar itself. Tests of the desktop's
 * button layout start a fake portal before making the settings that read it.
 */
#include "FakeDesktopPortal.h"

#include "core/Defaults.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "support/TempXdg.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/TabStrip.h"
#include "ui/window/Theme.h"
#include "ui/window/TitleBarChrome.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowButtonsView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace lirn;

namespace {

// The event is delivered before the call returns. "button" is the one that changed and "buttons"
// are those held after the event, so a press has left in both, a move has none and left, and a
// release has left and none.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags from one point of a widget to a point of another widget of the same window.
void drag(QWidget *from, QPoint start, QWidget *to, QPoint end) {
    sendMouse(from, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Every event goes to the pressed widget, as with a real drag, so the end point is converted
    // to that widget's coordinates even when it lies over another one.
    const QPoint target = from->mapFromGlobal(to->mapToGlobal(end));
    // Moving in four steps lets the receiver see a drag begin and go on rather than one jump. From
    // x 10 to x 210 the moves come at 60, 110, 160 and 210.
    for (int step = 1; step <= 4; ++step)
        sendMouse(from, QEvent::MouseMove, start + (target - start) * step / 4, Qt::NoButton, Qt::LeftButton);
    sendMouse(from, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
}

// The theme is declared before the window because members are destroyed in reverse order: the
// window goes first and takes the bar, its child, with it while the theme that the bar points to
// still exists.
struct Window {
    Theme theme;
    QWidget window;
    TopTabBarView *bar;
    // The portal goes to the bar alone, for its window buttons. The theme gets none, so its look
    // depends on the stored setting, if there is one, or on the application palette.
    explicit Window(DesktopPortalSettings *portal = nullptr, Defaults *defaults = nullptr)
        : theme(defaults, nullptr) {
        theme.applyTo(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new TopTabBarView(&theme, portal, &window);
        layout->addWidget(bar);
        // The stretch keeps the bar at the top and leaves bare window below it.
        layout->addStretch(1);
        window.resize(1100, 300);
        bar->setTabs({{QStringLiteral("A"), QStringLiteral("Ambient"), false},
                      {QStringLiteral("B"), QStringLiteral("Blues"), false},
                      {QStringLiteral("C"), QStringLiteral("Cumbia"), true}});
        bar->setShowingHome(false);
        bar->setBrowsing(false);
        bar->setActiveBoardID(QStringLiteral("B"));
        window.show();
        // Tests aim at widget positions and check visibility, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    BoardTabButton *tab(const char *id) const { return bar->tabStrip()->tab(QString::fromLatin1(id)); }
    // Reads the order from the bar's own list of tabs, not from where the buttons stand.
    QStringList order() const {
        QStringList ids;
        for (const TabBarItem &item : bar->tabs())
            ids.append(item.boardID);
        return ids;
    }
};

} // namespace

class TopTabBarTest : public QObject {
    Q_OBJECT
private slots:
    void selectAndClose();
    void renameInPlace_data();
    void renameInPlace();
    void reorderByDrag();
    void toolbarFollowsTheWindow();
    void toolbarTooltipsWriteKeysAsMenusDo_data();
    void toolbarTooltipsWriteKeysAsMenusDo();
    void theKeyboardReachesEveryToolbarButton();
    void freePartsMoveAndMaximise();
    void stripShowsTheBarsColour_data();
    void stripShowsTheBarsColour();
    void windowButtonsFollowTheDesktop();
    void resizeEdges_data();
    void resizeEdges();
};

void TopTabBarTest::selectAndClose() {
    Window w;
    QSignalSpy selected(w.bar, &TopTabBarView::selected);
    QSignalSpy close(w.bar, &TopTabBarView::closeRequested);
    QVERIFY(w.tab("B")->isActive());
    QVERIFY(w.tab("B")->closeButton()->isVisible());
    QVERIFY(!w.tab("A")->closeButton()->isVisible());
    // A busy tab makes room for its spinner.
    QVERIFY(w.tab("C")->width() > w.tab("A")->width());

    // The click only reports A. Nothing here answers the signal, so B stays the active tab for the
    // next step.
    QTest::mouseClick(w.tab("A"), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("A"));
    // Clicking the active tab selects nothing.
    QTest::mouseClick(w.tab("B"), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);

    // A middle click closes an inactive tab without selecting it.
    QTest::mouseClick(w.tab("C"), Qt::MiddleButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toString(), QStringLiteral("C"));
    QCOMPARE(selected.count(), 1);
    // B is active, so its close button is visible and can be clicked. The request names B, but the
    // tab stays until the owner sets new tabs.
    QTest::mouseClick(w.tab("B")->closeButton(), Qt::LeftButton);
    QCOMPARE(close.count(), 2);
    QCOMPARE(close.at(1).at(0).toString(), QStringLiteral("B"));

    // On the home no tab is active and each click selects.
    w.bar->setShowingHome(true);
    QVERIFY(!w.tab("B")->isActive());
    QVERIFY(!w.tab("B")->closeButton()->isVisible());
    QTest::mouseClick(w.tab("B"), Qt::LeftButton);
    QCOMPARE(selected.count(), 2);

    // An empty list is allowed: no tab buttons remain, while the button for a new board stays
    // usable.
    w.bar->setTabs({});
    QVERIFY(w.bar->tabStrip()->tabButtons().isEmpty());
    QVERIFY(w.bar->tabStrip()->newBoardButton()->isVisible());
    QSignalSpy newTab(w.bar, &TopTabBarView::newTab);
    QTest::mouseClick(w.bar->tabStrip()->newBoardButton(), Qt::LeftButton);
    QCOMPARE(newTab.count(), 1);
}

// Each row gives the text typed over the old title, the way the edit ends and the title that
// should be reported.
void TopTabBarTest::renameInPlace_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");    // "return", "escape" or "focus"
    QTest::addColumn<QString>("committed"); // empty: nothing committed
    QTest::newRow("return trims") << QStringLiteral("  Late Night  ") << QStringLiteral("return")
                                  << QStringLiteral("Late Night");
    QTest::newRow("focus loss commits")
        << QStringLiteral("Dub") << QStringLiteral("focus") << QStringLiteral("Dub");
    QTest::newRow("escape cancels") << QStringLiteral("Dub") << QStringLiteral("escape") << QString();
    // Trimming leaves nothing of the three spaces, and an empty title is not reported, so this
    // ends like a cancelled edit.
    QTest::newRow("blank keeps the name") << QStringLiteral("   ") << QStringLiteral("return") << QString();
}

void TopTabBarTest::renameInPlace() {
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, committed);
    Window w;
    // A second field in the same window gives the focus somewhere to go in the row that ends the
    // edit by losing it.
    auto *other = new QLineEdit(&w.window);
    other->show();
    // Focus moves (and is lost) only within the active window.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QSignalSpy renamed(w.bar, &TopTabBarView::renameCommitted);
    QSignalSpy selected(w.bar, &TopTabBarView::selected);
    // Does what the owner of the bar would do: a selected tab becomes the active one. Without it A
    // would still be inactive at the second click of the double click.
    connect(w.bar, &TopTabBarView::selected, w.bar, &TopTabBarView::setActiveBoardID);

    // The first click of the double click selects the inactive tab, the second renames it.
    QTest::mouseDClick(w.tab("A"), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QVERIFY(w.tab("A")->isRenaming());
    QLineEdit *field = w.tab("A")->renameField();
    QCOMPARE(field->text(), QStringLiteral("Ambient"));
    QVERIFY(!w.tab("A")->closeButton()->isVisible());
    // Clicks on the tab while renaming neither select nor restart.
    QTest::mouseClick(w.tab("A"), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(selected.count(), 1);

    // Selecting everything makes the typed text replace "Ambient" instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, typed);
    if (ending == QLatin1String("return"))
        QTest::keyClick(field, Qt::Key_Return);
    else if (ending == QLatin1String("escape"))
        QTest::keyClick(field, Qt::Key_Escape);
    else
        other->setFocus(Qt::MouseFocusReason);
    QVERIFY(!w.tab("A")->isRenaming());
    if (committed.isEmpty()) {
        QCOMPARE(renamed.count(), 0);
    } else {
        // Exactly one report is expected. Ending with Return can also take the focus from the
        // field, and that must not commit the same title again.
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.at(0).at(0).toString(), QStringLiteral("A"));
        QCOMPARE(renamed.at(0).at(1).toString(), committed);
    }
    // The window owns the title: until it sets the tabs again, the old one shows.
    QCOMPARE(w.tab("A")->item().title, QStringLiteral("Ambient"));
}

void TopTabBarTest::reorderByDrag() {
    Window w;
    QSignalSpy moved(w.bar, &TopTabBarView::moved);
    QSignalSpy selected(w.bar, &TopTabBarView::selected);
    BoardTabButton *a = w.tab("A");
    BoardTabButton *c = w.tab("C");
    // The drop point is 4 pixels from the right end of C, well past its middle, so A belongs after
    // C.
    drag(a, QPoint(10, 10), c, QPoint(c->width() - 4, 10));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toString(), QStringLiteral("A"));
    // The index is the final place, counted with A already taken out: A, B, C becomes B, C, A,
    // where A stands at 2 and not at 3.
    QCOMPARE(moved.at(0).at(1).toInt(), 2);
    // Nothing in the test answers the signal, so the new order comes from the bar.
    QCOMPARE(w.order(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    QCOMPARE(selected.count(), 0); // a drag is no click
}

void TopTabBarTest::toolbarTooltipsWriteKeysAsMenusDo_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("all boards") << QStringLiteral("home") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
    QTest::newRow("browse") << QStringLiteral("browse") << QKeySequence(Qt::CTRL | Qt::Key_2);
    QTest::newRow("quick search") << QStringLiteral("search") << QKeySequence(Qt::CTRL | Qt::Key_K);
    QTest::newRow("research") << QStringLiteral("research") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    QTest::newRow("settings") << QStringLiteral("settings") << QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

void TopTabBarTest::toolbarTooltipsWriteKeysAsMenusDo() {
    QFETCH(QString, button);
    QFETCH(QKeySequence, keys);
    Window w;
    // A menu item writes its shortcut in the platform's own text.
    const QString written = u'(' + keys.toString(QKeySequence::NativeText) + u')';
    const QString tip = w.bar->toolbarButton(button)->toolTip();
    QVERIFY2(tip.endsWith(written), qPrintable(tip));
}

// The map has no menu command and no shortcut: its button is the only way there. The toolbar
// comes after the window's content, a field made after the bar included, and Tab goes round.
void TopTabBarTest::theKeyboardReachesEveryToolbarButton() {
    Window w;
    auto *field = new QLineEdit(&w.window);
    field->setObjectName(QStringLiteral("content"));
    w.window.layout()->addWidget(field);
    field->show();
    // The window hands the bar its inputs on every change of its state.
    w.bar->setMapVisible(false);
    w.window.activateWindow();
    // Key focus moves only in an active window, so the Tab presses have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    field->setFocus(Qt::OtherFocusReason);
    QStringList reached;
    // Seven presses cover the six toolbar buttons and the step back to the field. The name of each
    // focused widget is recorded, or an empty string if nothing has the focus, so a wrong stop
    // shows up in the comparison.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    QCOMPARE(reached, (QStringList{QStringLiteral("home"), QStringLiteral("browse"), QStringLiteral("search"),
                                   QStringLiteral("research"), QStringLiteral("map"),
                                   QStringLiteral("settings"), QStringLiteral("content")}));
    // Going backwards from the field must reach the last toolbar button, which shows that the
    // round is closed in both directions.
    QTest::keyClick(field, Qt::Key_Backtab);
    ChromeButton *settings = w.bar->toolbarButton(QStringLiteral("settings"));
    QCOMPARE(QApplication::focusWidget(), settings);

    // The focused button wears a ring; without the focus it looks as before.
    ChromeButton *map = w.bar->toolbarButton(QStringLiteral("map"));
    map->setFocus(Qt::TabFocusReason);
    // The same button is grabbed with and without the focus and nothing else is changed in
    // between, so a difference comes from the focus.
    const QImage focused = map->grab().toImage();
    map->clearFocus();
    const QImage plain = map->grab().toImage();
    QVERIFY(focused != plain);
    map->setFocus(Qt::TabFocusReason);

    QSignalSpy toggled(w.bar, &TopTabBarView::mapToggled);
    // Return and Space must each ask for one toggle. The state of the map does not change here,
    // because nothing calls setMapVisible in answer.
    QTest::keyClick(map, Qt::Key_Return);
    QTest::keyClick(map, Qt::Key_Space);
    QCOMPARE(toggled.count(), 2);
    // A tab's close button stays out of the way: its tab is the stop.
    QCOMPARE(w.tab("B")->closeButton()->focusPolicy(), Qt::NoFocus);
}

void TopTabBarTest::toolbarFollowsTheWindow() {
    Window w;
    auto visible = [&](const char *name) {
        return w.bar->toolbarButton(QString::fromLatin1(name))->isVisible();
    };
    QVERIFY(visible("search") && visible("research") && visible("map") && visible("settings"));
    // With the map open the research button goes away, and the map button becomes the way back: it
    // is selected and its tooltip says so.
    w.bar->setMapVisible(true);
    QVERIFY(!visible("research"));
    QCOMPARE(w.bar->toolbarButton(QStringLiteral("map"))->toolTip(), QStringLiteral("Return to Board"));
    QVERIFY(w.bar->toolbarButton(QStringLiteral("map"))->isSelected());

    // The map is still set to visible here, so this also checks that the home hides the map button
    // regardless of that.
    w.bar->setShowingHome(true);
    w.bar->setBrowsing(false);
    QVERIFY(visible("home") && visible("browse"));
    QVERIFY(!visible("search") && !visible("map") && !visible("settings"));
    QVERIFY(w.bar->toolbarButton(QStringLiteral("home"))->isSelected());
    // The home is still showing. Browsing is a state within it that brings the search button back
    // and moves the selection from "home" to "browse".
    w.bar->setBrowsing(true);
    QVERIFY(visible("search"));
    QVERIFY(w.bar->toolbarButton(QStringLiteral("browse"))->isSelected());
    QVERIFY(!w.bar->toolbarButton(QStringLiteral("home"))->isSelected());

    QSignalSpy search(w.bar, &TopTabBarView::searchRequested);
    QTest::mouseClick(w.bar->toolbarButton(QStringLiteral("search")), Qt::LeftButton);
    QCOMPARE(search.count(), 1);
}

void TopTabBarTest::freePartsMoveAndMaximise() {
    Window w;
    QSignalSpy moves(w.bar, &TopTabBarView::windowMoveStarted);
    QWidget *row = w.bar->tabStrip()->row();
    const QPoint free(row->width() - 20, row->height() / 2);
    // Makes sure that the chosen point, 20 pixels from the right end of the row, is covered by no
    // tab or button; otherwise the drag below would test the wrong widget.
    QVERIFY(!row->childAt(free));
    drag(row, free, row, free + QPoint(-40, 0));
    QCOMPARE(moves.count(), 1);
    // The bar's own edge beside the buttons is free too.
    drag(w.bar, QPoint(3, 20), w.bar, QPoint(60, 30));
    QCOMPARE(moves.count(), 2);
    // Dragging a tab reorders; it does not move the window.
    drag(w.tab("A"), QPoint(10, 10), w.tab("A"), QPoint(14, 10));
    QCOMPARE(moves.count(), 2);

    QVERIFY(!w.window.isMaximized());
    QTest::mouseDClick(row, Qt::LeftButton, {}, free);
    QVERIFY(w.window.isMaximized());
    // The same button now offers the way back, and the click below uses it to restore the window.
    QCOMPARE(w.bar->windowButtons()->button(WindowButtonLayout::Button::maximize)->symbolName(),
             QStringLiteral("window.restore"));
    QTest::mouseClick(w.bar->windowButtons()->button(WindowButtonLayout::Button::maximize), Qt::LeftButton);
    QVERIFY(!w.window.isMaximized());
    QTest::mouseClick(w.bar->windowButtons()->button(WindowButtonLayout::Button::close), Qt::LeftButton);
    // Closing only hides the window, which is a member of the local helper, so it can still be
    // asked here.
    QVERIFY(!w.window.isVisible());
}

void TopTabBarTest::stripShowsTheBarsColour_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << QStringLiteral("Light");
    QTest::newRow("dark: the window's colour differs from the bar's") << QStringLiteral("Dark");
}

// The free part of the tab strip is the bar itself: no band of the window's colour behind the tabs.
void TopTabBarTest::stripShowsTheBarsColour() {
    QFETCH(QString, appearance);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn.conf"));
    defaults.setValue(windowkeys::appearance, appearance);
    // The settings are made before the helper and so outlive the theme that points to them.
    Window w(nullptr, &defaults);
    QWidget *row = w.bar->tabStrip()->row();
    const QPoint free(row->width() - 20, row->height() / 2);
    QVERIFY(!row->childAt(free));
    const QImage picture = w.bar->grab().toImage();
    // A grabbed picture is measured in device pixels, so the position is scaled: at a ratio of 2,
    // x 500 in the bar is x 1000 in the picture.
    const QPoint at = row->mapTo(w.bar, free) * picture.devicePixelRatio();
    // Comparing names leaves alpha out and makes a failure print readable colour values.
    QCOMPARE(picture.pixelColor(at).name(), w.theme.color(PaletteColor::chromeBackground).name());
}

void TopTabBarTest::windowButtonsFollowTheDesktop() {
    {
        // The inner block destroys this first window before the portal is started, so the two
        // cases do not mix.
        Window w;
        // No desktop setting: all three on the right, after the toolbar.
        QCOMPARE(w.bar->windowButtons()->buttonLayout(), WindowButtonLayout());
        QCOMPARE(w.bar->leadingInset(), 10);
        QVERIFY(w.bar->windowButtons()->x() > w.bar->toolbarButton(QStringLiteral("settings"))->x());
    }
    test::FakeDesktopPortal portal;
    portal.preset(QStringLiteral("org.gnome.desktop.wm.preferences"), QStringLiteral("button-layout"),
                  QStringLiteral("close,maximize:appmenu"));
    QVERIFY(portal.start());
    DesktopPortalSettings settings;
    QSignalSpy layout(&settings, &DesktopPortalSettings::buttonLayoutChanged);
    Window w(&settings);
    // The helper's constructor already runs the event loop while it waits for the window, so the
    // signal may have come by now. Waiting without looking at the count first would then run into
    // the timeout.
    QVERIFY(layout.count() > 0 || layout.wait(30000));
    // Close and maximize stand before the colon, which means the left side, in that order.
    // "appmenu" gives no button, and minimize is not listed, so asking for it returns null.
    const WindowButtonLayout expected{
        true, {WindowButtonLayout::Button::close, WindowButtonLayout::Button::maximize}};
    QCOMPARE(w.bar->windowButtons()->buttonLayout(), expected);
    QVERIFY(!w.bar->windowButtons()->button(WindowButtonLayout::Button::minimize));
    // Buttons on the left push the tools along by their own width and a gap of 8: with a width of
    // 60 the inset would be 10 + 60 + 8 = 78.
    QCOMPARE(w.bar->leadingInset(), 10 + w.bar->windowButtons()->sizeHint().width() + 8);
    // Lets pending layout work finish, so that the positions compared next are the final ones.
    QCoreApplication::processEvents();
    QVERIFY(w.bar->windowButtons()->x() < w.bar->toolbarButton(QStringLiteral("home"))->x());

    // In full screen there are no window buttons and the bar keeps its plain edge.
    w.window.showFullScreen();
    // The change to full screen may take some turns of the event loop, so it is polled for and not
    // checked once.
    QTRY_VERIFY(w.window.isFullScreen());
    QVERIFY(!w.bar->windowButtons()->isVisible());
    QCOMPARE(w.bar->leadingInset(), 10);
}

// The points refer to a window of 600 by 300. Edges are kept as plain integers, 0 meaning none,
// and a corner combines two of them.
void TopTabBarTest::resizeEdges_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("edges");
    QTest::newRow("inside") << QPoint(300, 150) << 0;
    QTest::newRow("left") << QPoint(2, 150) << int(Qt::LeftEdge);
    // x 597 is 3 pixels from the right side and counts as the edge, while x 6 on the left, further
    // down, already does not.
    QTest::newRow("right") << QPoint(597, 150) << int(Qt::RightEdge);
    QTest::newRow("bottom right corner") << QPoint(598, 298) << int(Qt::RightEdge | Qt::BottomEdge);
    QTest::newRow("top left corner") << QPoint(0, 0) << int(Qt::LeftEdge | Qt::TopEdge);
    QTest::newRow("just inside the band") << QPoint(6, 150) << 0;
    // A negative x is smaller than the width of the band but lies outside the window, so it must
    // not count as the left edge.
    QTest::newRow("outside") << QPoint(-1, 150) << 0;
}

void TopTabBarTest::resizeEdges() {
    QFETCH(QPoint, pos);
    QFETCH(int, edges);
    QCOMPARE(int(TitleBarChrome::edgesAt(pos, QSize(600, 300))), edges);
    // Rows without an edge have no resize to start and end with the pure calculation above.
    if (!edges || pos.x() < 0)
        return;
    // A press in the band over any child hands the window to the window manager's resize.
    Window w;
    auto *chrome = new TitleBarChrome(&w.window);
    // The helper's window was already shown, and Qt hides a window when its flags change, so it is
    // shown again once the chrome is attached.
    w.window.show();
    // The data rows are made for this size; in the helper's width of 1100 the points near x 600
    // would lie far from the right edge.
    w.window.resize(600, 300);
    QVERIFY(w.window.windowFlags() & Qt::FramelessWindowHint);
    QSignalSpy resize(chrome, &TitleBarChrome::resizeStarted);
    // The press goes to whatever lies under the point. At 0, 0 that can be the bar or one of its
    // children; beside the empty space below the bar it is the window itself.
    QWidget *target = w.window.childAt(pos) ? w.window.childAt(pos) : &w.window;
    // The position is converted to the receiving widget's coordinates, so the chrome has to relate
    // it to the window again to find the edge.
    sendMouse(target, QEvent::MouseButtonPress, target->mapFrom(&w.window, pos), Qt::LeftButton,
              Qt::LeftButton);
    QCOMPARE(resize.count(), 1);
    // The signal must name the same edges as the calculation, both of them at a corner.
    QCOMPARE(int(resize.at(0).at(0).value<Qt::Edges>()), edges);
}

QTEST_MAIN(TopTabBarTest)
#include "tst_toptabbar.moc"
