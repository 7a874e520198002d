#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

/// A titled, coloured rectangle of a board; x and y are its centre.
struct CanvasZone {
    QUuid id;
    QString title;
    QString subtitle;
    QString colorHex;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QDateTime createdAt;
    std::optional<QUuid> boardID;

    CanvasZone() = default;
    /// A new zone with a fresh id, created now.
    CanvasZone(const QString &title, const QString &subtitle, const QString &colorHex, double x, double y,
               double width, double height, std::optional<QUuid> boardID = std::nullopt);

    /// The zone's rectangle in board coordinates.
    QRectF frame() const { return QRectF(x - 0.5 * width, y - 0.5 * height, width, height); }
};

} // namespace lirn
