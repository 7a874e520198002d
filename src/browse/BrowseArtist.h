#pragma once

#include <QString>

#include <optional>

namespace lirn {

/// One artist of the browse collection, keyed by the normalised name key of its name.
struct BrowseArtist {
    /// The display name as first seen.
    QString name;
    /// The normalised name key of `name`.
    QString id;
    std::optional<QString> portrait;
    std::optional<QString> catalogID;
    /// A catalog song by the artist (all digits).
    std::optional<QString> songID;
    /// A catalog album by the artist (all digits).
    std::optional<QString> albumID;

    bool operator==(const BrowseArtist &other) const = default;
};

} // namespace lirn

// Only texts, none pointing into the value itself: a list may move its elements as bytes.
Q_DECLARE_TYPEINFO(lirn::BrowseArtist, Q_RELOCATABLE_TYPE);
