/*
 * Fills the details popover with either a card's notes and connections or the upcoming queue,
 * under a heading or a pair of tabs. setState() is the way in: it clears the column and builds
 * everything again from its arguments, with small static functions choosing the header, the
 * content and the height. Clicks do not change the panes directly; they go out through onSelectTab
 * and onPlayNeighbor, and the owner answers with a new setState().
 */
#include "ui/nowplaying/ExpandedPlayerPanes.h"

#include "ui/nowplaying/ConnectionRow.h"
#include "ui/nowplaying/QueueRowsView.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

// The colour is fixed when the label is made; a theme change reaches it only because the panes are
// built again.
QLabel *heading(QWidget *parent, const QString &text, int size, const QColor &color) {
    auto *label = new QLabel(text, parent);
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

// The text serves both as the tab button's caption and as the raw value, so it must stay the same
// as the strings in expandedPlayerTabFromRaw() for a tab to survive the way there and back.
QString expandedPlayerTabRawValue(ExpandedPlayerTab tab) {
    return tab == ExpandedPlayerTab::linerNotes ? QStringLiteral("Liner Notes") : QStringLiteral("Up Next");
}

// The match is exact, including case; other text gives no tab, and the caller chooses what to do
// then.
std::optional<ExpandedPlayerTab> expandedPlayerTabFromRaw(const QString &raw) {
    if (raw == u"Liner Notes")
        return ExpandedPlayerTab::linerNotes;
    if (raw == u"Up Next")
        return ExpandedPlayerTab::upNext;
    return std::nullopt;
}

// The column stays empty until the first setState().
ExpandedPlayerPanes::ExpandedPlayerPanes(Theme *theme, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
}

// Tabs appear only when there is something on both sides to switch between. With neither notes nor
// queue the heading is still the one for Up Next.
ExpandedPlayerPanes::Header ExpandedPlayerPanes::headerFor(bool hasLinerNotes, bool upcomingEmpty) {
    if (hasLinerNotes && !upcomingEmpty)
        return Header::tabSwitch;
    return hasLinerNotes ? Header::linerNotesHeading : Header::upNextHeading;
}

// An empty queue brings up the notes even on the upNext tab, and a card without notes shows the
// queue even on the linerNotes tab. A true result guarantees that a context is present, which
// setState() relies on.
bool ExpandedPlayerPanes::showsLinerNotes(ExpandedPlayerTab tab, bool upcomingEmpty, bool hasContext,
                                          bool hasLinerNotes) {
    return (tab == ExpandedPlayerTab::linerNotes || upcomingEmpty) && hasContext && hasLinerNotes;
}

// 54 pixels an entry, up to 430: three entries give 162, eight would give 432 and are cut to 430,
// and the rest is reached by scrolling. An empty queue gives 0.
int ExpandedPlayerPanes::upNextHeight(qsizetype entries) {
    return int(std::min<qsizetype>(54 * entries, 430));
}

// Widgets are deleted later, not at once, because a click on a tab or a connection can lead back
// here while that very button is still emitting its signal. The layout item is separate from its
// widget and can go immediately.
void ExpandedPlayerPanes::clear() {
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *layout = item->layout())
            delete layout;
        delete item;
    }
    // These point into the widgets just given up, so they are reset before anything can read them;
    // setState() sets again only those it builds.
    m_connectionRows.clear();
    m_notesCard = nullptr;
    m_upNext = nullptr;
}

