/*
 * Shows the open boards as tabs between two groups of tool buttons and turns clicks, drags and
 * renames into signals. Each tab carries its board's id as tab data, which is how a tab index from
 * QTabBar becomes the id that the signals pass on. setState() brings the buttons and tabs in line
 * with the window's state and holds back tab click and move signals while it changes the bar. A
 * rename lays a line edit over the tab; Return, Escape and loss of focus all end in
 * finishRename(), which emits at most one renameBoard().
 */
#include "ui/window/PlainTabStrip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace lirn {

namespace {

QToolButton *toolButton(const QString &text, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCheckable(true);
    return button;
}

} // namespace

PlainTabStrip::PlainTabStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabStrip"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    m_home = toolButton(QStringLiteral("All Boards"), QStringLiteral("All boards"), this);
    m_browse = toolButton(QStringLiteral("Browse"), QStringLiteral("Browse albums"), this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("boardTabs"));
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->installEventFilter(this);
    auto *add = new QToolButton(this);
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("New board (Ctrl+T)"));
    add->setAutoRaise(true);
    m_search = toolButton(QStringLiteral("Search"), QStringLiteral("Quick search (Ctrl+K)"), this);
    m_research = toolButton(QStringLiteral("Research"), QStringLiteral("Research (Shift+Ctrl+B)"), this);
    m_map = toolButton(QStringLiteral("Map"), QStringLiteral("Sonic map"), this);
    m_settings = toolButton(QStringLiteral("Settings"), QStringLiteral("Settings (Ctrl+,)"), this);
    row->addWidget(m_home);
    row->addWidget(m_browse);
    // The tabs get no stretch and do not expand, so the plus button follows the last tab and the
    // spacer after it takes the free width.
    row->addWidget(m_tabs, 0);
    row->addWidget(add);
    row->addStretch(1);
    row->addWidget(m_search);
    row->addWidget(m_research);
    row->addWidget(m_map);
    row->addWidget(m_settings);

    // The buttons show state set by the window, never their own toggling.
    for (QToolButton *button : {m_home, m_browse, m_search, m_research, m_map, m_settings})
        connect(button, &QToolButton::clicked, this, [this, button] {
            // A checkable button has already flipped itself when clicked arrives, so this flips it
            // back until setState() says otherwise. setChecked() does not emit clicked, so the
            // handler is not entered again.
            button->setChecked(!button->isChecked());
            if (button == m_home)
                emit selectHome();
            else if (button == m_browse)
                emit browse();
            else if (button == m_search)
                emit openSearch();
            else if (button == m_research)
                emit toggleRightDrawer();
            else if (button == m_map)
                emit toggleMap();
            else
                emit settings();
        });
    connect(add, &QToolButton::clicked, this, &PlainTabStrip::newBoard);
    // tabBarClicked also comes for the tab that is already current, where currentChanged would
    // stay silent, so a board can be chosen again from the home screen. The index is -1 for a
    // click beside the tabs.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && !m_rebuilding)
            emit selectBoard(idAt(index));
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0)
            emit closeTab(idAt(index));
    });
    // The tab's data has moved with it by now, so the id is read at the new place: with A, B, C
    // and A dragged one to the right, idAt(1) is A.
    connect(m_tabs, &QTabBar::tabMoved, this, [this](int, int to) {
        if (!m_rebuilding)
            emit moveTab(idAt(to), to);
    });
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            startRename(idAt(index));
    });
}

// An index outside the bar has no data and gives a null id.
QUuid PlainTabStrip::idAt(int index) const {
    return m_tabs->tabData(index).toUuid();
}

