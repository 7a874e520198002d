#include "ui/onboarding/FallingSleeve.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lirn {

namespace {

/// One pass of a box blur of the given half width along rows (or columns) of an alpha image.
void boxPass(QImage &image, int half, bool rows) {
    const int lines = rows ? image.height() : image.width();
    const int length = rows ? image.width() : image.height();
    std::vector<int> source(length);
    const int window = 2 * half + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> uchar & { return rows ? image.scanLine(line)[i] : image.scanLine(i)[line]; };
        for (int i = 0; i < length; ++i)
            source[i] = at(i);
        int sum = 0;
        for (int i = -half; i <= half; ++i)
            sum += i >= 0 && i < length ? source[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int leaving = i - half;
            const int entering = i + half + 1;
            sum += (entering < length ? source[entering] : 0) - (leaving >= 0 ? source[leaving] : 0);
        }
    }
}

} // namespace

QImage FallingSleeve::squareCover(const QImage &image) {
    if (image.isNull() || image.width() == image.height())
        return image;
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

QImage FallingSleeve::shadow(int side, double cornerRadius, int blurRadius) {
    // The sleeves of one heap share a side and land with one of a few blurs: kept.
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(side).arg(cornerRadius).arg(blurRadius);
    if (const auto hit = cache.constFind(key); hit != cache.constEnd())
        return *hit;
    // Three box passes each way come close to a Gaussian of deviation radius / 2; the blur
    // reaches three half widths beyond the square.
    const double sigma = std::max(0, blurRadius) / 2.0;
    const int half = int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    const int margin = 3 * half + 1;
    QImage alpha(side + 2 * margin, side + 2 * margin, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, side, side), cornerRadius, cornerRadius);
    }
    if (half > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, half, true);
            boxPass(alpha, half, false);
        }
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, alpha);
    return alpha;
}

void FallingSleeve::paint(QPainter &painter, const Frame &frame) {
    const double w = frame.side;
    const double a = frame.angle;
    const double t = frame.progress;
    const auto mix = [t](double falling, double landed) { return falling + (landed - falling) * t; };
    const QPointF at = frame.centre;
    const QPointF offset(mix(0.32 * w * std::cos(a), 0),
                         mix(-1.2 * w - frame.landingY, 0) - frame.bounce * w);

    QTransform transform = painter.transform();
    transform.translate(at.x() + offset.x(), at.y() + offset.y());
    const double tilt = mix(35, 0);
    // The tilt about the axis (1, sin a, 0), split into its parts about x and y.
    const double length = std::hypot(1.0, std::sin(a));
    transform.rotate(tilt / length, Qt::XAxis);
    transform.rotate(tilt * std::sin(a) / length, Qt::YAxis);
    transform.rotate(mix(52.7, 34) * std::sin(a));
    const double scale = mix(1.6, 1.0);
    transform.scale(scale, scale);

    const QRectF face(-w / 2, -w / 2, w, w);
    const double radius = 0.033 * w;
    painter.save();
    painter.setTransform(transform);
    // Shadow: lighter, farther and softer while falling, darker and closer once landed.
    const int blur = int(std::lround(mix(20, 6)));
    const int side = std::max(1, int(std::lround(w)));
    const QImage soft = shadow(side, radius, blur);
    const double margin = (soft.width() - side) / 2.0;
    painter.save();
    painter.setOpacity(painter.opacity() * mix(0.10, 0.34));
    painter.drawImage(
        QRectF(face.left() + 4 - margin, face.top() + mix(32, 7) - margin, w + 2 * margin, w + 2 * margin),
        soft);
    painter.restore();
    painter.setPen(Qt::NoPen);
    // The dark lower rim and the light rim in the sleeve's edge colour.
    painter.setBrush(frame.edge);
    painter.drawRoundedRect(face.translated(0, 3), radius, radius);
    painter.setBrush(QColor(0, 0, 0, 97));
    painter.drawRoundedRect(face.translated(0, 3), radius, radius);
    painter.setBrush(frame.edge);
    painter.drawRoundedRect(face.translated(0, 1.7), radius, radius);
    painter.setBrush(QColor(255, 255, 255, 31));
    painter.drawRoundedRect(face.translated(0, 1.7), radius, radius);
    QPainterPath clip;
    clip.addRoundedRect(face, radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(face, frame.cover);
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 41), 0.7));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face.adjusted(0.35, 0.35, -0.35, -0.35), radius, radius);
    painter.restore();
}

} // namespace lirn
