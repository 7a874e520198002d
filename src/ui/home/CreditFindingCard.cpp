/*
 * Builds one finding into a column of rows: the header with names, relation and buttons, then
 * works, quote, context and attribution, where empty texts get no row. The credit of the open
 * sheet decides which names become buttons. Clicks go out through the public callbacks, which are
 * read at click time, so the owner may set them after construction and an unset one does nothing.
 * The finding is kept as a copy, from which rowKey() is derived, while setBusy() swaps the play
 * button for a spinner.
 */
#include "ui/home/CreditFindingCard.h"

#include "browse/CreditExplorerText.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/PlainText.h"
#include "ui/window/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lirn {

namespace {

/// The quote with the accent bar at its leading edge.
class QuoteView : public QWidget {
public:
    // The left margin of 10 leaves room for the 2 pixel bar that paintEvent() draws, so the text
    // starts 8 pixels after it.
    QuoteView(const QString &text, const Theme *theme, QWidget *parent) : QWidget(parent), m_theme(theme) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 0, 0);
        QLabel *quote =
            BrowsePageStyle::label(text, 12.5, QFont::Normal, PaletteColor::textPrimary, theme, this);
        quote->setWordWrap(true);
        quote->setObjectName(QStringLiteral("quote"));
        row->addWidget(quote);
    }

protected:
    // The bar takes the widget's current height, so it follows the quote when wrapping adds lines.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QColor bar = BrowsePageStyle::color(m_theme, PaletteColor::accent);
        bar.setAlphaF(0.7);
        painter.fillRect(QRect(0, 0, 2, height()), bar);
    }

private:
    const Theme *m_theme;
};

