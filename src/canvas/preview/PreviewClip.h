#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QAudioOutput;
class QMediaPlayer;

namespace lirn {

/// One preview clip played from memory, for at most a given time. Loading is asynchronous:
/// after play() it emits exactly one of started() and failed(), and after started() it emits
/// ended() once the clip has run its course or the time limit is reached. Deleting it stops
/// the sound and all signals.
class PreviewClip : public QObject {
    Q_OBJECT
public:
    /// How long the engine may take to open a clip before it counts as unplayable.
    static constexpr int loadTimeoutMs = 10000;

    explicit PreviewClip(const QByteArray &data, QObject *parent = nullptr);
    ~PreviewClip() override;

    /// Opens the clip and starts it, to stop after maximumMs at the latest.
    void play(int maximumMs);
    /// Silences the clip at once; no signal follows.
    void stop();
    bool isPlaying() const { return m_started && !m_done; }
    /// The clip's length as the engine reports it; 0 while unknown.
    qint64 durationMs() const;

signals:
    void started();
    void failed();
    void ended();

private:
    void onStatusChanged();
    void onPlaying();
    void fail();
    void finish();
    /// A clip that stops after it has started playing has ended; one that stops before failed.
    void finishOrFail();
    void armLimit();

    QBuffer m_data;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer m_loadTimeout;
    QTimer m_limit;
    QElapsedTimer m_playingFor;
    int m_maximumMs = 0;
    bool m_requested = false;
    bool m_started = false;
    bool m_done = false;
};

} // namespace lirn
