#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn::applemusic {

/// The kinds of resource the application reads; library resources have the same kinds.
enum class ResourceKind { song, album, artist, playlist, musicVideo, station, other };

/// The catalog path segment and type word: "songs", "albums", "artists", "playlists",
/// "music-videos", "stations"; empty for other.
QString resourceTypeWord(ResourceKind kind);
/// The kind of a resource "type" value ("songs", "library-songs", "library-albums", …).
ResourceKind resourceKindFromType(QStringView type);
/// The kind for a type word ("songs" …); absent for an unknown word.
std::optional<ResourceKind> resourceKindFromWord(QStringView word);
/// True for the "library-…" types.
bool isLibraryType(QStringView type);

} // namespace lirn::applemusic