// The fixed 24 by 24 size matches the play slot in the card's header.
QAbstractButton *roundButton(const QString &symbolName, double glyph, Theme *theme, QWidget *parent) {
    auto *button =
        new SymbolButton(theme, symbolName, PaletteColor::textPrimary, glyph, QSize(24, 24), parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CreditFindingCard::CreditFindingCard(const SharedFinding &finding, const CreditLookupTarget &target,
                                     const std::optional<QString> &boardHelp,
                                     const BrowsePageServices &services, QWidget *parent)
    : QFrame(parent), m_finding(finding), m_theme(services.theme) {
    using namespace BrowsePageStyle;
    Theme *theme = services.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *names = new QHBoxLayout;
    names->setSpacing(5);
    names->addWidget(label(finding.artist, 13.5, QFont::DemiBold, PaletteColor::textPrimary, theme, this));
    names->addWidget(symbol(QStringLiteral("arrow.right"), 10, PaletteColor::textTertiary, theme, this));
    names->addWidget(label(finding.subject, 13.5, QFont::DemiBold, PaletteColor::accentInk, theme, this));
    header->addLayout(names);
    header->addStretch(1);
    header->addSpacing(6);
    QLabel *relation = label(CreditExplorerText::relationLabel(finding.relation), 10.5, QFont::Medium,
                             PaletteColor::textSecondary, theme, this);
    relation->setObjectName(QStringLiteral("relation"));
    relation->setContentsMargins(7, 2, 7, 2);
    // HexArgb keeps the alpha of the palette colour, which the plain name() would drop from the
    // style sheet.
    relation->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(color(theme, PaletteColor::surfaceBackground).name(QColor::HexArgb)));
    header->addWidget(relation);

    // The slot has a fixed size so that swapping the button for the spinner does not shift the
    // rest of the header.
    auto *playSlot = new QWidget(this);
    playSlot->setFixedSize(24, 24);
    m_playFace = new QStackedLayout(playSlot);
    m_play = roundButton(QStringLiteral("play.fill"), 10, theme, playSlot);
    m_play->setToolTip(plainToolTip(CreditExplorerText::playHelp(finding)));
    m_play->setAccessibleName(CreditExplorerText::playHelp(finding));
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (onPlay)
            onPlay();
    });
    // The order of these two calls matters: the button becomes index 0 and the spinner index 1,
    // and setBusy() and isBusy() rely on those numbers.
    m_playFace->addWidget(m_play);
    m_playFace->addWidget(new ProgressSpinner(theme, 12, playSlot));
    header->addWidget(playSlot);
    // Without a help text no button is made and m_board stays null, so boardButton() can return
    // null.
    if (boardHelp) {
        m_board = roundButton(QStringLiteral("plus"), 11, theme, this);
        m_board->setToolTip(plainToolTip(*boardHelp));
        m_board->setAccessibleName(*boardHelp);
        connect(m_board, &QAbstractButton::clicked, this, [this] {
            if (onBoard)
                onBoard();
        });
        header->addWidget(m_board);
    }
    column->addLayout(header);

    const QString works = CreditExplorerText::worksLine(finding);
    if (!works.isEmpty()) {
        QLabel *line = label(works, 11.5, QFont::Medium, PaletteColor::textSecondary, theme, this);
        line->setObjectName(QStringLiteral("works"));
        column->addWidget(line);
    }
    // The test is on the raw quote, not on the text that quoteText() makes of it.
    if (!finding.quote.isEmpty())
        column->addWidget(new QuoteView(CreditExplorerText::quoteText(finding), theme, this));
    if (!finding.context.isEmpty()) {
        QLabel *context = label(finding.context, 12, QFont::Normal, PaletteColor::textSecondary, theme, this);
        context->setWordWrap(true);
        column->addWidget(context);
    }

    auto *attribution = new QHBoxLayout;
    attribution->setContentsMargins(0, 2, 0, 0);
    attribution->setSpacing(8);
    // Names are compared ignoring case, so "Alpha Weekly" and "ALPHA WEEKLY" count as the same
    // credit.
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const bool speakerSheet = target.kind == QLatin1StringView("speaker");
    // On the speaker's own sheet the name is left out altogether, as it would only lead back to
    // the same credit. m_speaker is then null, as it is for a finding without a speaker.
    if (!finding.speaker.isEmpty() && !(speakerSheet && same(finding.speaker, target.name))) {
        m_speaker = textLink(finding.speaker, 11, QFont::Medium, PaletteColor::textSecondary, theme, this);
        // Captured by value, because the constructor's finding reference may be gone by the time
        // of the click.
        const CreditLookupTarget next{QStringLiteral("speaker"), finding.speaker};
        connect(m_speaker, &QAbstractButton::clicked, this, [this, next] {
            if (onSwitchTarget)
                onSwitchTarget(next);
        });
        attribution->addWidget(m_speaker);
    }
    if (!finding.publisher.isEmpty()) {
        // Unlike the speaker, the publication stays visible on its own sheet, but as a plain label
        // in a quieter colour. m_publisher is set only when the name is a link.
        if (target.kind == QLatin1StringView("publisher") && same(finding.publisher, target.name)) {
            attribution->addWidget(
                label(finding.publisher, 11, QFont::Medium, PaletteColor::textTertiary, theme, this));
        } else {
            m_publisher =
                textLink(finding.publisher, 11, QFont::Medium, PaletteColor::accentInk, theme, this);
            const CreditLookupTarget next{QStringLiteral("publisher"), finding.publisher};
            connect(m_publisher, &QAbstractButton::clicked, this, [this, next] {
                if (onSwitchTarget)
                    onSwitchTarget(next);
            });
            attribution->addWidget(m_publisher);
        }
    }
    m_source = BrowseSourceLink::make(finding.sourceURL, CreditExplorerText::sourceLabel(finding), 11,
                                      PaletteColor::textTertiary, services, this);
    // make() can return no link; m_source is then null and the row goes on without it.
    if (m_source)
        attribution->addWidget(m_source);
    // The stretch pushes the year to the trailing edge, whichever of the names and links before it
    // are present.
    attribution->addStretch(1);
    const QString year = CreditExplorerText::yearText(finding);
    if (!year.isEmpty()) {
        QLabel *yearLabel = label(year, 10.5, QFont::Normal, PaletteColor::textTertiary, theme, this);
        yearLabel->setObjectName(QStringLiteral("year"));
        attribution->addWidget(yearLabel);
    }
    column->addLayout(attribution);
}

QString CreditFindingCard::rowKey() const {
    return CreditExplorerText::rowKey(m_finding);
}

// Showing the spinner hides the play button, so it cannot be clicked again until the card is set
// back to not busy.
void CreditFindingCard::setBusy(bool busy) {
    m_playFace->setCurrentIndex(busy ? 1 : 0);
}

// The layout's current index is the only record of the busy state, so there is no separate flag to
// keep in step.
bool CreditFindingCard::isBusy() const {
    return m_playFace->currentIndex() == 1;
}

void CreditFindingCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 0.25 is half the 0.5 pen width: the outline is centred on the path, so its
    // outer half still falls inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    painter.fillPath(shape, BrowsePageStyle::color(m_theme, PaletteColor::controlFill));
    painter.setPen(QPen(BrowsePageStyle::color(m_theme, PaletteColor::hairline), 0.5));
    painter.drawPath(shape);
}

} // namespace lirn
