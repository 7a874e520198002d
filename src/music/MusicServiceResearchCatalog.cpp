/*
 * Passes research lookups on to the music service's catalog and answers with empty results once
 * the service is gone. The lookups are not coroutines: they test the weak pointer, move their
 * arguments into the catalog's call and hand back its task. The pointer is therefore tested when
 * the lookup is made, not again while the task runs.
 */
#include "music/MusicServiceResearchCatalog.h"

#include "music/MusicCatalog.h"
#include "music/MusicService.h"

namespace lirn {

namespace {

// A task that finishes without a match, so callers await the same type whether or not the service
// exists.
QCoro::Task<std::optional<MusicItemSummary>> noItem() {
    co_return std::nullopt;
}

QCoro::Task<QList<MusicItemSummary>> noWorks() {
    co_return QList<MusicItemSummary>();
}

} // namespace

MusicServiceResearchCatalog::MusicServiceResearchCatalog(MusicService *music) : m_music(music) {}

// A service that is gone reads as signed out.
bool MusicServiceResearchCatalog::isAuthorized() const {
    return m_music && m_music->isAuthorized();
}

QCoro::Task<std::optional<MusicItemSummary>>
MusicServiceResearchCatalog::resolve(CanvasNodeKind kind, QString title, QString subtitle) {
    if (!m_music)
        return noItem();
    return m_music->catalog()->resolve(kind, std::move(title), std::move(subtitle));
}

// An empty list can mean a missing service as well as no material, so the list alone does not tell
// the two apart.
QCoro::Task<QList<MusicItemSummary>>
MusicServiceResearchCatalog::artistCatalogMaterial(QString artistName, std::optional<QString> catalogID,
                                                   QSet<QString> excludedTitleKeys, int limit) {
    if (!m_music)
        return noWorks();
    return m_music->catalog()->artistCatalogMaterial(std::move(artistName), std::move(catalogID),
                                                     std::move(excludedTitleKeys), limit);
}

QCoro::Task<QList<MusicItemSummary>>
MusicServiceResearchCatalog::catalogAlbumTracks(QString albumTitle, QString artistName,
                                                std::optional<QString> catalogID,
                                                QSet<QString> excludedTitleKeys, int limit) {
    if (!m_music)
        return noWorks();
    return m_music->catalog()->catalogAlbumTracks(std::move(albumTitle), std::move(artistName),
                                                  std::move(catalogID), std::move(excludedTitleKeys), limit);
}

QCoro::Task<QList<MusicItemSummary>>
MusicServiceResearchCatalog::artistTopSongs(QString artistName, std::optional<QString> catalogID,
                                            QSet<QString> excludedTitleKeys, int limit) {
    if (!m_music)
        return noWorks();
    return m_music->catalog()->artistTopSongs(std::move(artistName), std::move(catalogID),
                                              std::move(excludedTitleKeys), limit);
}

} // namespace lirn
