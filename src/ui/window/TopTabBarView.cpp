/*
 * Lays out, paints and runs the bar that stands in for the title bar. Setters store their input
 * and rerun updateToolbar(), which derives the buttons' state and the strip's active tab; clicks
 * and strip signals leave as the bar's own signals. updateChrome() places the window buttons and
 * runs again on a new desktop layout, a show or a window state change. The event filter turns
 * mouse actions on the free parts into window moves and maximising. The toolbar buttons and the
 * row must be complete before either update first runs.
 */
#include "ui/window/TopTabBarView.h"

#include "platform/desktop/DesktopPortalSettings.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/KeyboardStop.h"
#include "ui/window/TabStrip.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowButtonsView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace lirn {

namespace {

/// A toolbar button's help text: what it does and, as the menu item that does the same writes
/// it, its keys.
QString withKeys(const QString &text, const QString &command) {
    return text + QStringLiteral(" (") +
           CommandCenter::menuItem(command).keys.toString(QKeySequence::NativeText) + u')';
}

constexpr int edgePadding = 10;
constexpr int windowButtonsGap = 8;

// Transparent to the mouse, so a press on a gap lands on the bar behind it and can drag the
// window.
QWidget *fixedSpacer(int width, QWidget *parent) {
    auto *spacer = new QWidget(parent);
    spacer->setFixedSize(width, 1);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spacer;
}

} // namespace

