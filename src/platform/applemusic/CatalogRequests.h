#pragma once

#include "platform/applemusic/ResourceCollection.h"
#include "platform/applemusic/ResourceKind.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lirn::applemusic {

/// A catalog search: GET /v1/catalog/{storefront}/search?term=…&types=…&limit=…&offset=….
struct CatalogSearchRequest {
    QString term;
    /// Searchable kinds: song, album, artist, playlist, musicVideo, station.
    QList<ResourceKind> types;
    /// Results per type; the API allows 1…25 (clamped).
    int limit = 25;
    int offset = 0;
};

/// The extra parts of a resource request: include=…, extend=…, views=….
struct ResourceRequestOptions {
    /// Relationships to include in full ("albums", "artists", "tracks", "catalog").
    QStringList include;
    /// Extra attributes ("artistURL", "editorialArtwork" …).
    QStringList extend;
    /// Views to include ("top-songs" …).
    QStringList views;
};

/// How a library listing is ordered: sort=name, sort=-dateAdded ….
struct LibrarySort {
    enum class Key { name, dateAdded };
    Key key = Key::name;
    bool descending = false;
};

/// A library listing: GET /v1/me/library/{songs|albums|artists|playlists}.
struct LibraryRequest {
    ResourceKind kind = ResourceKind::song;
    /// Only these library ids (sent as ids=…); empty for the whole collection.
    QStringList ids;
    std::optional<LibrarySort> sort;
    /// Items per page; the API allows 1…100 (clamped).
    int limit = 25;
    int offset = 0;
    /// include=catalog adds the catalog counterpart of every item.
    QStringList include;
};

/// The results of a catalog search, one page per searched kind (absent kinds are empty).
struct SearchResults {
    ResourceCollection songs;
    ResourceCollection albums;
    ResourceCollection artists;
    ResourceCollection playlists;
    ResourceCollection musicVideos;
    ResourceCollection stations;

    /// The page of one kind.
    const ResourceCollection &of(ResourceKind kind) const;
};

/// The raw answer of a data request.
struct DataResponse {
    int status = 0;
    QByteArray body;
    /// The reply's Content-Type (may be empty).
    QByteArray contentType;
    /// The address that answered.
    QUrl url;
};

/// A downloaded media file (a preview clip, an artwork image), held in memory.
struct MediaDownload {
    QByteArray data;
    /// The reply's MIME type without parameters; empty when the reply named none.
    QString mimeType;
};

} // namespace lirn::applemusic
