/*
 * Maps resource kinds to their API words and back. resourceTypeWord() holds the one table;
 * resourceKindFromWord() searches it, and resourceKindFromType() strips the library prefix before
 * using that search.
 */
#include "platform/applemusic/ResourceKind.h"

namespace lirn::applemusic {

QString resourceTypeWord(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::song:
        return QStringLiteral("songs");
    case ResourceKind::album:
        return QStringLiteral("albums");
    case ResourceKind::artist:
        return QStringLiteral("artists");
    case ResourceKind::playlist:
        return QStringLiteral("playlists");
    case ResourceKind::musicVideo:
        return QStringLiteral("music-videos");
    case ResourceKind::station:
        return QStringLiteral("stations");
    case ResourceKind::other:
        break;
    }
    return {};
}

std::optional<ResourceKind> resourceKindFromWord(QStringView word) {
    // The kind other is left out because its word is empty and would match empty input. A new kind
    // must be listed here too, or its word reads as unknown.
    for (ResourceKind kind : {ResourceKind::song, ResourceKind::album, ResourceKind::artist,
                              ResourceKind::playlist, ResourceKind::musicVideo, ResourceKind::station}) {
        if (word == resourceTypeWord(kind))
            return kind;
    }
    return std::nullopt;
}

bool isLibraryType(QStringView type) {
    return type.startsWith(u"library-");
}

ResourceKind resourceKindFromType(QStringView type) {
    QStringView word = type;
    // Drops the 8 characters of "library-", so "library-songs" becomes "songs".
    if (isLibraryType(word))
        word = word.mid(8);
    return resourceKindFromWord(word).value_or(ResourceKind::other);
}

} // namespace lirn::applemusic
