#pragma once

#include "browse/BrowseAlbumGroup.h"
#include "music/MusicItemSummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

namespace lirn {

/// The known albums of one artist: those saved in the library and those found in the catalog,
/// with the time the catalog list was last fetched.
struct BrowseAlbums {
    using Group = BrowseAlbumGroup;

    QList<MusicItemSummary> saved;
    QList<MusicItemSummary> catalog;
    std::optional<QDateTime> refreshed;

    /// How long a fetched catalog list is good for.
    static constexpr qint64 kCatalogFreshMSecs = 3'600'000;

    /// True when no catalog list was fetched yet or the last one is more than an hour older
    /// than now; a time after now is never stale.
    bool isStale(const QDateTime &now) const;

    bool operator==(const BrowseAlbums &other) const;
    bool operator!=(const BrowseAlbums &other) const { return !(*this == other); }

    /// {"saved":[...],"catalog":[...],"refreshed":seconds} ("refreshed" only when present).
    QByteArray toJson() const;
    /// Strict: "saved" and "catalog" are required arrays of summaries; a missing or null
    /// "refreshed" reads as no date.
    static std::optional<BrowseAlbums> fromJson(const QByteArray &json);
};

} // namespace lirn
