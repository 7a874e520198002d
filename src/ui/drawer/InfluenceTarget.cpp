/*
 * Turns a card into the artist name and the phrase that influence research is asked about,
 * choosing the wording by the card's kind.
 */
#include "ui/drawer/InfluenceTarget.h"

#include "canvas/WebCanvasCard.h"
#include "store/CanvasNodeKind.h"

namespace lirn {

// A card of unknown kind is treated like a song or album: its subtitle is used when it has one.
QString influenceArtistName(const WebCanvasCard &card) {
    if (canvasNodeKindFromRaw(card.kind) == CanvasNodeKind::artist || card.subtitle.isEmpty())
        return card.title;
    return card.subtitle;
}

// An unrecognised kind is worded as a song. Kinds other than song and album use only artistName,
// and the card's title does not appear.
QString influenceResearchTarget(const WebCanvasCard &card, const QString &artistName) {
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(card.kind);
    const QString quoted = QStringLiteral("\"") + card.title + QStringLiteral("\"");
    if (!kind || *kind == CanvasNodeKind::song)
        return QStringLiteral("the song ") + quoted + QStringLiteral(" by ") + artistName +
               QStringLiteral(" (focus specifically on the artists, records, grooves, or techniques that "
                              "directly influenced this track)");
    if (*kind == CanvasNodeKind::album)
        return QStringLiteral("the album ") + quoted + QStringLiteral(" by ") + artistName +
               QStringLiteral(" (focus specifically on the artists, records, sessions, producers, and scenes "
                              "that directly influenced this album)");
    return QStringLiteral("the artist ") + artistName;
}

} // namespace lirn
