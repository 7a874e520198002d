/*
 * Turns optional artwork into a square image link for the web; the text form is built from the URL
 * form, so both refuse the same input.
 */
#include "music/ArtworkLinks.h"

namespace lirn {

std::optional<QUrl> webArtworkLink(const std::optional<applemusic::Artwork> &artwork, int size) {
    if (!artwork)
        return std::nullopt;
    const QUrl url = artwork->url(size, size);
    const QString scheme = url.scheme().toLower();
    // A relative address can be valid to QUrl but has an empty scheme, so it is refused here.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

std::optional<QString> webArtworkURLString(const std::optional<applemusic::Artwork> &artwork, int size) {
    const std::optional<QUrl> link = webArtworkLink(artwork, size);
    if (!link)
        return std::nullopt;
    return link->toString(QUrl::FullyEncoded);
}

} // namespace lirn
