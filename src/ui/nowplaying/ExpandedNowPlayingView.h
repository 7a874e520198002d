#pragma once

#include "canvas/page/WebCardContext.h"
#include "music/QueueDisplayItem.h"
#include "ui/nowplaying/ExpandedPlayerPanes.h"
#include "ui/window/ElidedLabel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace lirn {

class FavoriteButton;
class MusicService;
class NowPlayingArtwork;
class PlayPauseButton;
class PlaybackTimeline;
class SymbolButton;
class Theme;
class TldrawCanvasBridge;

/// The full-window player laid over the main window's content: a blurred copy of the artwork
/// behind the artwork itself, title, subtitle and album, the favourite, the timeline and the
/// transport, under a header with the way back to the playing card's board, the details
/// (liner notes and up next) and the close button (Escape). Whenever the playing card changes
/// it asks the canvas page for that card's notes and connections. Closed by Escape or that
/// button, it gives the keyboard back to the button that opened it by the keyboard.
class ExpandedNowPlayingView : public QWidget {
    Q_OBJECT
public:
    using RightTab = ExpandedPlayerTab;

    ExpandedNowPlayingView(MusicService *musicService, TldrawCanvasBridge *bridge, Theme *theme,
                           QWidget *parent = nullptr);
    ~ExpandedNowPlayingView() override;

    /// Closes the player (the window's flag goes false).
    std::function<void()> onClose;
    /// Leads back to the playing card on its board.
    std::function<void()> onJumpToBoard;
    /// Plays a connection's neighbouring card.
    std::function<void(const WebCardConnectionSummary &)> onPlayNeighbor;

    /// The artwork's side and the gap beside it for an area of w × h.
    static int artworkSide(double w, double h);
    static int artworkGap(double w);
    /// Source shape id, MusicKit id and title joined by "|", absent ones empty.
    static QString taskKey(const MusicService &music);
    static bool hasLinerNotes(const std::optional<WebCardContext> &context);
    /// The entries after the current one; the whole queue when none is current.
    static QList<QueueDisplayItem> upcomingItems(const QList<QueueDisplayItem> &queue);
    /// The details button's title, symbol and count; none when it is not shown.
    struct DetailsLabel {
        QString title;
        QString symbol;
        int count = 0;
        bool operator==(const DetailsLabel &) const = default;
    };
    static std::optional<DetailsLabel> detailsLabel(bool hasLinerNotes, qsizetype upcoming);

    RightTab rightTab() const { return m_rightTab; }
    void setRightTab(RightTab tab);
    const std::optional<WebCardContext> &cardContext() const { return m_cardContext; }
    /// Stores a card-context result (an empty one clears the previous context); notes or
    /// connections turn to the liner notes.
    void setCardContext(const std::optional<WebCardContext> &context);
    bool isShowingDetails() const;
    void setShowingDetails(bool show);
    /// The card-context task's runs so far (each key change starts one).
    int contextRequestCount() const { return m_contextRequests; }

    QString titleText() const;
    QString subtitleText() const;
    QLabel *albumLine() const { return m_album; }
    QPushButton *boardChip() const { return m_chip; }
    QPushButton *detailsButton() const { return m_details; }
    SymbolButton *closeButton() const { return m_close; }
    FavoriteButton *favoriteButton() const { return m_favorite; }
    PlayPauseButton *playPauseButton() const { return m_playPause; }
    SymbolButton *previousButton() const { return m_previous; }
    SymbolButton *nextButton() const { return m_next; }
    PlaybackTimeline *timeline() const { return m_timeline; }
    NowPlayingArtwork *artwork() const { return m_artwork; }
    ExpandedPlayerPanes *panes() const { return m_panes; }
    /// A blurred backdrop is drawn (only for catalog artwork).
    bool showsBackdrop() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Open, the player covers the whole window: Tab goes round its own buttons only.
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void refreshDetails();
    void styleHeader();
    void styleDetailsPopover();
    void keyChanged();
    void requestCardContext();
    void close();

    MusicService *m_music;
    TldrawCanvasBridge *m_bridge;
    Theme *m_theme;
    RightTab m_rightTab = RightTab::upNext;
    std::optional<WebCardContext> m_cardContext;
    QString m_lastKey;
    quint64 m_contextGeneration = 0;
    int m_contextRequests = 0;

    QWidget *m_header;
    QPushButton *m_chip;
    QPushButton *m_details;
    SymbolButton *m_close;
    QFrame *m_detailsPopover;
    ExpandedPlayerPanes *m_panes;
    QHBoxLayout *m_mainRow;
    NowPlayingArtwork *m_artwork;
    QWidget *m_info;
    ElidedLabel *m_title;
    FavoriteButton *m_favorite;
    ElidedLabel *m_subtitle;
    ElidedLabel *m_album;
    PlaybackTimeline *m_timeline;
    SymbolButton *m_previous;
    PlayPauseButton *m_playPause;
    SymbolButton *m_next;
    /// The button that had the keyboard when the player opened.
    QPointer<QAbstractButton> m_opener;
};

} // namespace lirn
