#pragma once

#include "music/TrackPreviewItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace lirn {

class MusicService;

/// The track rows of an album page: one row per track, each knowing whether it is the item
/// loaded in the player (current) and whether that is playing. Rows follow the music
/// service's now-playing fields by themselves.
class BrowseTrackRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        currentRole = Qt::UserRole + 1,
        playingRole,
        durationTextRole,
    };

    /// album: the title of the album whose page lists the tracks.
    BrowseTrackRowModel(MusicService *music, const QString &album, QObject *parent = nullptr);

    void setTracks(const QList<TrackPreviewItem> &tracks);
    const QList<TrackPreviewItem> &tracks() const { return m_tracks; }
    QString album() const { return m_album; }
    MusicService *music() const;
    /// The track is the one loaded in the player.
    bool isCurrent(int row) const;
    /// Current and the player plays.
    bool isPlaying(int row) const;
    /// The row that is playing now, or -1.
    int playingRow() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void nowPlayingChanged();

    QPointer<MusicService> m_music;
    QString m_album;
    QList<TrackPreviewItem> m_tracks;
};

} // namespace lirn
