#pragma once

#include "store/CanvasNode.h"

#include <QString>

#include <optional>

namespace lirn {

/// What the playback operations read of a card the canvas page reports: the page's card as it
/// reaches the music layer (the main window copies it over from the bridge's record).
struct PageCard {
    QString shapeID;
    /// May be empty.
    QString musicKitID;
    /// Normally one of the five kind words; any other text plays as a song.
    QString kind;
    QString title;
    QString subtitle;
    std::optional<QString> albumTitle;
    std::optional<QString> artworkURL;

    bool operator==(const PageCard &) const = default;
};

/// The unsaved board card that stands for a page card while it is played: a fresh id, the
/// kind's default size, the page's accent, on no board. Year, duration and notes are not
/// carried over.
CanvasNode transientCard(const PageCard &card);

} // namespace lirn
