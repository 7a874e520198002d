/*
 * Keeps a star button in step with the playing track and the user's favourites. Signals from
 * playback, authorization and the favourites all lead to refresh(), which reads everything again
 * from the music service, so no state is pieced together from single signals. A click goes the
 * other way: toggle() takes a snapshot of the track, announces it and hands it to the favourites.
 * The click itself leaves the glyph alone; the star follows when the favourites signal a change.
 */
#include "ui/nowplaying/FavoriteButton.h"

#include "core/Detach.h"
#include "music/MusicService.h"

namespace lirn {

FavoriteButton::FavoriteButton(MusicService *musicService, Theme *theme, double glyphSize, bool withHelp,
                               QWidget *parent)
    : SymbolButton(theme, QStringLiteral("star"), PaletteColor::textTertiary, glyphSize,
                   QSize(int(glyphSize) + 8, int(glyphSize) + 8), parent),
      m_music(musicService), m_withHelp(withHelp) {
    connect(this, &QAbstractButton::clicked, this, &FavoriteButton::toggle);
    if (m_music) {
        // The three signals must share one signature to fit a single initializer list;
        // authorizationStatusChanged belongs to MusicService itself and is connected on its own.
        for (auto signal : {&MusicPlayback::currentMusicKitIDChanged, &MusicPlayback::currentTitleChanged,
                            &MusicPlayback::currentSubtitleChanged})
            connect(m_music->playback(), signal, this, &FavoriteButton::refresh);
        connect(m_music, &MusicService::authorizationStatusChanged, this, &FavoriteButton::refresh);
        for (auto signal :
             {&MusicFavorites::favoriteIDsChanged, &MusicFavorites::favoriteSubtitlesByTitleChanged})
            connect(m_music->favorites(), signal, this, &FavoriteButton::refresh);
    }
    // The connections report only later changes, so the state already there is read here; without
    // a service this hides the star.
    refresh();
}

bool FavoriteButton::isShownFor(const MusicService &music) {
    return music.playback()->currentMusicKitID() && !music.playback()->currentMusicKitID()->isEmpty() &&
           music.isAuthorized();
}

MusicItemSummary FavoriteButton::playingItem(const MusicService &music) {
    MusicItemSummary item;
    item.id = music.playback()->currentMusicKitID().value_or(QString());
    item.kind = CanvasNodeKind::song;
    item.title = music.playback()->currentTitle().value_or(QString());
    item.subtitle = music.playback()->currentSubtitle().value_or(QString());
    if (music.playback()->currentArtworkURL())
        item.artworkURLString = music.playback()->currentArtworkURL()->toString();
    item.durationSeconds = music.playback()->playbackDuration();
    item.accentHex = MusicService::defaultAccentHex();
    return item;
}

// The glyph and m_isFavorite are brought up to date even while the star is hidden, so it is right
// when shown again.
void FavoriteButton::refresh() {
    if (!m_music) {
        setVisible(false);
        return;
    }
    setVisible(isShownFor(*m_music));
    m_isFavorite = m_music->favorites()->isFavorite(m_music->playback()->currentMusicKitID(),
                                                    m_music->playback()->currentTitle(),
                                                    m_music->playback()->currentSubtitle());
    setSymbolName(m_isFavorite ? QStringLiteral("star.fill") : QStringLiteral("star"));
    setSymbolColor(m_isFavorite ? PaletteColor::accent : PaletteColor::textTertiary);
    if (m_withHelp)
        setToolTip(m_isFavorite ? tr("Remove from Apple Music Favorites") : tr("Favorite in Apple Music"));
}

void FavoriteButton::toggle() {
    if (!m_music)
        return;
    // All five values are taken at the click: an id from one track never meets another
    // track's title, even when the track changed since the star was drawn.
    const MusicItemSummary item = playingItem(*m_music);
    // Stored before the signal goes out, so a slot that asks lastRequest() already finds this
    // click.
    m_lastRequest = item;
    emit favoriteRequested(item);
    detach(m_music->favorites()->toggleFavorite(item));
}

} // namespace lirn
