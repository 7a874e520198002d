/*
 * Copies a page card's fields into a node's initial values and builds the node from them.
 */
#include "music/PageCard.h"

namespace lirn {

CanvasNode transientCard(const PageCard &card) {
    CanvasNodeInit init;
    init.kind = canvasNodeKindFromRaw(card.kind).value_or(CanvasNodeKind::song);
    init.title = card.title;
    init.subtitle = card.subtitle;
    // An empty id leaves the node's id unset instead of storing an empty text.
    if (!card.musicKitID.isEmpty())
        init.musicKitID = card.musicKitID;
    init.artworkURLString = card.artworkURL;
    init.accentHex = QStringLiteral("#F5737E");
    init.albumTitle = card.albumTitle;
    return CanvasNode(init);
}

} // namespace lirn
