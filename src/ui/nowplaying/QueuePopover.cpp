/*
 * Builds a popup with a header, a rule and either the queue's rows or an empty message, and keeps
 * it beside the button that opened it. refresh() reads label and items from the player, on its
 * signals and on each opening, then swaps list and message and fits the height. popUp() refreshes,
 * shows and places in that order; a resize while visible places the popover again. applyColors()
 * is separate, so a theme change leaves the contents alone.
 */
#include "ui/nowplaying/QueuePopover.h"

#include "music/MusicPlayback.h"
#include "ui/nowplaying/QueueRowsView.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

/// Room between the popover and its button.
constexpr int kGap = 6;

} // namespace

// Qt::Popup makes this a window of its own even with a parent, and Qt closes it on a click
// outside; hideEvent() then reports that.
QueuePopover::QueuePopover(MusicPlayback *playback, Theme *theme, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_music(playback), m_theme(theme) {
    setObjectName(QStringLiteral("queuePopover"));
    setFixedWidth(312);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    m_title = new QLabel(tr("Up Next"), this);
    QFont titleFont;
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_context = new QLabel(this);
    // QLabel otherwise detects rich text by itself, and a label containing markup would be
    // rendered instead of shown as written.
    m_context->setTextFormat(Qt::PlainText);
    QFont contextFont;
    contextFont.setPixelSize(11);
    m_context->setFont(contextFont);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_context);
    column->addLayout(header);

    m_rule = new QFrame(this);
    m_rule->setFixedHeight(1);
    m_rule->setObjectName(QStringLiteral("queueRule"));
    column->addWidget(m_rule);

    // Created without a parent because setWidget() below hands its ownership to the scroll area.
    m_rows = new QueueRowsView(theme, true);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_rows);
    // The rows take the viewport's width, while their height stays the one fixed by setItems().
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll);

    m_empty = new QWidget(this);
    m_empty->setMinimumHeight(100);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(6);
    m_emptySymbol = new QLabel(m_empty);
    m_emptyText = new QLabel(tr("The queue is empty"), m_empty);
    QFont emptyFont;
    emptyFont.setPixelSize(12);
    m_emptyText->setFont(emptyFont);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    column->addWidget(m_empty);

    // Lets the surface colour filled in paintEvent() show behind the rows.
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // Has to follow the creation of the labels and the rule, which applyColors() uses without null
    // checks.
    applyColors();
    if (m_theme) {
        m_theme->styleScrollBar(m_scroll, PaletteColor::surfaceBackground);
        // The dock keeps its popover between openings.
        connect(m_theme, &Theme::changed, this, &QueuePopover::applyColors);
    }

    if (m_music) {
        connect(m_music, &MusicPlayback::queueItemsChanged, this, &QueuePopover::refresh);
        connect(m_music, &MusicPlayback::activeContextLabelChanged, this, &QueuePopover::refresh);
    }
    refresh();
}

void QueuePopover::applyColors() {
    const bool dark = m_theme && m_theme->isDark();
    // HexArgb keeps the alpha channel, which the plain colour name would drop.
    const QString primary = paletteColor(PaletteColor::textPrimary, dark).name(QColor::HexArgb);
    const QString tertiary = paletteColor(PaletteColor::textTertiary, dark).name(QColor::HexArgb);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(primary));
    m_context->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary));
    m_emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary));
    // The colour is part of the pixmap, so a theme change needs a new one.
    m_emptySymbol->setPixmap(SymbolImages::pixmap(QStringLiteral("music.note.list"),
                                                  paletteColor(PaletteColor::textTertiary, dark),
                                                  QSize(20, 20), devicePixelRatioF()));
    m_rule->setStyleSheet(QStringLiteral("background: %1;")
                              .arg(paletteColor(PaletteColor::hairline, dark).name(QColor::HexArgb)));
    update();
}

QString QueuePopover::contextLabelText() const {
    // isVisibleTo() tells whether the label would show if the popover did, so the answer also
    // holds while the popover is closed.
    return m_context->isVisibleTo(this) ? m_context->text() : QString();
}

bool QueuePopover::showsEmptyState() const {
    return m_empty->isVisibleTo(this);
}

void QueuePopover::refresh() {
    const std::optional<QString> label = m_music ? m_music->activeContextLabel() : std::nullopt;
    m_context->setText(label.value_or(QString()));
    // Only a missing label hides the text; one that is present but empty still counts as shown.
    m_context->setVisible(bool(label));
    const QList<QueueDisplayItem> items = m_music ? m_music->queueItems() : QList<QueueDisplayItem>();
    m_rows->setItems(items);
    m_scroll->setVisible(!items.isEmpty());
    m_empty->setVisible(items.isEmpty());
    // With 46-high rows, three entries take 138 and six take 276; seven would need 322, so the
    // list stops at 280 and scrolls.
    m_scroll->setFixedHeight(std::min(280, int(items.size()) * m_rows->rowHeight()));
    // Fits the popover to the new contents. If that changes its size while open, resizeEvent()
    // places it again.
    adjustSize();
}

void QueuePopover::popUp(QWidget *anchor) {
    m_anchor = anchor;
    // Filled before showing, so the popover opens with the present queue and its height.
    refresh();
    show();
    // Its size settles once it shows (its style sheet applies then); a resize places it again.
    place();
}

void QueuePopover::place() {
    // Empty before the first popUp(), and cleared by QPointer when the button is destroyed.
    if (!m_anchor)
        return;
    // Inside the button's window: below the button when the window has room, else above it (the
    // dock sits low, so usually above), and kept off the window's edges. Below the window it
    // would hang under the dock, or off a screen the window fills.
    const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
    // Centred under the button: for a 30-wide button at x = 500 the middle is 515, and a 312-wide
    // popover starts at 515 - 156 = 359.
    const QRect proposed(QPoint(below.x() - width() / 2, below.y() + kGap), size());
    // The top edge is raised by 5 (-6 + 1), so the gap also counts on the button's upper side.
    const QRect button =
        QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).adjusted(0, -kGap + 1, 0, 0);
    const QWidget *window = m_anchor->window();
    const QRect placed =
        menuGeometryInside(proposed, button, QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    if (placed.topLeft() != pos())
        move(placed.topLeft());
}

void QueuePopover::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // Size changes before showing need no placing, as popUp() does it after show().
    if (isVisible())
        place();
}

void QueuePopover::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    // Sent for each hide, whether called from code or caused by a click outside.
    emit dismissed();
}

void QueuePopover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), paletteColor(PaletteColor::surfaceBackground, m_theme && m_theme->isDark()));
}

} // namespace lirn
