#pragma once

#include "platform/applemusic/MusicResource.h"

namespace lirn::applemusic {

/// An artist ("artists" or "library-artists"). Catalog artists carry their portrait in
/// "artwork" only when the catalog has one.
class Artist : public MusicResource {
public:
    Artist() = default;
    explicit Artist(MusicResource resource) : MusicResource(std::move(resource)) {}

    /// Relationship "albums" (include=albums); further albums follow its "next" link.
    std::optional<ResourceCollection> albums() const { return relationship(u"albums"); }
    /// The "top-songs" view (views=top-songs).
    std::optional<ResourceCollection> topSongs() const { return view(u"top-songs"); }
};

} // namespace lirn::applemusic
