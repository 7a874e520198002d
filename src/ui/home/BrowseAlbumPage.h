#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "music/TrackPreviewItem.h"
#include "ui/home/BrowsePageHooks.h"

#include <QCoroTask>
#include <QHash>
#include <QScrollArea>

#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace lirn {

class BrowseTrackRowList;
class DelayedTrackProgress;

/// The album page of the browse screen for one record: cover, title, artist link and year,
/// Play, "Explore on Board", the first cited connection (and "View all N connections"), the
/// album's tracks from Apple Music (the board songs until they arrive or when they cannot be
/// had) and the boards that hold the album. A page finds its catalog album and loads the
/// tracks itself as soon as it is made; "Try Again" starts that over.
///
/// Made by the browse screen for the record it opens, with the collection's artists (for
/// portraits), the shared services and the hooks. Reports: board actions to onNewBoardWithItem /
/// onAddItemToBoard, Back to onBack, artist links to onOpenArtist (with this record),
/// "View all" to onShowConnections, board chips to onOpenBoard and the catalog album once found
/// to onAlbumItemFound; plays go to the music service.
class BrowseAlbumPage : public QScrollArea {
    Q_OBJECT
public:
    BrowseAlbumPage(const BrowseRecord &record, const QHash<QString, BrowseArtist> &artists,
                    const BrowsePageServices &services, const BrowsePageHooks &hooks,
                    QWidget *parent = nullptr);
    ~BrowseAlbumPage() override;

    /// The record, with its catalog album once found.
    const BrowseRecord &record() const { return m_record; }
    /// The loaded track list (empty until it arrives).
    const QList<TrackPreviewItem> &tracks() const { return m_tracks; }
    /// The rows listed: the loaded tracks, else the board tracks.
    QList<TrackPreviewItem> rows() const;
    bool failed() const { return m_failed; }
    bool tracksUnavailable() const { return m_tracksUnavailable; }
    bool isLoading() const { return m_loading; }
    BrowseTrackRowList *trackList() const { return m_trackList; }
    /// The boards named by the record that still exist, most recently updated first.
    QList<CanvasBoard> boardsShown() const;
    /// The board songs listed as plain rows: those named by no row, while no tracks are loaded.
    QStringList plainSongs() const;

    /// The "Explore on Board" menu of the album (the caller owns it).
    QMenu *makeAlbumBoardMenu(QWidget *parent);
    /// Plays the album (the Play button).
    QCoro::Task<void> playAlbum();
    /// "Try Again": the lookup and the track list start over.
    void retryTracks();

signals:
    /// The page's state changed and it has been redrawn (album found, tracks, failure).
    void stateChanged();

private:
    void buildPage();
    QWidget *buildHeader();
    QWidget *buildTeaser();
    QWidget *buildBoardsRow();
    void refreshState();
    void refreshPlayControl();
    void refreshTracks();
    QCoro::Task<void> loadTracks(quint64 generation);
    void fillAlbumBoardMenu(QMenu &menu);
    QCoro::Task<void> addAlbumToBoard(std::optional<CanvasBoard> board, bool research);

    BrowseRecord m_record;
    QHash<QString, BrowseArtist> m_artists;
    BrowsePageServices m_services;
    BrowsePageHooks m_hooks;
    QList<TrackPreviewItem> m_tracks;
    bool m_failed = false;
    bool m_tracksUnavailable = false;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;

    QWidget *m_playSlot = nullptr;
    QWidget *m_playControl = nullptr;
    QWidget *m_explore = nullptr;
    QVBoxLayout *m_body = nullptr;
    DelayedTrackProgress *m_progress = nullptr;
    QWidget *m_failureRow = nullptr;
    QWidget *m_trackBlock = nullptr;
    QLabel *m_trackHeading = nullptr;
    QLabel *m_trackCount = nullptr;
    BrowseTrackRowList *m_trackList = nullptr;
    QWidget *m_plainSongs = nullptr;
};

} // namespace lirn
