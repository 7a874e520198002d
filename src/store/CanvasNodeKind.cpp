/*
 * Translates card kinds to and from their stored text, their JSON form and the word shown to
 * people. rawValue is the single source of the stored spelling: reading back, JSON and hashing all
 * go through it, while displayLabel is separate, so a song is stored as "song" but shown as
 * "Track".
 */
#include "store/CanvasNodeKind.h"

#include <QHashFunctions>

namespace lirn {

QString rawValue(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::song:
        return QStringLiteral("song");
    case CanvasNodeKind::album:
        return QStringLiteral("album");
    case CanvasNodeKind::playlist:
        return QStringLiteral("playlist");
    case CanvasNodeKind::artist:
        return QStringLiteral("artist");
    case CanvasNodeKind::note:
        return QStringLiteral("note");
    }
    return QString();
}

std::optional<CanvasNodeKind> canvasNodeKindFromRaw(const QString &raw) {
    // The search covers just the kinds allCanvasNodeKinds lists, so a new kind must be added there
    // too or its stored text reads as none.
    for (CanvasNodeKind kind : allCanvasNodeKinds()) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QList<CanvasNodeKind> allCanvasNodeKinds() {
    return {CanvasNodeKind::song, CanvasNodeKind::album, CanvasNodeKind::playlist, CanvasNodeKind::artist,
            CanvasNodeKind::note};
}

QJsonValue toJson(CanvasNodeKind kind) {
    return rawValue(kind);
}

std::optional<CanvasNodeKind> canvasNodeKindFromJson(const QJsonValue &value) {
    // toString would turn a number or null into an empty string, so the type is tested first.
    if (!value.isString())
        return std::nullopt;
    return canvasNodeKindFromRaw(value.toString());
}

size_t qHash(CanvasNodeKind kind, size_t seed) {
    return ::qHash(rawValue(kind), seed);
}

QString displayLabel(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::song:
        return QStringLiteral("Track");
    case CanvasNodeKind::album:
        return QStringLiteral("Album");
    case CanvasNodeKind::playlist:
        return QStringLiteral("Playlist");
    case CanvasNodeKind::artist:
        return QStringLiteral("Artist");
    case CanvasNodeKind::note:
        return QStringLiteral("Note");
    }
    return QString();
}

} // namespace lirn
