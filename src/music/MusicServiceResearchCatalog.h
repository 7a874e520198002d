#pragma once

#include "music/ResearchCatalog.h"

#include <QPointer>

namespace lirn {

class MusicService;

/// The music service's catalog as research sees it. Holds the service weakly: once it is gone
/// (the log-out reset) the catalog is signed out and nothing matches.
class MusicServiceResearchCatalog : public ResearchCatalog {
public:
    explicit MusicServiceResearchCatalog(MusicService *music);

    bool isAuthorized() const override;
    QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title,
                                                         QString subtitle) override;
    QCoro::Task<QList<MusicItemSummary>> artistCatalogMaterial(QString artistName,
                                                               std::optional<QString> catalogID,
                                                               QSet<QString> excludedTitleKeys,
                                                               int limit) override;
    QCoro::Task<QList<MusicItemSummary>> catalogAlbumTracks(QString albumTitle, QString artistName,
                                                            std::optional<QString> catalogID,
                                                            QSet<QString> excludedTitleKeys,
                                                            int limit) override;
    QCoro::Task<QList<MusicItemSummary>> artistTopSongs(QString artistName, std::optional<QString> catalogID,
                                                        QSet<QString> excludedTitleKeys, int limit) override;

private:
    QPointer<MusicService> m_music;
};

} // namespace lirn