// hasLinerNotes is expected to describe the same context that is passed with it. Since everything
// is built anew, the present theme's colours are picked up as well.
void ExpandedPlayerPanes::setState(const std::optional<WebCardContext> &context, ExpandedPlayerTab tab,
                                   bool hasLinerNotes, const QList<QueueDisplayItem> &upcoming) {
    clear();
    const bool dark = m_theme && m_theme->isDark();
    const QColor tertiary = paletteColor(PaletteColor::textTertiary, dark);
    m_header = headerFor(hasLinerNotes, upcoming.isEmpty());
    if (m_header == Header::tabSwitch) {
        auto *tabs = new QWidget(this);
        auto *row = new QHBoxLayout(tabs);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (const ExpandedPlayerTab each : {ExpandedPlayerTab::linerNotes, ExpandedPlayerTab::upNext}) {
            const bool selected = each == tab;
            auto *button = new QPushButton(expandedPlayerTabRawValue(each), tabs);
            button->setObjectName(selected ? QStringLiteral("selectedTab") : QStringLiteral("tab"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            QColor fill = paletteColor(PaletteColor::surfaceBackground, dark);
            fill.setAlphaF(0.9);
            button->setStyleSheet(
                QStringLiteral(
                    "QPushButton { padding: 5px 10px; border-radius: 6px; border: none; font-size: "
                    "11.5px; font-weight: %1; color: %2; background: %3; }")
                    .arg(selected ? QStringLiteral("600") : QStringLiteral("400"),
                         paletteColor(selected ? PaletteColor::textPrimary : PaletteColor::textTertiary, dark)
                             .name(QColor::HexArgb),
                         selected ? fill.name(QColor::HexArgb) : QStringLiteral("transparent")));
            // The loop variable is captured by value, as it is gone by the time of the click. The
            // chosen tab is only reported; the highlight moves when the owner calls setState()
            // again.
            connect(button, &QPushButton::clicked, this, [this, each] {
                if (onSelectTab)
                    onSelectTab(each);
            });
            row->addWidget(button);
        }
        row->addStretch(1);
        m_column->addWidget(tabs);
    } else {
        m_column->addWidget(heading(
            this, m_header == Header::linerNotesHeading ? tr("LINER NOTES") : tr("UP NEXT"), 11, tertiary));
    }

    // When this is true the context holds a value, so the branch below may dereference it without
    // a further test.
    m_showingNotes = showsLinerNotes(tab, upcoming.isEmpty(), bool(context), hasLinerNotes);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(340);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // On the details popover's fill.
    if (m_theme)
        m_theme->styleScrollBar(scroll, PaletteColor::surfaceBackground);
    if (m_showingNotes) {
        // Made without a parent; the scroll area takes ownership in setWidget().
        auto *inside = new QWidget;
        auto *stack = new QVBoxLayout(inside);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(14);
        if (!context->notes.isEmpty()) {
            auto *card = new QFrame(inside);
            card->setObjectName(QStringLiteral("notesCard"));
            QColor fill = paletteColor(PaletteColor::surfaceBackground, dark);
            fill.setAlphaF(0.55);
            card->setStyleSheet(
                QStringLiteral("QFrame#notesCard { background: %1; border-radius: 9px; border: 0.5px "
                               "solid %2; }")
                    .arg(fill.name(QColor::HexArgb),
                         paletteColor(PaletteColor::hairline, dark).name(QColor::HexArgb)));
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 12, 12, 12);
            cardColumn->setSpacing(5);
            cardColumn->addWidget(heading(card, tr("NOTE"), 10, tertiary));
            auto *notes = new QLabel(context->notes, card);
            // Notes are the user's own text: characters such as < or & are shown as typed and not
            // read as rich text.
            notes->setTextFormat(Qt::PlainText);
            notes->setWordWrap(true);
            QFont font;
            font.setPixelSize(13);
            notes->setFont(font);
            notes->setStyleSheet(
                QStringLiteral("color: %1;")
                    .arg(paletteColor(PaletteColor::textPrimary, dark).name(QColor::HexArgb)));
            cardColumn->addWidget(notes);
            stack->addWidget(card);
            m_notesCard = card;
        }
        if (!context->connections.isEmpty()) {
            stack->addWidget(
                heading(inside, tr("CONNECTIONS (%1)").arg(context->connections.size()), 10, tertiary));
            for (const WebCardConnectionSummary &connection : context->connections) {
                auto *row = new ConnectionRow(connection, m_theme, inside);
                // The summary is handed on to the owner's callback, which is looked up at the
                // click and may be unset.
                connect(row, &ConnectionRow::clicked, this, [this](const WebCardConnectionSummary &chosen) {
                    if (onPlayNeighbor)
                        onPlayNeighbor(chosen);
                });
                stack->addWidget(row);
                m_connectionRows.append(row);
            }
        }
        stack->addStretch(1);
        scroll->setWidget(inside);
        scroll->setMaximumHeight(430);
        // Measured only now, with all rows in place. Content 200 high gets a minimum of 200, while
        // content 600 high gets 430, equal to the maximum, and scrolls.
        scroll->setMinimumHeight(std::min(430, inside->sizeHint().height()));
    } else {
        // Also without a parent until setWidget(). Its scroll area gets a height worked out from
        // the number of entries, not from the view's size hint.
        m_upNext = new QueueRowsView(m_theme, false);
        m_upNext->setItems(upcoming);
        scroll->setWidget(m_upNext);
        scroll->setFixedHeight(upNextHeight(upcoming.size()));
    }
    m_column->addWidget(scroll);
    // Fits the panes to the new content before the owner fits the popover around them.
    adjustSize();
}

} // namespace lirn
