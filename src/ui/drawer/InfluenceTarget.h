#pragma once

#include <QString>

namespace lirn {

struct WebCanvasCard;

/// The artist whose influences a card's research traces: an artist card's title, else the
/// card's artist line, else its title.
QString influenceArtistName(const WebCanvasCard &card);
/// What the influence research is asked about: the song or album with a focus line, or the
/// artist.
QString influenceResearchTarget(const WebCanvasCard &card, const QString &artistName);

} // namespace lirn
