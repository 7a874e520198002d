#pragma once

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

class JsonReader;

/// A card of the board as the page's messages describe it.
struct WebCanvasCard {
    QString shapeID;
    QString musicKitID;
    QString kind;
    QString title;
    QString subtitle;
    std::optional<QString> albumTitle;
    std::optional<QString> artworkURL;
    std::optional<qint64> releaseYear;
    std::optional<double> durationSeconds;
    std::optional<QString> notes;

    /// The card's identity: its shape id.
    QString id() const { return shapeID; }

    /// Strict decoding: a missing or mistyped required field, or a mistyped optional one, fails.
    static std::optional<WebCanvasCard> fromJson(const QJsonObject &object);
    /// Every element must decode; one bad card fails the list.
    static std::optional<QList<WebCanvasCard>> listFromJson(const QJsonArray &array);
    /// The list under a required key of a payload; none (and the reader failed) when the key is
    /// missing or mistyped, or one card does not decode.
    static std::optional<QList<WebCanvasCard>> requireList(JsonReader &reader, QStringView key);
    /// The same keys; absent optionals are left out.
    QJsonObject toJson() const;

    bool operator==(const WebCanvasCard &other) const = default;
};

size_t qHash(const WebCanvasCard &card, size_t seed = 0);

} // namespace lirn
