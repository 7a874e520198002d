/*
 * Draws a heading and a sideways scrolling row of chips, one per credit, in the order given. The
 * constructor builds everything once from the list; a click on a chip passes the credit's kind and
 * name to the onOpenCredit hook. Chips paint themselves from theme colours and hold their texts in
 * child labels, not in the button's own text.
 */
#include "ui/home/BrowseWritersStrip.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/window/PlainText.h"
#include "ui/window/SymbolImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

/// One credit as a capsule: symbol, name and artist count.
class CreditChip : public QPushButton {
public:
    CreditChip(const CreditSummary &credit, const Theme *theme, QWidget *parent)
        : QPushButton(parent), m_theme(theme) {
        using namespace BrowsePageStyle;
        setCursor(Qt::PointingHandCursor);
        // As the page's links: only the keyboard focuses a chip, and then it wears the ring.
        setFocusPolicy(Qt::TabFocus);
        // The button has no text of its own, so a screen reader needs the name set here.
        setAccessibleName(credit.name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(11, 6, 11, 6);
        row->setSpacing(6);
        row->addWidget(
            symbol(BrowseWritersStrip::chipSymbol(credit.kind), 10.5, PaletteColor::accent, theme, this));
        QLabel *name = label(credit.name, 12.5, QFont::Medium, PaletteColor::textPrimary, theme, this);
        // Without this the label would take the mouse press and a click on the name would not
        // reach the button.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name);
        QLabel *count = label(QString::number(credit.artistCount), 11, QFont::Normal,
                              PaletteColor::textTertiary, theme, this);
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        count->setObjectName(QStringLiteral("artistCount"));
        row->addWidget(count);
        // Sized from the layout, because QPushButton's own size hint goes by its text and icon,
        // which are empty. It must come after all labels are in the row.
        setFixedSize(row->sizeHint());
    }

protected:
    // Replaces the button's painting entirely, so the style draws no frame, focus or pressed look;
    // the ring below is the sole sign of focus.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 0.75 outline, so the stroke is not cut off at the widget's edge. A chip 28
        // high gives a shape 27.25 high with a radius of 13.625, which makes the ends half
        // circles.
        const QRectF shape = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        const double radius = shape.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(shape, radius, radius);
        painter.fillPath(capsule, BrowsePageStyle::color(m_theme, PaletteColor::panelBackground));
        painter.setPen(QPen(BrowsePageStyle::color(m_theme, PaletteColor::hairline), 0.75));
        painter.drawPath(capsule);
        if (hasFocus()) {
            QPainterPath ring;
            // Inset by half of the ring's width of 2, for the same reason.
            const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
            ring.addRoundedRect(inside, inside.height() / 2, inside.height() / 2);
            painter.setPen(QPen(BrowsePageStyle::color(m_theme, PaletteColor::accent), 2));
            painter.drawPath(ring);
        }
    }

private:
    // Borrowed and read at each paint, so it must outlive the chip.
    const Theme *m_theme;
};

} // namespace

// The comparison is exact: "Author" with a capital gets the newspaper.
QString BrowseWritersStrip::chipSymbol(const QString &kind) {
    return kind == QLatin1StringView("author") ? QStringLiteral("pencil.line") : QStringLiteral("newspaper");
}

QString BrowseWritersStrip::chipHelp(const CreditSummary &credit) {
    // Each arg() fills the lowest marker left, so the findings must come first: 12 and 5 give "12
    // cited connections across 5 artists".
    return QStringLiteral("%1 cited connections across %2 artists")
        .arg(credit.findingCount)
        .arg(credit.artistCount);
}

BrowseWritersStrip::BrowseWritersStrip(const QList<CreditSummary> &credits,
                                       const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                       QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(BrowsePageStyle::label(QStringLiteral("Writers & Publications"), 16, QFont::DemiBold,
                                             PaletteColor::textPrimary, services.theme, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The bars are hidden, not the scrolling: the wheel and keyboard focus still move the strip.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Tab goes from chip to chip (each scrolled into sight), not to the scroller itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *strip = new QWidget(scroll);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const CreditSummary &credit : credits) {
        auto *chip = new CreditChip(credit, services.theme, strip);
        chip->setToolTip(plainToolTip(chipHelp(credit)));
        chip->setProperty("creditID", credit.id());
        // Copied along with the hook into the click handler, which runs long after the loop and
        // the caller's list may be gone. An unset hook makes the click do nothing.
        const CreditLookupTarget target{credit.kind, credit.name};
        connect(chip, &QPushButton::clicked, this, [open = hooks.onOpenCredit, target] {
            if (open)
                open(target);
        });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    // The strip is stretched to the viewport when its chips are narrower; this takes up the
    // surplus and keeps them at the left.
    row->addStretch(1);
    scroll->setWidget(strip);
    // Must follow the loop, as the height comes from the chips already in the row.
    scroll->setFixedHeight(strip->sizeHint().height());
    column->addWidget(scroll);
}

} // namespace lirn
