#pragma once

#include "platform/applemusic/MusicResource.h"

#include <QList>

namespace lirn::applemusic {

/// A song ("songs" or "library-songs"); also used for a music video's shared attributes.
class Song : public MusicResource {
public:
    Song() = default;
    explicit Song(MusicResource resource) : MusicResource(std::move(resource)) {}

    std::optional<QString> artistName() const;
    std::optional<QString> albumName() const;
    std::optional<QString> composerName() const;
    std::optional<int> trackNumber() const;
    std::optional<int> discNumber() const;
    std::optional<qint64> durationInMillis() const;
    /// The duration in seconds (milliseconds / 1000).
    std::optional<double> durationSeconds() const;
    std::optional<QString> isrc() const;
    /// "previews" in order (elements without a parsable "url" are kept with an empty url).
    QList<PreviewAsset> previews() const;
    /// The link of the short preview clip: the "url" of the first preview. Only the first
    /// preview is looked at; absent when it has no valid link. No scheme check here.
    std::optional<QUrl> previewURL() const;

    /// Relationship "albums" (catalog songs, with include=albums).
    std::optional<ResourceCollection> albums() const { return relationship(u"albums"); }
    /// Relationship "artists".
    std::optional<ResourceCollection> artists() const { return relationship(u"artists"); }
};

} // namespace lirn::applemusic
