/*
 * Paints the welcome collage from back to front: the backdrop, the threads to the edges, the lines
 * between linked sleeves, then the sleeves themselves. Positions come from the sleeve and thread
 * tables as fractions of the widget's size, while the progress of the reveal comes from m_opacity,
 * m_thread, m_line, m_sleeve and m_record, which are only read here. The backdrop is the one
 * costly layer and is kept in m_backdrop between frames.
 */
#include "ui/onboarding/WelcomeCovers.h"

#include "ui/onboarding/OnboardingPalette.h"
#include "ui/onboarding/WelcomeCoverArt.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

// How the collage is drawn: the backdrop, the threads and lines, the sleeves and the record.

namespace lirn {

void WelcomeCovers::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(painter);
    // The backdrop is already down, so a fully faded collage still leaves a painted window.
    if (m_opacity <= 0)
        return;
    const qreal w = width(), h = height();
    const qreal scale = scaleLength();
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    // Fractions outside 0 to 1 land beyond the widget: x = -0.1 at a width of 1000 is -100, and
    // the part past the edge is clipped.
    const auto at = [&](qreal x, qreal y) { return QPointF(x * w, y * h); };
    const auto partial = [&](QPointF from, QPointF to, qreal fraction) {
        return from + (to - from) * fraction;
    };
    painter.setOpacity(m_opacity);
    QColor line = colors.textSecondary;
    for (int k = 0; k < threadCount; ++k) {
        const Thread &thread = threads()[size_t(k)];
        if (m_thread[size_t(k)] <= 0)
            continue;
        const Sleeve &from = sleeves()[size_t(thread.sleeve)];
        line.setAlphaF(0.33f);
        painter.setPen(QPen(line, 1));
        painter.drawLine(at(from.x, from.y),
                         partial(at(from.x, from.y), at(thread.endX, thread.endY), m_thread[size_t(k)]));
    }
    // Starts at 1 because the centre record names itself as its parent and has no line to draw.
    for (int i = 1; i < sleeveCount; ++i) {
        if (m_line[size_t(i)] <= 0)
            continue;
        const Sleeve &sleeve = sleeves()[size_t(i)];
        const Sleeve &parent = sleeves()[size_t(sleeve.parent)];
        // Links that start at the centre record are drawn stronger than those further out.
        line.setAlphaF(sleeve.parent == 0 ? 0.48f : 0.34f);
        painter.setPen(QPen(line, 1.2));
        painter.drawLine(at(parent.x, parent.y),
                         partial(at(parent.x, parent.y), at(sleeve.x, sleeve.y), m_line[size_t(i)]));
    }
    // Lines run from centre to centre, so the sleeves have to come after them to cover their ends.
    // Later sleeves lie over earlier ones.
    for (int i = 0; i < sleeveCount; ++i)
        if (m_sleeve[size_t(i)] > 0)
            paintSleeve(painter, i, scale);
}

