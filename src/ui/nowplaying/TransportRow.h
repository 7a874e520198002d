#pragma once

#include "ui/nowplaying/PlayPauseButton.h"
#include "ui/window/PaletteColor.h"

#include <QSize>

class QHBoxLayout;
class QWidget;

namespace lirn {

class MusicPlayback;
class SymbolButton;
class Theme;

// The previous / play-pause / next row the dock and the expanded player both show; its buttons
// drive the player directly, so the two views only size and place it.
struct TransportRow {
    struct Style {
        int spacing = 0;
        PaletteColor tint = PaletteColor::textPrimary;
        double glyphSize = 0;
        QSize frame;
        PlayPauseButton::Sizes playPause;
    };

    static TransportRow build(MusicPlayback *playback, Theme *theme, const Style &style, QWidget *parent);

    QHBoxLayout *layout = nullptr;
    SymbolButton *previous = nullptr;
    PlayPauseButton *playPause = nullptr;
    SymbolButton *next = nullptr;
};

} // namespace lirn