TopTabBarView::TopTabBarView(Theme *theme, DesktopPortalSettings *portal, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_portal(portal), m_row(new QHBoxLayout(this)),
      m_leadingGap(fixedSpacer(edgePadding, this)), m_trailingGap(fixedSpacer(edgePadding, this)),
      m_windowButtons(new WindowButtonsView(theme, this)), m_strip(new TabStrip(theme, this)),
      m_rightGroup(new QWidget(this)), m_buttonsGap(fixedSpacer(windowButtonsGap, this)) {
    setObjectName(QStringLiteral("topTabBar"));
    setFixedHeight(barHeight);
    // The 36-point strip sits 4 points from the top, so the 28-point controls are 8 from it.
    m_row->setContentsMargins(0, 4, 0, 4);
    m_row->setSpacing(0);

    auto *home = addToolbarButton(QStringLiteral("home"), QStringLiteral("square.grid.2x2"),
                                  withKeys(tr("All Boards"), CommandCenter::showHomeName));
    auto *browse = addToolbarButton(QStringLiteral("browse"), QStringLiteral("square.stack"),
                                    withKeys(tr("Browse albums"), CommandCenter::browseName));
    // Only holds the place of the line: paintEvent() finds it by name and fills its geometry,
    // which is in the bar's coordinates because it is a direct child.
    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedSize(1, 16);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *rightRow = new QHBoxLayout(m_rightGroup);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(4);
    // Adding a button to rightRow moves it from the bar into m_rightGroup. Creation order is also
    // Tab order, since keepToolbarLastInTabOrder() walks m_toolbar, so keep it equal to the row's
    // order.
    for (const auto &[name, symbol, text] :
         {std::tuple{"search", "magnifyingglass",
                     withKeys(tr("Quick Search"), CommandCenter::commandPaletteName)},
          std::tuple{"research", "safari", withKeys(tr("Research"), CommandCenter::toggleRightDrawerName)},
          std::tuple{"map", "map", tr("Map")},
          std::tuple{"settings", "gearshape", withKeys(tr("Settings"), CommandCenter::openSettingsName)}})
        rightRow->addWidget(addToolbarButton(QString::fromLatin1(name), QString::fromLatin1(symbol), text));

    m_row->addWidget(m_leadingGap);
    m_row->addWidget(home, 0, Qt::AlignVCenter);
    m_row->addWidget(fixedSpacer(4, this));
    m_row->addWidget(browse, 0, Qt::AlignVCenter);
    m_row->addWidget(fixedSpacer(8, this));
    m_row->addWidget(divider, 0, Qt::AlignVCenter);
    m_row->addWidget(fixedSpacer(8, this));
    m_row->addWidget(m_strip, 1);
    m_row->addSpacing(14);
    m_row->addWidget(m_rightGroup, 0, Qt::AlignVCenter);
    m_row->addWidget(m_trailingGap);

    connect(home, &QAbstractButton::clicked, this, &TopTabBarView::homeRequested);
    connect(browse, &QAbstractButton::clicked, this, &TopTabBarView::browseRequested);
    connect(toolbarButton(QStringLiteral("search")), &QAbstractButton::clicked, this,
            &TopTabBarView::searchRequested);
    connect(toolbarButton(QStringLiteral("research")), &QAbstractButton::clicked, this,
            &TopTabBarView::researchDrawerToggled);
    connect(toolbarButton(QStringLiteral("map")), &QAbstractButton::clicked, this,
            &TopTabBarView::mapToggled);
    connect(toolbarButton(QStringLiteral("settings")), &QAbstractButton::clicked, this,
            &TopTabBarView::settingsToggled);
    connect(m_strip, &TabStrip::selected, this, &TopTabBarView::selected);
    connect(m_strip, &TabStrip::closeRequested, this, &TopTabBarView::closeRequested);
    connect(m_strip, &TabStrip::moved, this, &TopTabBarView::moved);
    connect(m_strip, &TabStrip::renameCommitted, this, &TopTabBarView::renameCommitted);
    connect(m_strip, &TabStrip::newTab, this, &TopTabBarView::newTab);
    connect(m_strip, &TabStrip::reopen, this, &TopTabBarView::reopen);
    connect(theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    if (m_portal)
        connect(m_portal, &DesktopPortalSettings::buttonLayoutChanged, this, &TopTabBarView::updateChrome);

    // Keep this list equal to isFreePart(): a part without the filter sends no events here, and
    // one missing there is ignored.
    for (QObject *free : {static_cast<QObject *>(this), static_cast<QObject *>(m_strip->viewport()),
                          static_cast<QObject *>(m_strip->row()), static_cast<QObject *>(m_rightGroup)})
        free->installEventFilter(this);
    updateToolbar();
    updateChrome();
}

ChromeButton *TopTabBarView::addToolbarButton(const QString &hoverName, const QString &symbol,
                                              const QString &text) {
    auto *button = new ChromeButton(m_theme, hoverName, symbol, this);
    button->setFixedSize(30, controlHeight);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setTakesKeyboard(true);
    m_toolbar.append(button);
    return button;
}

// Matches on the object name and returns null for an unknown one. updateToolbar() uses its results
// unchecked, so a renamed button must be renamed there and in the constructor's connections too.
ChromeButton *TopTabBarView::toolbarButton(const QString &hoverName) const {
    for (ChromeButton *button : m_toolbar)
        if (button->objectName() == hoverName)
            return button;
    return nullptr;
}

void TopTabBarView::setTabs(const QList<TabBarItem> &tabs) {
    m_strip->setTabs(tabs);
}
QList<TabBarItem> TopTabBarView::tabs() const {
    return m_strip->tabs();
}

void TopTabBarView::setActiveBoardID(const QString &boardID) {
    m_activeBoardID = boardID;
    updateToolbar();
}

// m_activeBoardID keeps its value behind the home, so m_showingHome is checked first; otherwise a
// tab that is not shown as active could be renamed.
bool TopTabBarView::renameActiveTab() {
    BoardTabButton *active = m_showingHome ? nullptr : m_strip->tab(m_activeBoardID);
    if (!active)
        return false;
    m_strip->revealTab(m_activeBoardID);
    active->startRename();
    return true;
}

void TopTabBarView::setShowingHome(bool showingHome) {
    m_showingHome = showingHome;
    updateToolbar();
}
void TopTabBarView::setBrowsing(bool browsing) {
    m_browsing = browsing;
    updateToolbar();
}
void TopTabBarView::setShowRightDrawer(bool shown) {
    m_showRightDrawer = shown;
    updateToolbar();
}
void TopTabBarView::setSettingsVisible(bool visible) {
    m_settingsVisible = visible;
    updateToolbar();
}
void TopTabBarView::setMapVisible(bool visible) {
    m_mapVisible = visible;
    updateToolbar();
}

// Derives everything from the stored inputs, so the setters may be called in any order. With the
// home showing over board "b1", the strip gets an empty ID and research, map and settings hide,
// while m_activeBoardID stays "b1" for the return.
void TopTabBarView::updateToolbar() {
    const bool boardShown = !m_showingHome && !m_activeBoardID.isEmpty();
    m_strip->setActiveBoardID(m_showingHome ? QString() : m_activeBoardID);
    toolbarButton(QStringLiteral("home"))->setSelected(m_showingHome && !m_browsing);
    toolbarButton(QStringLiteral("browse"))->setSelected(m_browsing);
    ChromeButton *search = toolbarButton(QStringLiteral("search"));
    // Hidden only when the home shows without browsing.
    search->setVisible(m_browsing || !m_showingHome);
    ChromeButton *research = toolbarButton(QStringLiteral("research"));
    research->setVisible(boardShown && !m_mapVisible);
    research->setSelected(m_showRightDrawer);
    ChromeButton *map = toolbarButton(QStringLiteral("map"));
    map->setVisible(boardShown);
    map->setSelected(m_mapVisible);
    map->setToolTip(m_mapVisible ? tr("Return to Board") : tr("Map"));
    map->setAccessibleName(map->toolTip());
    ChromeButton *settings = toolbarButton(QStringLiteral("settings"));
    settings->setVisible(boardShown);
    settings->setSelected(m_settingsVisible);
    keepToolbarLastInTabOrder();
}

void TopTabBarView::keepToolbarLastInTabOrder(const QList<QWidget *> &before) {
    QWidget *top = window();
    // A bar without a parent is its own window, with no content to put before the toolbar.
    if (top == this)
        return;
    QList<QWidget *> stops = before;
    for (ChromeButton *button : std::as_const(m_toolbar))
        stops.append(button);
    keepLastInTabOrder(top, stops);
}

// Places the window buttons on the desktop's side and measures the room they leave; in full
// screen there are none and the bar keeps its plain 10-point edges.
void TopTabBarView::updateChrome() {
    const WindowButtonLayout layout =
        WindowButtonLayout::fromSetting(m_portal ? m_portal->buttonLayout() : std::nullopt);
    // A click on maximise changes the window state and can lead back here while the click is still
    // being handled. setButtonLayout() deletes the buttons, so it runs only when the layout really
    // differs.
    if (!(layout == m_windowButtons->buttonLayout()))
        m_windowButtons->setButtonLayout(layout);
    const bool shown = !window()->isFullScreen() && !layout.buttons.isEmpty();
    // Taking both out first lets repeated calls move them instead of adding them twice, and the
    // trailing gap's index is then looked up in the reduced row. On the right the order becomes
    // gap, buttons, edge.
    m_row->removeWidget(m_windowButtons);
    m_row->removeWidget(m_buttonsGap);
    if (layout.leading) {
        m_row->insertWidget(1, m_windowButtons, 0, Qt::AlignVCenter);
        m_row->insertWidget(2, m_buttonsGap);
    } else {
        const int at = m_row->indexOf(m_trailingGap);
        m_row->insertWidget(at, m_buttonsGap);
        m_row->insertWidget(at + 1, m_windowButtons, 0, Qt::AlignVCenter);
    }
    m_windowButtons->setVisible(shown);
    m_buttonsGap->setVisible(shown);
    // Three 28-pixel buttons with 2 between them take 88, so on the left the inset is 10 + 88 + 8
    // = 106; otherwise it is 10.
    m_leadingInset =
        edgePadding + (shown && layout.leading ? m_windowButtons->sizeHint().width() + windowButtonsGap : 0);
}

void TopTabBarView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The bar may be put into another window after construction, so the state filter follows
    // window() at each show. m_watchedWindow becomes null if the old window is destroyed, which
    // leaves nothing to remove.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateChrome();
}

void TopTabBarView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), m_theme->color(PaletteColor::chromeBackground));
    if (QWidget *divider = findChild<QWidget *>(QStringLiteral("divider")))
        painter.fillRect(divider->geometry(), m_theme->color(PaletteColor::hairline));
}

