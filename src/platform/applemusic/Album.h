/*
 * Puts typed album accessors over a generic MusicResource; Album adds no data members, so all its
 * state lives in the base.
 */
#pragma once

#include "platform/applemusic/MusicResource.h"

namespace lirn::applemusic {

/// An album ("albums" or "library-albums").
class Album : public MusicResource {
public:
    Album() = default;
    // Takes over the resource as it is, without checking that its type is an album; explicit keeps
    // that conversion visible at the call.
    explicit Album(MusicResource resource) : MusicResource(std::move(resource)) {}

    std::optional<QString> artistName() const;
    std::optional<int> trackCount() const;
    std::optional<QString> recordLabel() const;
    std::optional<QString> copyright() const;
    std::optional<QString> upc() const;
    std::optional<bool> isSingle() const;
    std::optional<bool> isCompilation() const;
    std::optional<bool> isComplete() const;

    /// Relationship "tracks": songs (and music videos) in album order.
    std::optional<ResourceCollection> tracks() const { return relationship(u"tracks"); }
    std::optional<ResourceCollection> artists() const { return relationship(u"artists"); }
};

} // namespace lirn::applemusic
