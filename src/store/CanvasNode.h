#pragma once

#include "store/CanvasNodeKind.h"

#include <QDateTime>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lirn {

/// What a new card is made from.
struct CanvasNodeInit {
    CanvasNodeKind kind = CanvasNodeKind::song;
    QString title;
    QString subtitle;
    QString notes;
    std::optional<QString> musicKitID;
    std::optional<QString> artworkURLString;
    QString accentHex;
    std::optional<QString> albumTitle;
    std::optional<qint64> releaseYear;
    std::optional<double> durationSeconds;
    QStringList genreNames;
    bool isAIGenerated = false;
    double x = 0;
    double y = 0;
    double zIndex = 0;
};

/// A native card of a board; also the unsaved carrier of one item for playing and previews.
struct CanvasNode {
    QUuid id;
    QString kindRaw;
    QString title;
    QString subtitle;
    QString notes;
    std::optional<QString> musicKitID;
    std::optional<QString> artworkURLString;
    QString accentHex;
    std::optional<QString> albumTitle;
    std::optional<qint64> releaseYear;
    std::optional<double> durationSeconds;
    /// Genre names joined with "," (no space); empty for none.
    QString genreNamesCSV;
    bool isAIGenerated = false;
    /// Position point in board coordinates.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double zIndex = 0;
    QDateTime createdAt;
    /// The board that holds the card; none for unsaved cards.
    std::optional<QUuid> boardID;

    /// An empty value, as read from a store.
    CanvasNode() = default;
    /// A new card with a fresh id, the kind's default size, created now, on no board.
    explicit CanvasNode(const CanvasNodeInit &init);

    /// The card's kind; an unknown raw value reads as a song.
    CanvasNodeKind kind() const;
    /// The artwork link, or none when the text is missing, empty or no valid URL.
    std::optional<QUrl> artworkURL() const;
};

/// The size a new card of this kind gets, in canvas units.
QSizeF defaultCardSize(CanvasNodeKind kind);

} // namespace lirn
