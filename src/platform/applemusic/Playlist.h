#pragma once

#include "platform/applemusic/MusicResource.h"

#include <QDateTime>

namespace lirn::applemusic {

/// A playlist ("playlists" or "library-playlists").
class Playlist : public MusicResource {
public:
    Playlist() = default;
    explicit Playlist(MusicResource resource) : MusicResource(std::move(resource)) {}

    std::optional<QString> curatorName() const;
    /// "description" "standard" (or "short" when there is no standard text).
    std::optional<QString> descriptionText() const;
    std::optional<QString> playlistType() const;
    std::optional<QDateTime> lastModifiedDate() const;

    /// Relationship "tracks".
    std::optional<ResourceCollection> tracks() const { return relationship(u"tracks"); }
};

} // namespace lirn::applemusic
