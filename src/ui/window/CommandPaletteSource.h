#pragma once

#include "ai/page/WebCanvasManifestItem.h"
#include "core/CancelToken.h"
#include "music/MusicItemSummary.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace lirn {

/// What the command palette reads and does, filled in by the window: the open board's cards,
/// the library and catalog quick search, focusing a card and adding an item to the board.
class CommandPaletteSource {
public:
    virtual ~CommandPaletteSource() = default;

    /// The open board's cards; empty when the page cannot give them.
    virtual QCoro::Task<QList<WebCanvasManifestItem>> manifest() = 0;
    /// Whether the library and the catalog can be searched (Apple Music is authorized).
    virtual bool canSearchMusic() const = 0;
    /// The library and catalog search for the trimmed query: local matches first through
    /// onPreliminary, then the final list; onFailure when the catalog request failed.
    virtual QCoro::Task<QList<MusicItemSummary>>
    quickSearch(QString query, std::function<void()> onFailure,
                std::function<void(const QList<MusicItemSummary> &)> onPreliminary, CancelToken cancel) = 0;
    /// Moves the canvas to the card.
    virtual void focusCard(const QString &shapeID) = 0;
    /// Adds the item to the board as a new card, where the page puts it.
    virtual void addItem(const MusicItemSummary &item) = 0;
    /// Loads the artwork at link for a row, scaled to fill pixelSize; done runs with the image
    /// (null when it cannot be had) unless context is gone. By default there is none.
    virtual void loadArtwork(const QString &link, QSize pixelSize, QObject *context,
                             std::function<void(const QImage &)> done) {
        Q_UNUSED(link);
        Q_UNUSED(pixelSize);
        Q_UNUSED(context);
        done({});
    }
};

} // namespace lirn
