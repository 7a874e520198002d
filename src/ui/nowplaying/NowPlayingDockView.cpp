#include "ui/nowplaying/NowPlayingDockView.h"

#include "music/MusicService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lirn {

NowPlayingDockView::NowPlayingDockView(MusicService *musicService, QWidget *parent)
    : QFrame(parent), m_music(musicService) {
    setObjectName(QStringLiteral("nowPlayingDock"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 6);
    m_label = new QLabel(this);
    auto *jump = new QPushButton(QStringLiteral("Jump to Track"), this);
    auto *expand = new QPushButton(QStringLiteral("Player"), this);
    jump->setFlat(true);
    expand->setFlat(true);
    row->addWidget(m_label, 1);
    row->addWidget(jump);
    row->addWidget(expand);
    connect(jump, &QPushButton::clicked, this, [this] {
        if (onFocusCurrentTrack)
            onFocusCurrentTrack();
    });
    connect(expand, &QPushButton::clicked, this, [this] {
        if (onToggleExpandedPlayer)
            onToggleExpandedPlayer();
    });
    if (m_music) {
        connect(m_music, &MusicService::currentTitleChanged, this, [this] { refresh(); });
        connect(m_music, &MusicService::currentSubtitleChanged, this, [this] { refresh(); });
        connect(m_music, &MusicService::isPlayingChanged, this, [this] { refresh(); });
    }
    refresh();
}

QString NowPlayingDockView::nowPlayingText() const {
    if (!m_music || !m_music->currentTitle())
        return QStringLiteral("Nothing playing");
    QString text = *m_music->currentTitle();
    if (m_music->currentSubtitle() && !m_music->currentSubtitle()->isEmpty())
        text += QStringLiteral(" — ") + *m_music->currentSubtitle();
    return text;
}

void NowPlayingDockView::refresh() {
    m_label->setText(nowPlayingText());
}

} // namespace lirn
