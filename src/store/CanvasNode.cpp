#include "store/CanvasNode.h"

#include "core/Clock.h"

namespace lirn {

QSizeF defaultCardSize(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::Song:
        return {248, 74};
    case CanvasNodeKind::Album:
    case CanvasNodeKind::Playlist:
        return {192, 242};
    case CanvasNodeKind::Artist:
        return {156, 184};
    case CanvasNodeKind::Note:
        return {224, 144};
    }
    return {248, 74};
}

CanvasNode::CanvasNode(const CanvasNodeInit &init)
    : id(QUuid::createUuid()), kindRaw(rawValue(init.kind)), title(init.title), subtitle(init.subtitle),
      notes(init.notes), musicKitID(init.musicKitID), artworkURLString(init.artworkURLString),
      accentHex(init.accentHex), albumTitle(init.albumTitle), releaseYear(init.releaseYear),
      durationSeconds(init.durationSeconds), genreNamesCSV(init.genreNames.join(u',')),
      isAIGenerated(init.isAIGenerated), x(init.x), y(init.y), width(defaultCardSize(init.kind).width()),
      height(defaultCardSize(init.kind).height()), zIndex(init.zIndex), createdAt(Clock::now()) {}

CanvasNodeKind CanvasNode::kind() const {
    return canvasNodeKindFromRaw(kindRaw).value_or(CanvasNodeKind::Song);
}

std::optional<QUrl> CanvasNode::artworkURL() const {
    if (!artworkURLString || artworkURLString->isEmpty())
        return std::nullopt;
    // Only absolute links: a tolerant parse would take any text as a relative path.
    const QUrl url(*artworkURLString);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace lirn
