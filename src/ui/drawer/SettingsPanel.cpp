/*
 * Frames the settings page with a fixed header and a divider, and puts the page itself into a
 * scroll area. The panel's size hint is computed from the page's own height, not from the scroll
 * area's. When the page's layout changes, an event filter on it invalidates that hint, so the
 * surroundings can ask for the new height. The close button and Escape both end in the onClose
 * callback, which the owner sets.
 */
#include "ui/drawer/SettingsPanel.h"

#include "ui/drawer/FocusRing.h"
#include "ui/drawer/SettingsView.h"
#include "ui/window/HairlineRule.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

constexpr int panelWidth = 324;
constexpr int bottomInset = 12;

} // namespace

// The stores and the service are passed straight on to the settings view; the panel itself keeps
// no pointer to them.
SettingsPanel::SettingsPanel(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults,
                             Theme *theme, QWidget *parent)
    : FloatingPanelSurface(theme, 18, parent) {
    setObjectName(QStringLiteral("settingsPanel"));
    auto *column = new QVBoxLayout(this);
    // Clear of the hairline at the sides and of the rounded corners below, so that the page and
    // its scroll bar leave the panel's edge whole.
    column->setContentsMargins(1, 0, 1, bottomInset);
    column->setSpacing(0);
    m_header = new QWidget(this);
    auto *line = new QHBoxLayout(m_header);
    line->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(tr("Settings"), m_header);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto *close = new QPushButton(m_header);
    close->setObjectName(QStringLiteral("closeSettings"));
    close->setFlat(true);
    close->setToolTip(tr("Close Settings"));
    // The icon is a pixmap drawn in a fixed colour, so it has to be made again for each theme
    // change. The lambda holds the raw button pointer, and the connection below uses the button as
    // its context, so it ends with the button.
    const auto paintClose = [close, theme] {
        close->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("xmark"),
                                                  theme->color(PaletteColor::textSecondary), QSize(12, 12))));
        ringOnKeyboardFocus(close, theme->color(PaletteColor::accent),
                            theme->color(PaletteColor::textSecondary));
    };
    paintClose();
    // The appearance is chosen in this panel, which stays open meanwhile.
    connect(theme, &Theme::changed, close, paintClose);
    // The callback is looked up at the click, so it can be set or replaced after construction.
    connect(close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(close);
    column->addWidget(m_header);
    m_divider = new HairlineRule(theme, this);
    m_divider->setObjectName(QStringLiteral("headerDivider"));
    column->addWidget(m_divider);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so its rows rewrap instead of running off the side,
    // where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    theme->styleScrollBar(m_scroll, PaletteColor::surfaceBackground);
    m_view = new SettingsView(musicService, aiSettings, defaults, theme, false, m_scroll);
    m_scroll->setWidget(m_view);
    // After setWidget, which turns the page's background fill on: the page lies on the panel.
    m_view->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // The page grows and shrinks (editors, status lines): the window fits the panel again.
    m_view->installEventFilter(this);
}

// The page's height depends on the width because rows may stack and labels wrap, so the height for
// that width is preferred to the plain hint.
int SettingsPanel::fittedHeight(int width) const {
    const int page =
        m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : m_view->sizeHint().height();
    return m_header->sizeHint().height() + m_divider->sizeHint().height() + page + bottomInset;
}

QSize SettingsPanel::sizeHint() const {
    return {panelWidth, fittedHeight(panelWidth)};
}

// A LayoutRequest reaches the page when something in it changes size or visibility. The event is
// only observed and passed on, because the page's own layout still needs it.
bool SettingsPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_view && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return FloatingPanelSurface::eventFilter(watched, event);
}

// The focus chain is a ring through the whole window, so the walk ends on coming back to the page.
// If no control qualifies, the focus stays where it was.
void SettingsPanel::takeKeyboardFocus(Qt::FocusReason reason) {
    for (QWidget *next = m_view->nextInFocusChain(); next && next != m_view;
         next = next->nextInFocusChain()) {
        if (!m_view->isAncestorOf(next))
            continue;
        // Visibility is tested relative to the panel, so the search also works before the panel
        // itself is shown. The TabFocus bit leaves out controls that take focus by click only.
        if (next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(reason);
            return;
        }
    }
}

// Escape stops here even when no callback is set; other keys go on to the base class.
void SettingsPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (onClose)
            onClose();
        return;
    }
    FloatingPanelSurface::keyPressEvent(event);
}

} // namespace lirn
