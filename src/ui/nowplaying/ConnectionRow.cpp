/*
 * Lays out one connection as a clickable card and paints its rounded background. The constructor
 * builds the labels from the stored summary, leaving out empty texts, and detailLines() gives the
 * label, note and quote as plain strings under the same conditions. The child labels let mouse
 * events through, so the row itself receives the release and emits clicked() with the whole
 * summary.
 */
#include "ui/nowplaying/ConnectionRow.h"

#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirn {

namespace {

// The text is set as plain text so that characters such as < in it are shown literally. Pixel
// sizes are whole numbers with halves rounded up, so 12.5 becomes 13 and 10.5 becomes 11.
QLabel *line(QWidget *parent, const QString &text, double size, QFont::Weight weight, const QColor &color,
             bool italic = false, bool wraps = false) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    font.setItalic(italic);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *symbol(QWidget *parent, const QString &name, const QColor &color, int size) {
    auto *label = new QLabel(parent);
    // Rendered for the parent's pixel ratio, so that the symbol suits the screen's density.
    label->setPixmap(SymbolImages::pixmap(name, color, QSize(size, size), parent->devicePixelRatioF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Every direction other than the exact text "outgoing", an empty one included, gives the left
// arrow.
QString ConnectionRow::arrowSymbol(const QString &direction) {
    return direction == u"outgoing" ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left");
}

ConnectionRow::ConnectionRow(const WebCardConnectionSummary &connection, Theme *theme, QWidget *parent)
    : QFrame(parent), m_connection(connection), m_theme(theme) {
    setCursor(Qt::PointingHandCursor);
    // Without a theme the row uses the colours for a theme that is not dark.
    const bool dark = m_theme && m_theme->isDark();
    const QColor accent = paletteColor(PaletteColor::accent, dark);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(symbol(this, arrowSymbol(connection.direction), accent, 10));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(line(this, connection.neighborTitle, 12.5, QFont::DemiBold,
                          paletteColor(PaletteColor::textPrimary, dark)));
    if (!connection.neighborSubtitle.isEmpty())
        names->addWidget(line(this, connection.neighborSubtitle, 11, QFont::Normal,
                              paletteColor(PaletteColor::textSecondary, dark)));
    // The stretch factor gives the names all spare width, which keeps the play symbol at the
    // trailing edge.
    top->addLayout(names, 1);
    top->addWidget(
        symbol(this, QStringLiteral("play.circle"), paletteColor(PaletteColor::textTertiary, dark), 13));
    column->addLayout(top);

    if (!connection.label.isEmpty())
        column->addWidget(line(this, connection.label, 10.5, QFont::Medium, accent));
    if (!connection.curatorNote.isEmpty()) {
        QLabel *note = line(this, connection.curatorNote, 12, QFont::Normal,
                            paletteColor(PaletteColor::textSecondary, dark), false, true);
        // Caps the note at about four lines: with a line spacing of 16 that is 16 * 4 + 8 = 72
        // pixels. Shorter notes take only the height they need.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 4 + 8);
        column->addWidget(note);
    }
    // The optional is tested before it is read; a missing quote and an empty one are treated
    // alike.
    if (connection.quote && !connection.quote->isEmpty()) {
        QLabel *quote = line(this, tr("\u201C%1\u201D").arg(*connection.quote), 12, QFont::Normal,
                             paletteColor(PaletteColor::textTertiary, dark), true, true);
        // One line less than the note: with a line spacing of 16, 16 * 3 + 6 = 54 pixels.
        quote->setMaximumHeight(quote->fontMetrics().lineSpacing() * 3 + 6);
        column->addWidget(quote);
    }
}

// The order and the tests for empty text mirror the constructor, so a change to one needs the same
// change in the other. The strings are complete, even where the height limits cut the labels.
QStringList ConnectionRow::detailLines() const {
    QStringList lines;
    if (!m_connection.label.isEmpty())
        lines.append(m_connection.label);
    if (!m_connection.curatorNote.isEmpty())
        lines.append(m_connection.curatorNote);
    if (m_connection.quote && !m_connection.quote->isEmpty())
        lines.append(QStringLiteral("\u201C") + *m_connection.quote + QStringLiteral("\u201D"));
    return lines;
}

// Only a left-button release inside the row counts, so dragging off the row before letting go
// cancels the click.
void ConnectionRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_connection);
}

void ConnectionRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read at each paint, so the background uses the theme's state at that moment.
    const bool dark = m_theme && m_theme->isDark();
    QPainterPath card;
    // Inset by half the 0.5 pen width, so that the hairline is not cut off at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9, 9);
    QColor fill = paletteColor(PaletteColor::surfaceBackground, dark);
    // Half transparent, so what lies behind the row shows through the card.
    fill.setAlphaF(0.5);
    painter.fillPath(card, fill);
    painter.setPen(QPen(paletteColor(PaletteColor::hairline, dark), 0.5));
    painter.drawPath(card);
}

} // namespace lirn
