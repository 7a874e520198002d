/*
 * Paints a round play/pause control and keeps it in step with the player. The player's playing and
 * buffering signals both lead to refresh(), which shows or hides the spinner child and schedules a
 * repaint. No playing state is stored here: painting asks the player again through showsSpinner()
 * and glyphName(). Because showsSpinner() decides both the child's visibility and whether the
 * glyph is skipped, the two don't overlap.
 */
#include "ui/nowplaying/PlayPauseButton.h"

#include "music/MusicPlayback.h"
#include "ui/nowplaying/InvertedSpinnerView.h"
#include "ui/window/KeyboardStop.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/TactilePress.h"
#include "ui/window/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace lirn {

PlayPauseButton::PlayPauseButton(MusicPlayback *playback, Theme *theme, Sizes sizes, QWidget *parent)
    : QAbstractButton(parent), m_music(playback), m_theme(theme), m_sizes(sizes),
      m_spinner(new InvertedSpinnerView(theme, sizes.spinner, sizes.spinnerLine, this)),
      m_press(new TactilePress(this, theme)), m_keyboard(new KeyboardStop(this, theme)) {
    // Room around the circle for its shadow (radius 5, two down).
    const int side = int(std::ceil(sizes.diameter)) + 12;
    // A 32-wide circle gives a side of 44 and a 48-wide one 60, so 6 pixels stay free on each
    // side.
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    m_spinner->move((side - m_spinner->width()) / 2, (side - m_spinner->height()) / 2);
    if (m_music) {
        connect(m_music, &MusicPlayback::isPlayingChanged, this, &PlayPauseButton::refresh);
        connect(m_music, &MusicPlayback::isBufferingChanged, this, &PlayPauseButton::refresh);
    }
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

bool PlayPauseButton::showsSpinner() const {
    // Playing wins over buffering: a track that buffers while it plays keeps its pause glyph.
    // Without a player the answer is false.
    return m_music && m_music->isBuffering() && !m_music->isPlaying();
}

QString PlayPauseButton::glyphName() const {
    return m_music && m_music->isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void PlayPauseButton::setTakesKeyboard(bool takes) {
    m_keyboard->setTakesKeyboard(takes);
}

void PlayPauseButton::refresh() {
    m_spinner->setVisible(showsSpinner());
    update();
}

void PlayPauseButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme && m_theme->isDark();
    // Applied before anything is drawn, so what it changes on the painter holds for circle, ring
    // and glyph alike.
    m_press->apply(painter);
    const QPointF centre = QRectF(rect()).center();

    const QColor accent = paletteColor(PaletteColor::accent, dark);
    const double d = m_sizes.diameter;
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
    QColor shadow = accent;
    shadow.setAlphaF(0.22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Moved 2 down and grown by 2, the shadow is level with the circle's top and reaches 4 below
    // it, within the 6-pixel margin.
    painter.drawEllipse(circle.translated(0, 2).adjusted(-2, -2, 2, 2));
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, accent.lighter(112));
    gradient.setColorAt(1, accent.darker(108));
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 61), 1));
    // Half a pixel inwards keeps the 1-wide stroke inside the circle's edge.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    // Round like the button, clear of its shadow.
    const QRectF ring = circle.adjusted(-3.5, -3.5, 3.5, 3.5);
    m_keyboard->paintRing(painter, ring, ring.width() / 2);
    if (showsSpinner())
        return;
    const QString glyph = glyphName();
    const double g = m_sizes.glyph;
    const double shift = glyph == u"play.fill" ? m_sizes.playShift : 0;
    SymbolImages::paint(painter, QRectF(centre.x() - g / 2 + shift, centre.y() - g / 2, g, g), glyph,
                        paletteColor(PaletteColor::dockBackground, dark));
}

} // namespace lirn
