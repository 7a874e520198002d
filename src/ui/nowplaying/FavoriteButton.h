#pragma once

#include "music/MusicItemSummary.h"
#include "ui/nowplaying/SymbolButton.h"

#include <optional>

namespace lirn {

class MusicService;

/// The star of the playing track: filled in the accent for a favourite, outlined otherwise. A
/// click toggles the favourite in Apple Music for the track playing at that moment.
class FavoriteButton : public SymbolButton {
    Q_OBJECT
public:
    FavoriteButton(MusicService *musicService, Theme *theme, double glyphSize, bool withHelp,
                   QWidget *parent = nullptr);

    /// The star is shown: a track with a MusicKit id plays and Apple Music is authorized.
    static bool isShownFor(const MusicService &music);
    /// The playing track as the favourite toggle takes it, every value read now: id, kind song,
    /// title, subtitle, artwork address and duration all belong to one and the same track.
    static MusicItemSummary playingItem(const MusicService &music);

    bool isFavorite() const { return m_isFavorite; }
    /// What the last click handed to the toggle.
    const std::optional<MusicItemSummary> &lastRequest() const { return m_lastRequest; }
    /// Re-reads the service (shown, state, glyph and help text).
    void refresh();

signals:
    void favoriteRequested(const lirn::MusicItemSummary &item);

private:
    void toggle();

    MusicService *m_music;
    bool m_withHelp;
    bool m_isFavorite = false;
    std::optional<MusicItemSummary> m_lastRequest;
};

} // namespace lirn
