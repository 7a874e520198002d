#pragma once

#include "music/MusicItemSummary.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace lirn {

/// The catalog as research uses it: whether it may be asked, the item a result names, and the
/// key works placed around a card. Main thread only.
class ResearchCatalog {
public:
    virtual ~ResearchCatalog() = default;

    /// Whether the account is signed in, so the catalog answers.
    virtual bool isAuthorized() const = 0;
    /// The catalog item a kind, title and subtitle most likely mean; none when nothing fits.
    virtual QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title,
                                                                 QString subtitle) = 0;
    /// A short list of an artist's representative works: albums, else songs.
    virtual QCoro::Task<QList<MusicItemSummary>> artistCatalogMaterial(QString artistName,
                                                                       std::optional<QString> catalogID,
                                                                       QSet<QString> excludedTitleKeys,
                                                                       int limit) = 0;
    /// The songs of one catalog album, by id or else by title and artist.
    virtual QCoro::Task<QList<MusicItemSummary>> catalogAlbumTracks(QString albumTitle, QString artistName,
                                                                    std::optional<QString> catalogID,
                                                                    QSet<QString> excludedTitleKeys,
                                                                    int limit) = 0;
    /// An artist's top songs.
    virtual QCoro::Task<QList<MusicItemSummary>> artistTopSongs(QString artistName,
                                                                std::optional<QString> catalogID,
                                                                QSet<QString> excludedTitleKeys,
                                                                int limit) = 0;
};

} // namespace lirn
