/*
 * Runs the part of the album page that changes: finding the catalog album, loading its tracks and
 * redrawing. retryTracks() numbers each attempt and starts loadTracks(), which waits twice, for
 * the album and for its tracks, and writes to the page only if its number is still the current
 * one. Each change of m_record, m_tracks or the flags is followed by refreshState(), which derives
 * the play control, progress line, failure row and lists from them. Board menus and playing work
 * on the same m_record.
 */
#include "ui/home/BrowseAlbumPage.h"

#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowseBoardMenu.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseTrackRowList.h"
#include "ui/home/BrowseTrackRowModel.h"
#include "ui/home/DelayedTrackProgress.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/SymbolImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirn {

// Raising the generation retires attempts still waiting. If attempt 1 is in flight when "Try
// Again" is clicked, the counter becomes 2, and attempt 1 sees 1 != 2 when it resumes and leaves
// without touching the page. Tracks already loaded stay listed meanwhile.
void BrowseAlbumPage::retryTracks() {
    const quint64 generation = ++m_loadGeneration;
    m_failed = false;
    m_tracksUnavailable = false;
    if (m_services.music && m_record.album)
        if (auto cached = m_services.music->catalog()->cachedAlbumTracks(m_record.album->id))
            m_tracks = *cached;
    // Every attempt starts the progress line's delay over.
    delete m_progress;
    // refreshTracks() tests this pointer to decide whether a progress line exists, so it must not
    // keep the deleted one.
    m_progress = nullptr;
    m_loading = true;
    // Drawn before the load starts, because the coroutine runs at once up to its first real wait
    // and may already change the state and refresh again.
    refreshState();
    detach(loadTracks(generation));
}

// The page or the music service can be destroyed during a wait, so both are held by QPointer and
// the page is reached through self after the first co_await. Every wait must be followed by the
// same check, with self tested before its generation is read.
QCoro::Task<void> BrowseAlbumPage::loadTracks(quint64 generation) {
    const quint64 attempt = generation;
    QPointer<BrowseAlbumPage> self(this);
    const QPointer<MusicService> music = m_services.music;
    QCoro::Task<std::optional<MusicItemSummary>> lookup =
        BrowseBoardMenu::itemForRecord(music.data(), m_record);
    const std::optional<MusicItemSummary> item = co_await lookup;
    // A page that has gone, or a newer attempt, owns the state now.
    if (!self || self->m_loadGeneration != attempt)
        co_return;
    // A failure leaves m_tracks alone, so cached tracks or board songs remain listed below the
    // failure row.
    if (!item || !music) {
        self->m_failed = true;
        self->m_loading = false;
        self->refreshState();
        co_return;
    }
    // Read before the assignment below, which would make it false every time. The hook thus hears
    // only of an album the record did not have before, not of a repeated lookup, and receives the
    // record with the album already in it.
    const bool found = !self->m_record.album;
    self->m_record.album = item;
    if (found && self->m_hooks.onAlbumItemFound)
        self->m_hooks.onAlbumItemFound(self->m_record);
    // Shows the Play button now, without waiting for the tracks, and starts the progress line if
    // there is nothing to list yet.
    self->refreshState();
    QCoro::Task<QList<TrackPreviewItem>> listing =
        music->catalog()->itemTrackPreviews(item->id, CanvasNodeKind::album);
    const QList<TrackPreviewItem> tracks = co_await listing;
    if (!self || self->m_loadGeneration != attempt)
        co_return;
    self->m_tracks = tracks;
    // An empty answer is not a failure: no failure row appears, the progress line ends and rows()
    // falls back to the board tracks.
    self->m_tracksUnavailable = tracks.isEmpty();
    self->m_loading = false;
    self->refreshState();
}

// The signal goes last, so a slot finds widgets that already match the state.
void BrowseAlbumPage::refreshState() {
    refreshPlayControl();
    refreshTracks();
    emit stateChanged();
}

