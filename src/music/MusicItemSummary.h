#pragma once

#include "store/CanvasNodeKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

struct CanvasNode;

/// One song, album, playlist, artist or note as the whole application passes it around.
/// A plain value; its JSON form uses the field names as keys, in declaration order.
struct MusicItemSummary {
    /// Catalog or library identifier; the identity of the value.
    QString id;
    CanvasNodeKind kind = CanvasNodeKind::song;
    QString title;
    /// Second line: the artist of a song or album, the curator of a playlist.
    QString subtitle;
    std::optional<QString> albumTitle;
    std::optional<QString> artworkURLString;
    /// "#RRGGBB".
    QString accentHex;
    std::optional<qint64> releaseYear;
    std::optional<double> durationSeconds;
    QStringList genreNames;
    bool isLibraryItem = false;
    bool isFavorite = false;
    std::optional<qint64> libraryPlays;
    std::optional<QDateTime> lastPlayed;

    /// Field-by-field equality; a NaN duration is unequal to everything, dates compare as instants.
    bool operator==(const MusicItemSummary &other) const;
    bool operator!=(const MusicItemSummary &other) const { return !(*this == other); }

    /// An unsaved card for this item (default size of its kind, created now, on no board).
    CanvasNode makeCanvasNode(const QString &notes, bool isAIGenerated, double x, double y,
                              double zIndex) const;
    /// A copy with the library flags raised (never lowered) and the play count and last play cleared.
    MusicItemSummary withLibraryFlags(bool inLibrary, bool favourite) const;

    /// The JSON object (absent optionals left out).
    QJsonObject toJsonObject() const;
    /// Compact JSON text with the keys in declaration order; also the drag-and-drop payload.
    QByteArray toJson() const;
    /// Strict decoding: a missing or mistyped required key or an unknown kind fails; optional
    /// keys that are missing or null read as absent; unknown keys are ignored.
    static std::optional<MusicItemSummary> fromJson(const QJsonObject &object);
    static std::optional<MusicItemSummary> fromJson(const QByteArray &json);
};

/// Feeds all fourteen fields in order (presence markers for optionals, the genre count first,
/// the kind as its raw value, -0 and 0 alike), so equal values hash alike.
size_t qHash(const MusicItemSummary &item, size_t seed = 0);

/// A JSON array of summaries, each with its keys in declaration order.
QByteArray encodeMusicItemSummaries(const QList<MusicItemSummary> &items);
/// Fails as a whole when any element fails.
std::optional<QList<MusicItemSummary>> decodeMusicItemSummaries(const QJsonArray &array);
std::optional<QList<MusicItemSummary>> decodeMusicItemSummaries(const QByteArray &json);

} // namespace lirn
