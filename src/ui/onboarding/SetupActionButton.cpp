/*
 * Draws a capsule button by hand and keeps its clickable area to the same capsule shape. The
 * constructor fixes the font that both sizeHint and paintEvent measure with, so the reserved width
 * fits the drawn label. Pressed, disabled and focused states are read afresh at each paint.
 */
#include "ui/onboarding/SetupActionButton.h"

#include "ui/onboarding/OnboardingPalette.h"
#include "ui/window/HexColor.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace lirn {

SetupActionButton::SetupActionButton(QWidget *parent) : QAbstractButton(parent) {
    QFont label = font();
    label.setPixelSize(15);
    label.setWeight(QFont::DemiBold);
    setFont(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The widget takes ownership of the effect, which draws the glow around whatever paintEvent
    // produces.
    auto *glow = new QGraphicsDropShadowEffect(this);
    QColor glowColor = colorFromHex(QStringLiteral("#008FD5"));
    glowColor.setAlphaF(0.32f);
    glow->setColor(glowColor);
    glow->setBlurRadius(28);
    glow->setOffset(0, 4);
    setGraphicsEffect(glow);
}

// Leaves 24 pixels on either side of the label, plus 20 for an icon and 9 for its gap. A 100 pixel
// label needs 148 and gets the minimum of 158; with an icon it gets 177.
QSize SetupActionButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 48;
    if (!icon().isNull())
        width += 20 + 9;
    return QSize(std::max(158, width), 46);
}

// Leaves the corners outside the round ends dead to clicks. The shape comes from the full rect, so
// it does not shrink with the pressed drawing.
bool SetupActionButton::hitButton(const QPoint &position) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(position);
}

void SetupActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    if (pressed) {
        painter.setOpacity(0.78);
        if (!m_reduceMotion) {
            // Moving the origin to the centre and back makes the button shrink about its middle
            // instead of its top left corner.
            painter.translate(width() / 2.0, height() / 2.0);
            painter.scale(0.94, 0.94);
            painter.translate(-width() / 2.0, -height() / 2.0);
        }
    }
    // setOpacity replaces the earlier value instead of multiplying it, so this must come after the
    // pressed case for disabled to win.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    fill.setColorAt(0, colorFromHex(QStringLiteral("#29A8EE")));
    fill.setColorAt(1, colorFromHex(QStringLiteral("#008FD5")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
    QColor rim(Qt::white);
    rim.setAlphaF(0.2f);
    painter.setPen(QPen(rim, 0.75));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.4, 0.4, -0.4, -0.4), radius, radius);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        painter.drawRoundedRect(bounds.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    }

    painter.setPen(Qt::white);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // Must stay equal to the icon allowance in sizeHint, or the centred content no longer fits the
    // width reserved for it.
    const int iconWidth = icon().isNull() ? 0 : 20 + 9;
    qreal x = (width() - textWidth - iconWidth) / 2.0;
    if (iconWidth > 0) {
        icon().paint(&painter, QRect(int(x), (height() - 20) / 2, 20, 20));
        x += iconWidth;
    }
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace lirn
