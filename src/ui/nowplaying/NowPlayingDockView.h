#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace lirn {

class MusicService;

/// The now-playing strip at the bottom of the window, for now plain: what is playing and the
/// two controls the window gives it. Its timeline, artwork and playback buttons are not built.
class NowPlayingDockView : public QFrame {
    Q_OBJECT
public:
    explicit NowPlayingDockView(MusicService *musicService, QWidget *parent = nullptr);

    std::function<void()> onFocusCurrentTrack;
    std::function<void()> onToggleExpandedPlayer;

    void refresh();
    QString nowPlayingText() const;

private:
    MusicService *m_music;
    QLabel *m_label;
};

} // namespace lirn
