/*
 * Draws a clickable source label followed by a small arrow, and opens its address through a
 * caller's hook or the desktop. The factory builds a button only for text that passes
 * publicSourceLink; a click then starts the opening coroutine, which checks the address again and
 * may follow a grounding redirect first. The size hint and the painting work out the symbol's side
 * with the same formula, so the two must change together.
 */
#include "ui/home/BrowseSourceLink.h"

#include "browse/CitationDestination.h"
#include "core/Detach.h"
#include "core/LinkRules.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/window/SymbolImages.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPointer>

namespace lirn {

namespace {

constexpr int kSymbolGap = 4;

} // namespace

// Callers must expect null, which is how text that is not a public link is refused.
BrowseSourceLink *BrowseSourceLink::make(const QString &sourceURL, const QString &label, double pointSize,
                                         PaletteColor color, const BrowsePageServices &services,
                                         QWidget *parent) {
    const std::optional<QUrl> link = publicSourceLink(sourceURL);
    if (!link)
        return nullptr;
    return new BrowseSourceLink(*link, label, pointSize, color, services, parent);
}

BrowseSourceLink::BrowseSourceLink(const QUrl &link, const QString &label, double pointSize,
                                   PaletteColor color, const BrowsePageServices &services, QWidget *parent)
    : QAbstractButton(parent), m_link(link), m_pointSize(pointSize), m_color(color), m_services(services) {
    setText(label);
    setFont(BrowsePageStyle::font(pointSize));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    // Link and services go in by value, so the coroutine has its own copies and can wait without
    // relying on this button staying alive.
    connect(this, &QAbstractButton::clicked, this, [this] { detach(open(m_link, m_services)); });
}

QCoro::Task<void> BrowseSourceLink::open(QUrl link, BrowsePageServices services) {
    const QUrl wanted = link;
    const BrowsePageServices with = services;
    // Checked again here: this is the one door through which a browse link reaches the system.
    if (!publicSourceLink(wanted.toString(QUrl::FullyEncoded)))
        co_return;
    QUrl destination = wanted;
    if (with.citations && with.citations->isGroundingRedirect(wanted)) {
        QPointer<CitationDestination> resolver = with.citations;
        QCoro::Task<QUrl> resolving = resolver->resolve(wanted);
        destination = co_await resolving;
        // The resolved address must pass the same check as the original; one that fails is dropped
        // and the redirect itself is opened.
        if (!publicSourceLink(destination.toString(QUrl::FullyEncoded)))
            destination = wanted;
    }
    if (with.openURL)
        with.openURL(destination);
    else
        QDesktopServices::openUrl(destination);
}

QSize BrowseSourceLink::sizeHint() const {
    const QFontMetrics metrics(font());
    // At 11 points the symbol is 8.8 rounded to 9, so the hint is the text's width plus 4, 9 and 2
    // spare pixels.
    const int symbol = int(std::lround(m_pointSize * 0.8));
    return {metrics.horizontalAdvance(text()) + kSymbolGap + symbol + 2, metrics.height() + 2};
}

void BrowseSourceLink::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = BrowsePageStyle::color(m_services.theme, m_color);
    const int symbol = int(std::lround(m_pointSize * 0.8));
    QFont f = font();
    f.setUnderline(m_hovering);
    painter.setFont(f);
    painter.setPen(ink);
    // Room for the arrow is set aside first, so a long label is elided and the arrow still fits
    // right after the shortened text.
    const QRect textRect = rect().adjusted(0, 0, -(symbol + kSymbolGap), 0);
    const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    const int used = QFontMetrics(f).horizontalAdvance(shown);
    const QRectF symbolRect(used + kSymbolGap, (height() - symbol) / 2.0, symbol, symbol);
    SymbolImages::paint(painter, symbolRect, QStringLiteral("arrow.up.right"), ink);
}

void BrowseSourceLink::enterEvent(QEnterEvent *event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BrowseSourceLink::leaveEvent(QEvent *event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace lirn
