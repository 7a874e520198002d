#pragma once

#include "music/TrackPreviewItem.h"

#include <QCoroTask>
#include <QListView>
#include <QPointer>

#include <functional>

class QMenu;
class QTimer;

namespace lirn {

class BrowseTrackRowDelegate;
class BrowseTrackRowModel;
class MusicService;
class Theme;

/// The track list of an album page, drawn only where visible: one row per track that marks
/// the playing track, plays or pauses on a click (or Return), offers the board menu on a
/// hovered row's menu face, and on a secondary click "Play Track"/"Pause Track" and the board
/// entries. It grows to hold every row, for the page around it to scroll.
///
/// Made by the album page with the music service and the album's title; the page fills
/// boardMenu with its "Track" board entries.
class BrowseTrackRowList : public QListView {
    Q_OBJECT
public:
    BrowseTrackRowList(MusicService *music, const QString &album, Theme *theme, QWidget *parent = nullptr);
    ~BrowseTrackRowList() override;

    /// Adds the board entries of a track to a menu.
    std::function<void(QMenu &menu, const TrackPreviewItem &track)> boardMenu;

    void setTracks(const QList<TrackPreviewItem> &tracks);
    BrowseTrackRowModel *rowModel() const { return m_model; }
    /// The row's play action: a current row pauses or resumes; another row plays its song by
    /// id, with no board card as its origin.
    void playRow(int row);
    /// The secondary-click menu of a row (the caller owns it).
    QMenu *makeContextMenu(int row, QWidget *parent);
    /// The board menu of a row (the caller owns it).
    QMenu *makeBoardMenu(int row, QWidget *parent);
    /// The row under the pointer, or -1.
    int hoveredRow() const { return m_hoveredRow; }

    /// The play action of one track of an album.
    static QCoro::Task<void> play(TrackPreviewItem track, QString album, QPointer<MusicService> music);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHoveredRow(int row);
    void updateBarTimer();
    void advanceBars();
    void showMenu(QMenu *menu, const QPoint &globalPosition);

    QPointer<MusicService> m_music;
    Theme *m_theme;
    BrowseTrackRowModel *m_model;
    BrowseTrackRowDelegate *m_delegate;
    QTimer *m_bars;
    int m_hoveredRow = -1;
};

} // namespace lirn
