#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace lirn {

/// One row of the player queue as the now-playing views show it.
struct QueueDisplayItem {
    /// The player queue entry's id; the row's identity.
    QString id;
    /// Catalog id of the entry's song or music video; absent for anything else.
    std::optional<QString> musicKitID;
    QString title;
    /// Empty when the entry has none.
    QString subtitle;
    /// The entry is the queue's current entry.
    bool isCurrent = false;

    bool operator==(const QueueDisplayItem &other) const = default;
};

/// Combines the five fields in order, the presence of musicKitID before its text.
inline size_t qHash(const QueueDisplayItem &item, size_t seed = 0) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.musicKitID.has_value());
    seed = combine(seed, item.musicKitID.value_or(QString()));
    seed = combine(seed, item.title);
    seed = combine(seed, item.subtitle);
    seed = combine(seed, item.isCurrent);
    return seed;
}

} // namespace lirn
