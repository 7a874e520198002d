#include "canvas/preview/PreviewClip.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

#include <algorithm>

namespace lirn {

PreviewClip::PreviewClip(const QByteArray &data, QObject *parent)
    : QObject(parent), m_player(new QMediaPlayer(this)) {
    m_data.setData(data);
    // Without any sound device there is nothing to play to; the clip then runs silently on
    // the engine's own clock where the engine can, so the page's states stay the same.
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    m_loadTimeout.setSingleShot(true);
    m_limit.setSingleShot(true);
    connect(&m_loadTimeout, &QTimer::timeout, this, &PreviewClip::fail);
    connect(&m_limit, &QTimer::timeout, this, &PreviewClip::finish);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PreviewClip::onStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &PreviewClip::finishOrFail);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            onPlaying();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this] {
        if (m_started && !m_done)
            armLimit();
    });
}

PreviewClip::~PreviewClip() {
    m_done = true;
    m_player->stop();
}

qint64 PreviewClip::durationMs() const {
    return m_player->duration();
}

void PreviewClip::play(int maximumMs) {
    if (m_requested)
        return;
    m_requested = true;
    m_maximumMs = std::max(0, maximumMs);
    if (m_data.data().isEmpty() || !m_data.open(QIODevice::ReadOnly)) {
        QTimer::singleShot(0, this, &PreviewClip::fail);
        return;
    }
    m_loadTimeout.start(loadTimeoutMs);
    // The engine needs some address beside the stream to open it; the bytes are typed by
    // their content.
    m_player->setSourceDevice(&m_data, QUrl(QStringLiteral("preview-clip")));
}

void PreviewClip::stop() {
    m_done = true;
    m_loadTimeout.stop();
    m_limit.stop();
    m_player->stop();
}

void PreviewClip::onStatusChanged() {
    if (m_done)
        return;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        if (!m_started)
            m_player->play();
        break;
    case QMediaPlayer::InvalidMedia:
        fail();
        break;
    case QMediaPlayer::EndOfMedia:
        finishOrFail();
        break;
    default:
        break;
    }
}

void PreviewClip::onPlaying() {
    if (m_done || m_started)
        return;
    m_started = true;
    m_loadTimeout.stop();
    m_playingFor.start();
    armLimit();
    emit started();
}

void PreviewClip::armLimit() {
    const qint64 duration = m_player->duration();
    // The limit counts from the start of playback, also when the length becomes known later.
    const qint64 wait = duration > 0 ? std::min<qint64>(duration, m_maximumMs) : m_maximumMs;
    m_limit.start(static_cast<int>(std::max<qint64>(0, wait - m_playingFor.elapsed())));
}

void PreviewClip::fail() {
    if (m_done)
        return;
    stop();
    emit failed();
}

void PreviewClip::finish() {
    if (m_done)
        return;
    stop();
    emit ended();
}

void PreviewClip::finishOrFail() {
    if (m_started)
        finish();
    else
        fail();
}

} // namespace lirn
