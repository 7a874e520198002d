// Artwork images for the now-playing views, fetched through the client's media download.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

namespace lirn {

QCoro::Task<std::optional<QByteArray>> MusicCatalog::artworkBytes(QUrl url) {
    const QUrl link = url;
    const QString key = link.toString();
    if (const auto cached = m_artworkBytes.constFind(key); cached != m_artworkBytes.constEnd())
        co_return *cached;
    QPointer<MusicCatalog> self(this);
    QPointer<applemusic::AppleMusicClient> client = m_music->client();
    if (!client)
        co_return std::nullopt;
    // The client takes only https (or http to loopback) and caps the size.
    auto downloading = client->downloadMedia(link, 8 * 1024 * 1024);
    const auto image = co_await std::move(downloading);
    if (!self || !image)
        co_return std::nullopt;
    if (m_artworkBytes.size() >= 16)
        m_artworkBytes.clear();
    m_artworkBytes.insert(key, image->data);
    co_return image->data;
}

} // namespace lirn
