#pragma once

#include "canvas/host/LirnArtworkSchemeHandler.h"

namespace lirn {

class MusicService;

/// The artwork scheme's lookup on the music service: the image link, at 600 x 600 pixels, of
/// the artwork the service last met for an item id. Nothing once the service is gone.
LirnArtworkSchemeHandler::ArtworkLookup musicServiceArtworkLookup(MusicService *music);

} // namespace lirn
