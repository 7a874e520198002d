#include "ui/onboarding/WelcomeCovers.h"

#include "ui/onboarding/OnboardingPalette.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QRadialGradient>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <cmath>

namespace lirn {

const std::array<WelcomeCovers::Sleeve, WelcomeCovers::sleeveCount> &WelcomeCovers::sleeves() {
    static const std::array<Sleeve, sleeveCount> table{{
        {0.283, 0.336, 0.233, 0},
        {0.505, 0.149, 0.165, 0},
        {0.082, 0.245, 0.159, 0},
        {0.731, 0.365, 0.177, 0, true},
        {0.211, 0.644, 0.17, 0},
        {0.057, 0.426, 0.122, 2},
        {0.694, 0.119, 0.127, 1},
        {0.802, 0.712, 0.055, 3, false, true},
        {0.302, 0.865, 0.136, 4},
        {-0.004, 0.702, 0.115, 5},
        {0.831, 0.156, 0.114, 6},
        {0.657, 0.956, 0.121, 7},
        {0.465, 0.937, 0.106, 8},
        {0.338, 0.095, 0.103, 1},
        {0.092, 0.868, 0.127, 4},
        {0.942, 0.47, 0.141, 3},
        {0.189, 0.112, 0.113, 2},
        {0.194, 1.012, 0.125, 8},
    }};
    return table;
}

const std::array<WelcomeCovers::Thread, WelcomeCovers::threadCount> &WelcomeCovers::threads() {
    static const std::array<Thread, threadCount> table{{
        {2, -0.1, 0.12},
        {10, 1.1, 0.24},
        {7, 1.08, 0.63},
        {7, 0.926, 1.14},
        {11, 0.61, 1.1},
        {12, 0.54, 1.11},
        {14, -0.09, 0.97},
        {15, 1.1, 0.34},
        {4, -0.1, 0.54},
    }};
    return table;
}

QList<int> WelcomeCovers::revealPausesMs() {
    QList<int> pauses{0};
    QList<int> depths{0};
    int deepest = 0;
    for (int i = 1; i < sleeveCount; ++i) {
        const int depth = depths.at(sleeves()[size_t(i)].parent) + 1;
        const bool newLevel = depth > deepest;
        deepest = std::max(deepest, depth);
        depths.append(depth);
        pauses.append(newLevel ? (depth == 1 ? 490 : 920) : (depth == 1 ? 195 : 260));
    }
    return pauses;
}

const QImage &WelcomeCovers::noiseTexture() {
    static const QImage texture = [] {
        QImage image(256, 256, QImage::Format_Grayscale8);
        quint32 state = 73;
        for (int y = 0; y < 256; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < 256; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = uchar(state >> 24);
            }
        }
        return image;
    }();
    return texture;
}

WelcomeCovers::WelcomeCovers(QWidget *parent) : QWidget(parent) {
    // Without stories there is nothing to hover for: clicks go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_sequence.setSingleShot(true);
    connect(&m_sequence, &QTimer::timeout, this, [this] {
        reveal(m_pending);
        scheduleNext();
    });
    restartSequence();
}

void WelcomeCovers::setNeedsSpace(bool needsSpace) {
    if (needsSpace == m_needsSpace)
        return;
    m_needsSpace = needsSpace;
    animate(m_opacity, needsSpace ? 0 : 1, 350, 0, QEasingCurve::InOutQuad);
    restartSequence();
}

void WelcomeCovers::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    restartSequence();
}

void WelcomeCovers::restartSequence() {
    m_sequence.stop();
    if (m_needsSpace)
        return;
    if (m_reduceMotion) {
        for (int i = m_revealed + 1; i < sleeveCount; ++i)
            reveal(i);
        return;
    }
    if (m_revealed < 0) {
        // The backdrop shows alone for a moment before the first sleeve.
        m_pending = 0;
        m_sequence.start(100);
        return;
    }
    scheduleNext();
}

void WelcomeCovers::scheduleNext() {
    const int next = m_revealed + 1;
    if (m_needsSpace || next >= sleeveCount)
        return;
    m_pending = next;
    m_sequence.start(revealPausesMs().at(next));
}

void WelcomeCovers::reveal(int index) {
    m_revealed = std::max(m_revealed, index);
    animate(m_sleeve[size_t(index)], 1, index == 0 ? 620 : 450, index == 0 ? 0 : 230, QEasingCurve::OutQuad);
    if (index > 0)
        animate(m_line[size_t(index)], 1, 440, 0, QEasingCurve::InOutQuad);
    else
        animate(m_record, 1, 940, 310, QEasingCurve::InOutQuad);
    for (int k = 0; k < threadCount; ++k)
        if (threads()[size_t(k)].sleeve == index)
            animate(m_thread[size_t(k)], 1, 850, 800, QEasingCurve::InOutQuad);
    update();
}

