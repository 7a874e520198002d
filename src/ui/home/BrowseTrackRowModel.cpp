/*
 * Joins a fixed list of tracks with the player's live state. Nothing about playback is stored: the
 * current and playing answers are asked of the service on each call, and the player's change
 * signals only tell views to ask again. Once the service is gone the rows stay, but none counts as
 * current.
 */
#include "ui/home/BrowseTrackRowModel.h"

#include "music/MusicService.h"

namespace lirn {

BrowseTrackRowModel::BrowseTrackRowModel(MusicService *music, const QString &album, QObject *parent)
    : QAbstractListModel(parent), m_music(music), m_album(album) {
    if (!music)
        return;
    // A track is matched against several now-playing fields that change separately, so a change in
    // any of them has to refresh the rows.
    for (auto signal : {&MusicPlayback::currentMusicKitIDChanged, &MusicPlayback::currentTitleChanged,
                        &MusicPlayback::currentSubtitleChanged, &MusicPlayback::currentAlbumTitleChanged,
                        &MusicPlayback::isPlayingChanged})
        connect(music->playback(), signal, this, &BrowseTrackRowModel::nowPlayingChanged);
}

MusicService *BrowseTrackRowModel::music() const {
    return m_music;
}

void BrowseTrackRowModel::setTracks(const QList<TrackPreviewItem> &tracks) {
    beginResetModel();
    m_tracks = tracks;
    endResetModel();
}

bool BrowseTrackRowModel::isCurrent(int row) const {
    if (!m_music || row < 0 || row >= m_tracks.size())
        return false;
    return m_music->playback()->isNowPlaying(m_tracks.at(row), m_album);
}

bool BrowseTrackRowModel::isPlaying(int row) const {
    // isCurrent comes first because it also checks that the service still exists.
    return isCurrent(row) && m_music->playback()->isPlaying();
}

// When nothing plays, this ends before scanning; otherwise the first matching row wins.
int BrowseTrackRowModel::playingRow() const {
    if (!m_music || !m_music->playback()->isPlaying())
        return -1;
    for (int row = 0; row < m_tracks.size(); ++row)
        if (isCurrent(row))
            return row;
    return -1;
}

int BrowseTrackRowModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant BrowseTrackRowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_tracks.size())
        return {};
    const TrackPreviewItem &track = m_tracks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return track.title;
    case Qt::AccessibleTextRole:
        // The label names what activating the row does, so a playing row reads "Pause".
        return QString((isPlaying(index.row()) ? QStringLiteral("Pause ") : QStringLiteral("Play ")) +
                       track.title);
    case Qt::AccessibleDescriptionRole:
        if (isPlaying(index.row()))
            return QStringLiteral("Now playing");
        return isCurrent(index.row()) ? QStringLiteral("Paused") : QString();
    case currentRole:
        return isCurrent(index.row());
    case playingRole:
        return isPlaying(index.row());
    case durationTextRole:
        return track.durationText();
    default:
        return {};
    }
}

void BrowseTrackRowModel::nowPlayingChanged() {
    // Both the row that was current and the one that becomes so may change, so the whole range is
    // announced. An empty list has no valid first or last index.
    if (!m_tracks.isEmpty())
        emit dataChanged(index(0), index(int(m_tracks.size()) - 1), {currentRole, playingRole});
}

} // namespace lirn
