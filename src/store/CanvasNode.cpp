/*
 * Builds cards from a CanvasNodeInit and reads their stored text back as typed values. The
 * constructor writes the kind as its raw text, and kind() turns that text back into the enum;
 * artworkURL does the same for the link, each time it is asked.
 */
#include "store/CanvasNode.h"

#include "core/Clock.h"

namespace lirn {

QSizeF defaultCardSize(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::song:
        return {248, 74};
    case CanvasNodeKind::album:
    case CanvasNodeKind::playlist:
        return {192, 242};
    case CanvasNodeKind::artist:
        return {156, 184};
    case CanvasNodeKind::note:
        return {224, 144};
    }
    // Reached only by a value outside the enum, which gets the song size.
    return {248, 74};
}

// The size comes from the kind alone, and boardID stays empty until a caller sets it.
CanvasNode::CanvasNode(const CanvasNodeInit &init)
    : id(QUuid::createUuid()), kindRaw(rawValue(init.kind)), title(init.title), subtitle(init.subtitle),
      notes(init.notes), musicKitID(init.musicKitID), artworkURLString(init.artworkURLString),
      accentHex(init.accentHex), albumTitle(init.albumTitle), releaseYear(init.releaseYear),
      durationSeconds(init.durationSeconds), genreNamesCSV(init.genreNames.join(u',')),
      isAIGenerated(init.isAIGenerated), x(init.x), y(init.y), width(defaultCardSize(init.kind).width()),
      height(defaultCardSize(init.kind).height()), zIndex(init.zIndex), createdAt(Clock::now()) {}

CanvasNodeKind CanvasNode::kind() const {
    return canvasNodeKindFromRaw(kindRaw).value_or(CanvasNodeKind::song);
}

std::optional<QUrl> CanvasNode::artworkURL() const {
    if (!artworkURLString || artworkURLString->isEmpty())
        return std::nullopt;
    // Only absolute links: a tolerant parse would take any text as a relative path.
    const QUrl url(*artworkURLString);
    // "covers/a.jpg" parses as a valid relative URL, so the missing scheme is what rules it out.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace lirn
