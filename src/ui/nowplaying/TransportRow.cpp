/*
 * Builds the previous, play-pause and next buttons and connects each click to one playback call.
 * The buttons become children of the caller's widget, while the layout comes back without a
 * parent, so the caller has to put it into its own layout or widget.
 */
#include "ui/nowplaying/TransportRow.h"

#include "core/Detach.h"
#include "music/MusicPlayback.h"
#include "ui/nowplaying/SymbolButton.h"

#include <QHBoxLayout>
#include <QPointer>

namespace lirn {

TransportRow TransportRow::build(MusicPlayback *playback, Theme *theme, const Style &style, QWidget *parent) {
    TransportRow row;
    row.layout = new QHBoxLayout;
    row.layout->setSpacing(style.spacing);
    row.previous = new SymbolButton(theme, QStringLiteral("backward.fill"), style.tint, style.glyphSize,
                                    style.frame, parent);
    row.playPause = new PlayPauseButton(playback, theme, style.playPause, parent);
    row.next = new SymbolButton(theme, QStringLiteral("forward.fill"), style.tint, style.glyphSize,
                                style.frame, parent);
    // The equal stretches at both ends keep the three buttons centred in whatever width the row
    // gets.
    row.layout->addStretch(1);
    row.layout->addWidget(row.previous);
    row.layout->addWidget(row.playPause);
    row.layout->addWidget(row.next);
    row.layout->addStretch(1);

    // One task per press, neither kept nor awaited: the outcome shows through the playback state.
    const QPointer<MusicPlayback> music(playback);
    // The button is also the context object, so the connection ends with it; the guarded pointer
    // makes a click after the player is gone do nothing.
    QObject::connect(row.previous, &QAbstractButton::clicked, row.previous, [music] {
        if (music)
            detach(music->previousTrack());
    });
    QObject::connect(row.playPause, &QAbstractButton::clicked, row.playPause, [music] {
        if (music)
            detach(music->togglePlayPause());
    });
    QObject::connect(row.next, &QAbstractButton::clicked, row.next, [music] {
        if (music)
            detach(music->nextTrack());
    });
    return row;
}

} // namespace lirn