void WelcomeCovers::paintBackdrop(QPainter &painter) {
    const qreal w = width(), h = height();
    // The lights follow the shorter measure: 1200 by 800 gives min(800, 864) = 800, and 1000 by
    // 800 gives 720.
    const qreal scale = std::min(h, 0.72 * w);
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    // Needed even with a cached image, because the image is transparent at the top and this fill
    // shows through there.
    painter.fillRect(rect(), colors.appBackground);
    // The backdrop changes only with the size and the appearance; every frame of the reveal
    // reuses it.
    const QSize pixels = size() * devicePixelRatioF();
    // The size is compared in device pixels, so a change of pixel ratio rebuilds the image as a
    // resize does.
    if (m_backdrop.size() == pixels && m_backdropColor == colors.appBackground) {
        painter.drawImage(QPointF(0, 0), m_backdrop);
        return;
    }

    // The lit layers are drawn into one image, then faded in from the top.
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter below works in the same logical units as the widget.
    layer.setDevicePixelRatio(devicePixelRatioF());
    // Filled with the window's colour first, so that the grain blends with a colour, not with
    // nothing, and the top fades into the same colour.
    layer.fill(colors.appBackground);
    {
        // The enclosing block ends this painter before the image is stored and drawn.
        QPainter lit(&layer);
        lit.setRenderHint(QPainter::Antialiasing);
        const auto glow = [&](QPointF centre, qreal radius, QColor colour) {
            // Past its radius a gradient keeps its last colour, here fully transparent, so filling
            // the whole rectangle adds nothing outside the glow.
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, colour);
            colour.setAlphaF(0);
            gradient.setColorAt(1, colour);
            lit.fillRect(rect(), gradient);
        };
        glow(QPointF(0.92 * w, 0.72 * h), 0.86 * scale, QColor::fromRgbF(0.15f, 0.38f, 0.46f, 0.44f));
        glow(QPointF(0.14 * w, 0.32 * h), 0.74 * scale, QColor::fromRgbF(0.95f, 0.23f, 0.055f, 0.43f));
        // Runs from the bottom left corner to the top right. The stops make three bands, peaking
        // at 0.2, 0.29 and 0.435, and leave everything before 0.08 and after 0.49 clear. They must
        // stay in rising order.
        QLinearGradient bands(QPointF(0, h), QPointF(w, 0));
        const auto orange = [](float alpha) { return QColor::fromRgbF(1.0f, 0.56f, 0.24f, alpha); };
        const std::pair<qreal, float> stops[] = {{0.08, 0},     {0.2, 0.13f}, {0.24, 0},      {0.29, 0.36f},
                                                 {0.38, 0.11f}, {0.41, 0},    {0.435, 0.12f}, {0.49, 0}};
        for (const auto &[location, alpha] : stops)
            bands.setColorAt(location, orange(alpha));
        lit.fillRect(rect(), bands);
        // Clear out to 0.28 of the scale, then darkening to black at 102/255 = 0.4. At a scale of
        // 800 that is from 224 to 800 pixels from the middle.
        QRadialGradient vignette(QPointF(w / 2, h / 2), scale);
        vignette.setColorAt(0.28, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 102));
        lit.fillRect(rect(), vignette);
        // The grain: one small image, tiled at 1.5 without smoothing, soft-light blended.
        lit.setRenderHint(QPainter::SmoothPixmapTransform, false);
        lit.setCompositionMode(QPainter::CompositionMode_SoftLight);
        lit.setOpacity(0.095);
        lit.save();
        lit.scale(1.5, 1.5);
        // The area is divided by 1.5 because the painter is scaled by it; the extra unit covers
        // the far edges. A width of 900 becomes 601 units, or 901.5 pixels.
        lit.drawTiledPixmap(QRectF(0, 0, w / 1.5 + 1, h / 1.5 + 1), QPixmap::fromImage(noiseTexture()));
        lit.restore();
        lit.setOpacity(1);
        // Keeps what is already drawn, multiplied by the mask's alpha: nothing at the top edge,
        // everything from 0.22 of the height down, which is 176 pixels at 800. The opacity must be
        // back at 1 first, or the whole image would be thinned to the strength of the grain.
        lit.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient mask(QPointF(0, 0), QPointF(0, h));
        mask.setColorAt(0, QColor(0, 0, 0, 0));
        mask.setColorAt(0.22, QColor(0, 0, 0, 255));
        lit.fillRect(rect(), mask);
    }
    m_backdrop = layer;
    m_backdropColor = colors.appBackground;
    painter.drawImage(QPointF(0, 0), layer);
}

void WelcomeCovers::paintSleeve(QPainter &painter, int index, qreal scale) {
    const Sleeve &sleeve = sleeves()[size_t(index)];
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    const qreal side = coverSide(sleeve, scale);
    const QRectF face = faceRect(index, scale);
    // The origin is the sleeve's centre. A song's picture sits 6 pixels inside the left end of its
    // card; any other picture is centred.
    const QRectF cover = sleeve.song ? QRectF(face.left() + 6, -side / 2, side, side)
                                     : QRectF(-side / 2, -side / 2, side, side);
    painter.save();
    // setOpacity replaces the painter's value, so the collage's own fade has to be multiplied in:
    // 0.5 and 0.5 give 0.25.
    painter.setOpacity(m_opacity * m_sleeve[size_t(index)]);
    painter.setTransform(sleeveTransform(index), true);
    const auto outline = [&](const QRectF &r) {
        QPainterPath path;
        if (sleeve.isArtist)
            path.addEllipse(r);
        else if (sleeve.song)
            path.addRoundedRect(r, 8, 8);
        else
            path.addRoundedRect(r, 5, 5);
        return path;
    };
    const QRectF shadowed = sleeve.song ? face : cover;

    // The two shadows, as soft dark plates under the sleeve.
    for (const auto &[offset, alpha, spread] :
         {std::tuple{QPointF(7, 14), 0.25, 12.0}, std::tuple{QPointF(0, 4), 0.34, 8.0}}) {
        // Three plates overlap, so the shadow is darkest in the middle and thins outwards. A
        // spread of 12 grows the shape by 12, 8 and 4 pixels in all, half on each side, each plate
        // at alpha int(255 * 0.25 / 4) = 15.
        for (int ring = 3; ring >= 1; --ring) {
            const qreal grow = spread * ring / 3.0;
            painter.fillPath(
                outline(shadowed.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2)),
                QColor(0, 0, 0, int(255 * alpha / 4)));
        }
    }
    // Drawn before the cover so that it seems to slide out from behind it. At m_record 0 the disc
    // reaches 0.485 of the side from the centre and is hidden by the cover, which reaches 0.5; at
    // 1 its right edge is at 0.69, so 0.19 of the side shows.
    if (index == 0)
        paintRecord(painter,
                    QRectF(-0.485 * side + 0.205 * side * m_record, -0.485 * side, 0.97 * side, 0.97 * side));
    if (sleeve.song)
        paintSongFace(painter, sleeve, face, cover);

    // The cover picture, clipped to the sleeve (a circle for the artist), inner outline on top.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to a multiple of 16 so that small changes of size keep asking for the same
    // picture size: a side of 100 at ratio 1.5 is 150 pixels and asks for 160.
    const int pixels = 16 * int(std::ceil(side * ratio / 16));
    QPainterPath coverShape;
    if (sleeve.isArtist)
        coverShape.addEllipse(cover);
    else
        coverShape.addRoundedRect(cover, 5, 5);
    // The clip must be gone before the outline is drawn, or the outer half of its stroke would be
    // cut off.
    painter.save();
    painter.setClipPath(coverShape, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(cover, WelcomeCoverArt::image(sleeve.asset, pixels));
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 33), 0.8));
    painter.drawPath(coverShape);
    if (sleeve.isArtist) {
        painter.setPen(QPen(colors.hairline, 1));
        painter.drawEllipse(cover.adjusted(0.5, 0.5, -0.5, -0.5));
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(colors.textPrimary);
        // Reaches 60 pixels past the cover on both sides for a long name, and its lower edge is
        // always 23 pixels below the cover whatever the font's height.
        const QRectF label(cover.left() - 60, cover.bottom() + 23 - QFontMetricsF(font).height(),
                           cover.width() + 120, QFontMetricsF(font).height());
        painter.drawText(label, Qt::AlignCenter, sleeve.title);
    }
    painter.restore();
}