bool TopTabBarView::isFreePart(QObject *object) const {
    return object == this || object == m_strip->viewport() || object == m_strip->row() ||
           object == m_rightGroup;
}

// Application filters run before object filters, so where a TitleBarChrome watches the same
// window, a left press in its resize band is taken there and does not start a move here.
bool TopTabBarView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateChrome();
    else if (isFreePart(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A left press is consumed and only remembered, since it may become a drag or a double
            // click. Another button clears the mark and passes on.
            m_freePress = mouse->button() == Qt::LeftButton;
            m_freePressPos = mouse->globalPosition().toPoint();
            return m_freePress;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The move waits for the drag distance, so a slightly shaky click does not shift the
            // window. With a distance of 10, going 6 across and 4 down is enough.
            if (m_freePress && (mouse->buttons() & Qt::LeftButton) &&
                (mouse->globalPosition().toPoint() - m_freePressPos).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // Cleared before the hand-over, so one press starts one move at most; the window
                // manager may take the rest of the drag and no release need arrive here.
                m_freePress = false;
                QWindow *handle = window()->windowHandle();
                const bool accepted = handle && handle->startSystemMove();
                emit windowMoveStarted(accepted);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_freePress = false;
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // The second press of a double click arrives as this event; clearing the mark
                // keeps movement after it from starting a window move.
                m_freePress = false;
                QWidget *top = window();
                top->isMaximized() ? top->showNormal() : top->showMaximized();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lirn
