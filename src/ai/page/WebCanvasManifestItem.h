#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// One card of the board with its frame, as the page's manifest lists it.
struct WebCanvasManifestItem {
    QString shapeID;
    QString musicKitID;
    QString kind;
    QString title;
    QString subtitle;
    std::optional<QString> artworkURL;
    std::optional<qint64> releaseYear;
    std::optional<QString> notes;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    QString id() const { return shapeID; }

    static std::optional<WebCanvasManifestItem> fromJson(const QJsonObject &object);
    /// One bad item fails the whole manifest.
    static std::optional<QList<WebCanvasManifestItem>> listFromJson(const QJsonArray &array);
    QJsonObject toJson() const;
};

} // namespace lirn