void WelcomeCovers::animate(qreal &value, qreal target, int durationMs, int delayMs,
                            QEasingCurve::Type curve) {
    if (QPointer<QSequentialAnimationGroup> running = m_running.take(&value))
        delete running.data();
    if (m_reduceMotion || !isVisible()) {
        value = target;
        update();
        return;
    }
    auto *group = new QSequentialAnimationGroup(this);
    if (delayMs > 0)
        group->addPause(delayMs);
    auto *change = new QVariantAnimation(group);
    change->setStartValue(value);
    change->setEndValue(target);
    change->setDuration(durationMs);
    change->setEasingCurve(curve);
    qreal *slot = &value;
    connect(change, &QVariantAnimation::valueChanged, this, [this, slot](const QVariant &v) {
        *slot = v.toReal();
        update();
    });
    group->addAnimation(change);
    m_running.insert(&value, group);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void WelcomeCovers::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(painter);
    if (m_opacity <= 0)
        return;
    const qreal w = width(), h = height();
    const qreal scale = std::min(h, 0.72 * w);
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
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
    for (int i = 1; i < sleeveCount; ++i) {
        if (m_line[size_t(i)] <= 0)
            continue;
        const Sleeve &sleeve = sleeves()[size_t(i)];
        const Sleeve &parent = sleeves()[size_t(sleeve.parent)];
        line.setAlphaF(sleeve.parent == 0 ? 0.48f : 0.34f);
        painter.setPen(QPen(line, 1.2));
        painter.drawLine(at(parent.x, parent.y),
                         partial(at(parent.x, parent.y), at(sleeve.x, sleeve.y), m_line[size_t(i)]));
    }
    for (int i = 0; i < sleeveCount; ++i)
        if (m_sleeve[size_t(i)] > 0)
            paintSleeve(painter, i, scale);
}

void WelcomeCovers::paintBackdrop(QPainter &painter) {
    const qreal w = width(), h = height();
    const qreal scale = std::min(h, 0.72 * w);
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    painter.fillRect(rect(), colors.appBackground);

    // The lit layers are drawn into one image, then faded in from the top.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    // Filled with the window's colour first, so that the grain blends with a colour, not with
    // nothing, and the top fades into the same colour.
    layer.fill(colors.appBackground);
    {
        QPainter lit(&layer);
        lit.setRenderHint(QPainter::Antialiasing);
        const auto glow = [&](QPointF centre, qreal radius, QColor colour) {
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, colour);
            colour.setAlphaF(0);
            gradient.setColorAt(1, colour);
            lit.fillRect(rect(), gradient);
        };
        glow(QPointF(0.92 * w, 0.72 * h), 0.86 * scale, QColor::fromRgbF(0.15f, 0.38f, 0.46f, 0.44f));
        glow(QPointF(0.14 * w, 0.32 * h), 0.74 * scale, QColor::fromRgbF(0.95f, 0.23f, 0.055f, 0.43f));
        QLinearGradient bands(QPointF(0, h), QPointF(w, 0));
        const auto orange = [](float alpha) { return QColor::fromRgbF(1.0f, 0.56f, 0.24f, alpha); };
        const std::pair<qreal, float> stops[] = {{0.08, 0},     {0.2, 0.13f}, {0.24, 0},      {0.29, 0.36f},
                                                 {0.38, 0.11f}, {0.41, 0},    {0.435, 0.12f}, {0.49, 0}};
        for (const auto &[location, alpha] : stops)
            bands.setColorAt(location, orange(alpha));
        lit.fillRect(rect(), bands);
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
        lit.drawTiledPixmap(QRectF(0, 0, w / 1.5 + 1, h / 1.5 + 1), QPixmap::fromImage(noiseTexture()));
        lit.restore();
        lit.setOpacity(1);
        lit.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient mask(QPointF(0, 0), QPointF(0, h));
        mask.setColorAt(0, QColor(0, 0, 0, 0));
        mask.setColorAt(0.22, QColor(0, 0, 0, 255));
        lit.fillRect(rect(), mask);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

void WelcomeCovers::paintSleeve(QPainter &painter, int index, qreal scale) {
    const Sleeve &sleeve = sleeves()[size_t(index)];
    const qreal visible = m_sleeve[size_t(index)];
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    qreal side = scale * sleeve.side;
    if (sleeve.isSong)
        side = std::min<qreal>(side, 38);
    const qreal rotation = sleeve.isArtist || sleeve.isSong ? 0 : index == 0 ? -7 : 5 * std::sin(2.4 * index);
    painter.save();
    painter.setOpacity(m_opacity * visible);
    painter.translate(sleeve.x * width(), sleeve.y * height());
    const qreal grow = 0.91 + 0.09 * visible;
    painter.scale(grow, grow);
    painter.rotate(rotation);
    const QRectF cover(-side / 2, -side / 2, side, side);
    const auto shapeOf = [&](const QRectF &r, qreal radius) {
        QPainterPath path;
        if (sleeve.isArtist)
            path.addEllipse(r);
        else
            path.addRoundedRect(r, radius, radius);
        return path;
    };

    // The two shadows, as soft dark plates under the sleeve.
    for (const auto &[offset, alpha, spread] :
         {std::tuple{QPointF(7, 14), 0.25, 12.0}, std::tuple{QPointF(0, 4), 0.34, 8.0}}) {
        for (int ring = 3; ring >= 1; --ring) {
            const qreal grow = spread * ring / 3.0;
            painter.fillPath(
                shapeOf(cover.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                        5 + grow / 2),
                QColor(0, 0, 0, int(255 * alpha / 4)));
        }
    }
    if (index == 0)
        paintRecord(painter,
                    QRectF(-0.485 * side + 0.205 * side * m_record, -0.485 * side, 0.97 * side, 0.97 * side));

    // A plain sleeve: a quiet tone of the palette, different for each, with its inner outline.
    QLinearGradient face(cover.topLeft(), cover.bottomRight());
    const QColor tone = QColor::fromHsvF(std::fmod(0.07 + 0.13 * index, 1.0), 0.35, 0.42);
    face.setColorAt(0, tone.lighter(125));
    face.setColorAt(1, tone.darker(140));
    const QPainterPath shape = shapeOf(cover, 5);
    painter.setPen(Qt::NoPen);
    painter.fillPath(shape, face);
    painter.setPen(
        QPen(sleeve.isArtist ? colors.hairline : QColor(255, 255, 255, 33), sleeve.isArtist ? 1 : 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void WelcomeCovers::paintRecord(QPainter &painter, QRectF disc) {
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
