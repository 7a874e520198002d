/*
 * Lets the artwork scheme read the music service's artwork cache: an item id that is not cached,
 * or whose link is invalid, gives nothing.
 */
#include "canvas/host/MusicArtworkLookup.h"

#include "music/MusicService.h"

#include <QPointer>

namespace lirn {

LirnArtworkSchemeHandler::ArtworkLookup musicServiceArtworkLookup(MusicService *music) {
    // The guarded pointer turns null when the service is destroyed, which each call checks first.
    QPointer<MusicService> service(music);
    return [service](const QString &itemID) -> std::optional<QUrl> {
        if (!service)
            return std::nullopt;
        const MusicCatalog::ArtworkCache &cache = service->catalog()->artworkCache();
        const auto found = cache.constFind(itemID);
        if (found == cache.constEnd())
            return std::nullopt;
        const QUrl url = found->url(600, 600);
        if (!url.isValid())
            return std::nullopt;
        return url;
    };
}

} // namespace lirn