// Replaces the control instead of changing it, as it can be three different widgets: a button once
// the album is known, a message after a failure, a spinner in between. Each branch sets
// m_playControl again, so the deleted one is never kept; on the first call it is null, and
// deleting that does nothing.
void BrowseAlbumPage::refreshPlayControl() {
    using namespace BrowsePageStyle;
    delete m_playControl;
    Theme *theme = m_services.theme;
    if (m_record.album) {
        auto *play = new QPushButton(QStringLiteral("Play"), m_playSlot);
        play->setObjectName(QStringLiteral("play"));
        play->setDefault(true);
        // The page's other action buttons' pill, its symbol in the pill's ink.
        styleActionButton(play, theme);
        play->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("play.fill"),
                                                 color(theme, PaletteColor::accentInk), QSize(14, 14))));
        connect(play, &QPushButton::clicked, this, [this] { detach(playAlbum()); });
        m_playControl = play;
    } else if (m_failed) {
        const bool authorized = m_services.music && m_services.music->isAuthorized();
        m_playControl = label(authorized ? QStringLiteral("Album unavailable in Apple Music.")
                                         : QStringLiteral("Connect Apple Music in Settings."),
                              12, QFont::Normal, PaletteColor::textTertiary, theme, m_playSlot);
        m_playControl->setObjectName(QStringLiteral("unavailable"));
    } else {
        m_playControl = new ProgressSpinner(theme, 16, m_playSlot);
        m_playControl->setObjectName(QStringLiteral("lookingUp"));
    }
    m_playSlot->layout()->addWidget(m_playControl);
    // A child created after its parent has been shown starts hidden.
    m_playControl->show();
    // Made again whenever the lookup ends, after the rest of the page: the keyboard still meets
    // it where it stands, before Explore on Board.
    if (m_explore)
        QWidget::setTabOrder(m_playControl, m_explore);
    if (QLabel *year = findChild<QLabel *>(QStringLiteral("year"))) {
        // The year is optional within an optional album, so both are tested before the value is
        // read. 1997 becomes "·  1997"; without a year the label is hidden.
        const bool hasYear = m_record.album && m_record.album->releaseYear;
        year->setText(hasYear ? QStringLiteral("·  ") + QString::number(*m_record.album->releaseYear)
                              : QString());
        year->setVisible(hasYear);
    }
}

void BrowseAlbumPage::refreshTracks() {
    using namespace BrowsePageStyle;
    const QList<TrackPreviewItem> listed = rows();
    // True only between finding the album and getting its tracks, and only with no rows to show.
    // Before the album is found the spinner in the play slot does this job. When 12 tracks arrive,
    // listed has 12 rows, this turns false and the line is removed.
    const bool waiting = listed.isEmpty() && m_record.album && !m_tracksUnavailable && !m_failed;
    // An existing line is kept, since a new one on each refresh would start its delay again.
    if (waiting && !m_progress) {
        m_progress = new DelayedTrackProgress(m_services.theme, m_body->parentWidget());
        m_progress->setObjectName(QStringLiteral("delayedTrackProgress"));
        m_body->insertWidget(0, m_progress);
    } else if (!waiting && m_progress) {
        delete m_progress;
        m_progress = nullptr;
    }
    m_failureRow->setVisible(m_failed);

    const bool hasTracks = !m_tracks.isEmpty();
    m_trackHeading->setText(hasTracks ? QStringLiteral("Tracks") : QStringLiteral("Songs on your boards"));
    m_trackCount->setText(
        hasTracks ? QStringLiteral("%1 %2")
                        .arg(m_tracks.size())
                        .arg(m_tracks.size() == 1 ? QStringLiteral("track") : QStringLiteral("tracks"))
                  : QString());
    m_trackCount->setVisible(hasTracks);
    // Many refreshes change only the play control or a flag; the rows are then left as they are.
    if (m_trackList->rowModel()->tracks() != listed)
        m_trackList->setTracks(listed);
    m_trackList->setVisible(!listed.isEmpty());

    QLayout *plain = m_plainSongs->layout();
    // takeAt() hands the layout item over but leaves its widget alive, so both have to be deleted.
    while (QLayoutItem *item = plain->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &song : plainSongs()) {
        QLabel *line =
            label(song, 14, QFont::Normal, PaletteColor::textPrimary, m_services.theme, m_plainSongs);
        line->setContentsMargins(8, 6, 8, 6);
        plain->addWidget(line);
    }
    // Hides the heading along with the lists when the record has neither rows nor songs.
    m_trackBlock->setVisible(!listed.isEmpty() || !m_record.songs.isEmpty());
}

QCoro::Task<void> BrowseAlbumPage::playAlbum() {
    QCoro::Task<void> playing = playRecordAlbum(m_record, m_services.music);
    co_await playing;
}

QMenu *BrowseAlbumPage::makeAlbumBoardMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    fillAlbumBoardMenu(*menu);
    return menu;
}

// A menu from makeAlbumBoardMenu() belongs to the caller and can outlive the page, so its entries
// hold a QPointer and do nothing once the page is gone.
void BrowseAlbumPage::fillAlbumBoardMenu(QMenu &menu) {
    QPointer<BrowseAlbumPage> self(this);
    addBoardEntries(menu, QStringLiteral("Album"), m_services.boards,
                    [self](const std::optional<CanvasBoard> &board, bool research) {
                        if (!self)
                            return;
                        detach(self->addAlbumToBoard(board, research));
                    });
}

QCoro::Task<void> BrowseAlbumPage::addAlbumToBoard(std::optional<CanvasBoard> board, bool research) {
    QCoro::Task<void> adding = sendAlbumToBoard(m_hooks, m_record, m_services.music, board, research);
    co_await adding;
}

} // namespace lirn