// The sleeve must have a song, which paintSleeve checks first. Coordinates are relative to the
// sleeve's centre, with the transform already set.
void WelcomeCovers::paintSongFace(QPainter &painter, const Sleeve &sleeve, QRectF face, QRectF cover) {
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    QPainterPath card;
    card.addRoundedRect(face, 8, 8);
    painter.fillPath(card, colors.panelBackground);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, with the radius reduced to match, so the whole line falls
    // inside the card.
    painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    const auto [titleFont, artistFont] = songFonts();
    const QFontMetricsF titleMetrics(titleFont), artistMetrics(artistFont);
    const qreal textHeight = titleMetrics.height() + 2 + artistMetrics.height();
    const qreal left = cover.right() + 8;
    // Centres the two lines of text on the origin: heights of 15 and 13 with the gap of 2 make 30,
    // so the block starts at -15. The ascent is added when drawing because drawText takes the
    // baseline.
    qreal top = -textHeight / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.textPrimary);
    painter.drawText(QPointF(left, top + titleMetrics.ascent()), sleeve.song->title);
    top += titleMetrics.height() + 2;
    painter.setFont(artistFont);
    painter.setPen(colors.textSecondary);
    painter.drawText(QPointF(left, top + artistMetrics.ascent()), sleeve.song->artist);
}

void WelcomeCovers::paintRecord(QPainter &painter, QRectF disc) {
    // Starts at twelve o'clock and runs anticlockwise, so the sheen at 0.905 lies about 34 degrees
    // clockwise of the top. Both ends are black, which leaves no seam.
    QConicalGradient vinyl(disc.center(), 90);
    vinyl.setColorAt(0, Qt::black);
    vinyl.setColorAt(0.09, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    vinyl.setColorAt(0.17, Qt::black);
    vinyl.setColorAt(0.81, Qt::black);
    vinyl.setColorAt(0.905, QColor::fromRgbF(0.36f, 0.29f, 0.23f));
    vinyl.setColorAt(0.93, QColor::fromRgbF(0.07f, 0.07f, 0.07f));
    vinyl.setColorAt(1, Qt::black);
    painter.setPen(Qt::NoPen);
    painter.setBrush(vinyl);
    painter.drawEllipse(disc);
    const qreal limit = 0.24 * disc.width();
    if (limit > 3) {
        painter.setPen(QPen(QColor(255, 255, 255, 26), 0.4));
        painter.setBrush(Qt::NoBrush);
        qreal inset = 3;
        // Each inset is worked out from n, not added up, so rounding errors don't gather. A disc
        // 200 wide has a limit of 48 and gets 35 grooves, at insets 3, 4.3 and so on up to 47.2.
        for (int n = 1; inset < limit; ++n) {
            painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
            inset = 3 + 1.3 * n;
        }
    }
    painter.setPen(QPen(QColor(255, 255, 255, 41), 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(0.3, 0.3, -0.3, -0.3));
}

} // namespace lirn
