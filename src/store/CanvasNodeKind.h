#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The kind of a card; its raw value is what is stored and sent.
enum class CanvasNodeKind { song, album, playlist, artist, note };

/// "song", "album", "playlist", "artist" or "note".
QString rawValue(CanvasNodeKind kind);
/// The kind whose raw value is exactly this text (case-sensitive, untrimmed), or none.
std::optional<CanvasNodeKind> canvasNodeKindFromRaw(const QString &raw);
/// The word shown for a kind: "Track", "Album", "Playlist", "Artist" or "Note".
QString displayLabel(CanvasNodeKind kind);
/// Every kind, in declaration order.
QList<CanvasNodeKind> allCanvasNodeKinds();

/// JSON form: the raw value as a string.
QJsonValue toJson(CanvasNodeKind kind);
/// Fails (none) for anything but one of the five raw values as a JSON string.
std::optional<CanvasNodeKind> canvasNodeKindFromJson(const QJsonValue &value);

size_t qHash(CanvasNodeKind kind, size_t seed = 0);

} // namespace lirn