void PlainTabStrip::setState(const BoardTabStripState &state) {
    m_home->setChecked(state.isShowingHome && !state.browsing);
    m_browse->setChecked(state.isShowingHome && state.browsing);
    m_research->setChecked(state.showRightDrawer);
    m_settings->setChecked(state.settingsVisible);
    m_map->setChecked(state.mapVisible);
    m_search->setChecked(false);
    // The buttons are set before this check, so they are put right even when the state is
    // unchanged.
    if (state == m_state && m_tabs->count() == state.tabs.size())
        return;
    m_state = state;
    m_rebuilding = true;
    // Tabs are compared by id and place. A new title or busy mark keeps the tabs and only changes
    // their texts below, while A, B turning into B, A rebuilds the bar.
    const bool sameTabs = [&] {
        if (m_tabs->count() != state.tabs.size())
            return false;
        for (int i = 0; i < m_tabs->count(); ++i)
            if (idAt(i) != state.tabs.at(i).id)
                return false;
        return true;
    }();
    if (!sameTabs) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(m_tabs->count() - 1);
        for (const BoardTab &tab : state.tabs) {
            const int index = m_tabs->addTab(tab.title);
            m_tabs->setTabData(index, tab.id);
        }
    }
    int active = -1;
    for (int i = 0; i < state.tabs.size(); ++i) {
        const BoardTab &tab = state.tabs.at(i);
        m_tabs->setTabText(i, tab.busy ? QStringLiteral("◌ ") + tab.title : tab.title);
        m_tabs->setTabToolTip(i, tab.title);
        if (tab.id == state.activeBoardID)
            active = i;
    }
    m_tabs->setCurrentIndex(state.isShowingHome ? -1 : active);
    if (active >= 0 && !state.isShowingHome)
        m_tabs->setCurrentIndex(active);
    m_rebuilding = false;
}

void PlainTabStrip::startRename(const QUuid &boardID) {
    int index = -1;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (idAt(i) == boardID)
            index = i;
    if (index < 0)
        return;
    // A rename still open is dropped with its text before the new field takes over m_rename and
    // m_renaming.
    finishRename(false);
    m_renaming = boardID;
    m_rename = new QLineEdit(m_tabs);
    m_rename->setObjectName(QStringLiteral("renameField"));
    m_rename->setPlaceholderText(QStringLiteral("Board name"));
    // The name comes from the state because the tab's own text may carry the busy mark: a busy
    // "Jazz" reads "◌ Jazz" on the tab, and the field must offer "Jazz".
    const BoardTab *tab = nullptr;
    for (const BoardTab &t : m_state.tabs)
        if (t.id == boardID)
            tab = &t;
    m_rename->setText(tab ? tab->title : m_tabs->tabText(index));
    m_rename->selectAll();
    m_rename->setGeometry(m_tabs->tabRect(index).adjusted(4, 2, -4, -2));
    m_rename->installEventFilter(this);
    connect(m_rename, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
    m_rename->show();
    m_rename->setFocus();
}

// Ends the rename, if one is open. The text is trimmed, and a blank one leaves the board's name as
// it was even on commit.
void PlainTabStrip::finishRename(bool commit) {
    if (!m_rename)
        return;
    QLineEdit *field = m_rename;
    // Cleared before the field is hidden: hiding a focused field sends FocusOut, which
    // eventFilter() would otherwise take as a commit, even after Escape.
    m_rename = nullptr;
    const QUuid id = std::exchange(m_renaming, QUuid());
    const QString text = field->text().trimmed();
    field->removeEventFilter(this);
    field->hide();
    // The call can come from the field's own signal or event, so the field must live until control
    // is back in the event loop.
    field->deleteLater();
    if (commit && !text.isEmpty())
        emit renameBoard(id, text);
}

// Watches two objects: the tab bar for middle clicks, which close the tab under the pointer, and
// the rename field for the keys and focus changes that end it.
bool PlainTabStrip::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_tabs && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton) {
            const int index = m_tabs->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                emit closeTab(idAt(index));
                return true;
            }
        }
    }
    if (watched == m_rename) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finishRename(false);
            return true;
        }
        // Leaving the field keeps the typed name, as Return does. The event goes on so that the
        // line edit can handle its own loss of focus.
        if (event->type() == QEvent::FocusOut) {
            finishRename(true);
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lirn
