#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace lirn {

class ElidedLabel;

class FavoriteButton;
class MusicService;
class NowPlayingArtwork;
class PlayPauseButton;
class PlaybackTimeline;
class QueuePopover;
class SymbolButton;
class Theme;

/// The now-playing bar along the bottom of the window: artwork, title and favourite on the
/// left; previous, play/pause and next over the timeline in the centre; Jump, Up Next (with the
/// queue popover) and Expand on the right. It owns no data: everything is read from the music
/// service, and each control flips a view flag, calls one of the two actions or starts one
/// service operation.
class NowPlayingDockView : public QFrame {
    Q_OBJECT
public:
    explicit NowPlayingDockView(MusicService *musicService, QWidget *parent = nullptr,
                                Theme *theme = nullptr);

    /// Brings the playing track's card into view on its board.
    std::function<void()> onFocusCurrentTrack;
    /// Shows or hides the expanded player.
    std::function<void()> onToggleExpandedPlayer;

    /// Re-reads the service.
    void refresh();
    QString titleText() const;
    QString subtitleText() const;
    /// What playing now reads as in one line (title, and subtitle after a dash).
    QString nowPlayingText() const;
    bool showQueuePopover() const { return m_showQueuePopover; }
    void setShowQueuePopover(bool show);

    NowPlayingArtwork *artwork() const { return m_artwork; }
    QWidget *titleBlock() const { return m_titleBlock; }
    FavoriteButton *favoriteButton() const { return m_favorite; }
    SymbolButton *previousButton() const { return m_previous; }
    PlayPauseButton *playPauseButton() const { return m_playPause; }
    SymbolButton *nextButton() const { return m_next; }
    SymbolButton *jumpButton() const { return m_jump; }
    SymbolButton *upNextButton() const { return m_upNext; }
    SymbolButton *expandButton() const { return m_expand; }
    PlaybackTimeline *timeline() const { return m_timeline; }
    QueuePopover *queuePopover() const { return m_popover; }
    /// The buttons Tab reaches, left to right; the window keeps them after its content.
    QList<QWidget *> keyboardStops() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusTrack();
    void toggleExpanded();

    MusicService *m_music;
    Theme *m_theme;
    bool m_showQueuePopover = false;
    NowPlayingArtwork *m_artwork;
    QWidget *m_titleBlock;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    FavoriteButton *m_favorite;
    SymbolButton *m_previous;
    PlayPauseButton *m_playPause;
    SymbolButton *m_next;
    PlaybackTimeline *m_timeline;
    SymbolButton *m_jump;
    SymbolButton *m_upNext;
    SymbolButton *m_expand;
    QueuePopover *m_popover = nullptr;
};

} // namespace lirn
