#pragma once

#include "ai/page/WebCanvasCard.h"
#include "canvas/page/WebCardConnectionSummary.h"
#include "music/PageCard.h"

#include <QList>

namespace lirn {

/// A page card as the playback operations take it.
inline PageCard pageCardFrom(const WebCanvasCard &card) {
    return PageCard{card.shapeID,  card.musicKitID, card.kind,      card.title,
                    card.subtitle, card.albumTitle, card.artworkURL};
}

inline QList<PageCard> pageCardsFrom(const QList<WebCanvasCard> &cards) {
    QList<PageCard> out;
    out.reserve(cards.size());
    for (const WebCanvasCard &card : cards)
        out.append(pageCardFrom(card));
    return out;
}

/// The neighbouring card of a connection, to play it.
inline PageCard neighborCardFrom(const WebCardConnectionSummary &connection) {
    return PageCard{connection.neighborShapeID,   connection.neighborMusicKitID, connection.neighborKind,
                    connection.neighborTitle,     connection.neighborSubtitle,   std::nullopt,
                    connection.neighborArtworkURL};
}

} // namespace lirn
