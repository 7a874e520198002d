/*
 * Builds the fixed-height playback bar and keeps its texts, visibility and queue count in step
 * with the music service. The constructor creates three columns, then wires the buttons; title,
 * subtitle, album, queue and theme signals all end in refresh(), which reads everything anew. The
 * favourite star and the artwork follow the service through their own connections, so refresh()
 * leaves their content alone. Clicks on the title block arrive through an event filter and share
 * focusTrack() with the Jump button, while artwork and Expand share toggleExpanded(). The service
 * and the theme may both be null.
 */
#include "ui/nowplaying/NowPlayingDockView.h"

#include "music/MusicService.h"
#include "ui/nowplaying/FavoriteButton.h"
#include "ui/nowplaying/NowPlayingArtwork.h"
#include "ui/nowplaying/PlayPauseButton.h"
#include "ui/nowplaying/PlaybackTimeline.h"
#include "ui/nowplaying/QueuePopover.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/nowplaying/TransportRow.h"
#include "ui/window/ElidedLabel.h"
#include "ui/window/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace lirn {

namespace {

ElidedLabel *textLine(QWidget *parent, int pixelSize, QFont::Weight weight) {
    // Single lines: a long title ends in "…" rather than being cut off.
    auto *label = new ElidedLabel(parent);
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // Titles come from outside the program, so characters such as < and & must appear as written
    // and not be read as markup.
    label->setTextFormat(Qt::PlainText);
    // The mouse has to reach the title block behind the label, because that is the widget the
    // event filter watches.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

NowPlayingDockView::NowPlayingDockView(MusicService *musicService, QWidget *parent, Theme *theme)
    : QFrame(parent), m_music(musicService), m_theme(theme) {
    setObjectName(QStringLiteral("nowPlayingDock"));
    setFixedHeight(72);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(14, 0, 14, 0);
    bar->setSpacing(16);

    // Left: artwork, title block, favourite.
    auto *left = new QWidget(this);
    left->setMinimumWidth(210);
    left->setMaximumWidth(290);
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(12);
    m_artwork = new NowPlayingArtwork(musicService, theme, 48, 4, true, left);
    connect(m_artwork, &NowPlayingArtwork::clicked, this, &NowPlayingDockView::toggleExpanded);
    m_titleBlock = new QWidget(left);
    m_titleBlock->setCursor(Qt::PointingHandCursor);
    m_titleBlock->installEventFilter(this);
    auto *titleColumn = new QVBoxLayout(m_titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    m_title = textLine(m_titleBlock, 13, QFont::Medium);
    m_subtitle = textLine(m_titleBlock, 12, QFont::Normal);
    titleColumn->addStretch(1);
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_subtitle);
    titleColumn->addStretch(1);
    m_favorite = new FavoriteButton(musicService, theme, 13, true, left);
    leftRow->addWidget(m_artwork);
    leftRow->addWidget(m_titleBlock, 1);
    leftRow->addWidget(m_favorite);

    // Centre: the transport row over the compact timeline.
    auto *centre = new QWidget(this);
    centre->setMinimumWidth(320);
    centre->setMaximumWidth(500);
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 2, 0, 6);
    centreColumn->setSpacing(5);
    // Without a service the transport row and the timeline are still built, with a null playback.
    MusicPlayback *playback = musicService ? musicService->playback() : nullptr;
    const TransportRow transport = TransportRow::build(
        playback, theme, {20, PaletteColor::textSecondary, 13, QSize(24, 24), PlayPauseButton::dockSizes()},
        centre);
    m_previous = transport.previous;
    m_playPause = transport.playPause;
    m_next = transport.next;
    centreColumn->addLayout(transport.layout);
    m_timeline = new PlaybackTimeline(playback, theme, false, centre);
    centreColumn->addWidget(m_timeline);

    // Right: Jump, Up Next, Expand.
    auto *right = new QWidget(this);
    right->setMinimumWidth(210);
    right->setMaximumWidth(290);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(10);
    // These buttons carry only a glyph, so the help text doubles as the name a screen reader
    // speaks. The lambda captures by reference and is used only inside this constructor.
    auto chrome = [&](const QString &symbol, const QString &help) {
        auto *button =
            new SymbolButton(theme, symbol, PaletteColor::textSecondary, 12.5, QSize(30, 28), right);
        button->setToolTip(help);
        button->setAccessibleName(help);
        return button;
    };
    m_jump = chrome(QStringLiteral("scope"), tr("Jump to Track (Ctrl+J)"));
    m_upNext = chrome(QStringLiteral("list.bullet"), tr("Up Next"));
    m_expand = chrome(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Expanded player"));
    rightRow->addStretch(1);
    rightRow->addWidget(m_jump);
    rightRow->addWidget(m_upNext);
    rightRow->addWidget(m_expand);

    // Equal shares: in a narrow window the side columns reach their widest (and the title
    // block shows its whole line) before the centre grows past its narrowest.
    bar->addWidget(left, 1);
    bar->addStretch(0);
    bar->addWidget(centre, 1);
    bar->addStretch(0);
    bar->addWidget(right, 1);

    // The cast gives the list one element type, since a FavoriteButton pointer beside SymbolButton
    // pointers would not let it be deduced.
    for (SymbolButton *button :
         {static_cast<SymbolButton *>(m_favorite), m_previous, m_next, m_jump, m_upNext, m_expand})
        button->setTakesKeyboard(true);
    m_playPause->setTakesKeyboard(true);

    connect(m_jump, &QAbstractButton::clicked, this, &NowPlayingDockView::focusTrack);
    connect(m_expand, &QAbstractButton::clicked, this, &NowPlayingDockView::toggleExpanded);
    // The flag, not the popover's visibility, decides which way a click goes.
    connect(m_upNext, &QAbstractButton::clicked, this, [this] { setShowQueuePopover(!m_showQueuePopover); });

    if (m_music) {
        for (auto signal : {&MusicPlayback::currentTitleChanged, &MusicPlayback::currentSubtitleChanged,
                            &MusicPlayback::currentAlbumTitleChanged, &MusicPlayback::queueItemsChanged})
            connect(m_music->playback(), signal, this, &NowPlayingDockView::refresh);
    }
    // Label colours are written into style sheets as fixed values, so a theme change needs the
    // full refresh and not just a repaint.
    if (m_theme)
        connect(m_theme, &Theme::changed, this, &NowPlayingDockView::refresh);
    // Has to stay last: refresh() uses the labels, the artwork and the right-hand buttons, whose
    // pointers have no value until the code above sets them.
    refresh();
}

QString NowPlayingDockView::titleText() const {
    return m_music && m_music->playback()->currentTitle() ? *m_music->playback()->currentTitle()
                                                          : tr("Not Playing");
}

QString NowPlayingDockView::subtitleText() const {
    const std::optional<QString> subtitle = m_music ? m_music->playback()->currentSubtitle() : std::nullopt;
    if (!subtitle || subtitle->isEmpty())
        return tr("Double-click a music card to play");
    // m_music needs no test from here on, as a subtitle can only have come from an existing
    // service.
    const std::optional<QString> album = m_music->playback()->currentAlbumTitle();
    if (!album || album->isEmpty())
        return *subtitle;
    const std::optional<QString> title = m_music->playback()->currentTitle();
    // An album named like its track adds nothing, whatever the case of the letters: subtitle
    // "Artist" with title "Echo" and album "ECHO" stays "Artist", while album "Waves" gives
    // "Artist", a dash and "Waves".
    if (title && title->toLower() == album->toLower())
        return *subtitle;
    return *subtitle + QStringLiteral(" \u2014 ") + *album;
}

// Unlike subtitleText(), this leaves out the album and never includes the double-click hint, so an
// idle player reads just as "Not Playing".
QString NowPlayingDockView::nowPlayingText() const {
    if (!m_music || !m_music->playback()->currentTitle())
        return titleText();
    const std::optional<QString> subtitle = m_music->playback()->currentSubtitle();
    return subtitle && !subtitle->isEmpty() ? titleText() + QStringLiteral(" \u2014 ") + *subtitle
                                            : titleText();
}

void NowPlayingDockView::refresh() {
    const bool dark = m_theme && m_theme->isDark();
    // A title, even an empty one, is what counts as a loaded track throughout this class; the
    // click actions test the same condition.
    const bool loaded = m_music && m_music->playback()->currentTitle();
    m_title->setFullText(titleText());
    m_subtitle->setFullText(subtitleText());
    m_title->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(paletteColor(PaletteColor::textPrimary, dark).name(QColor::HexArgb)));
    m_subtitle->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(paletteColor(PaletteColor::textSecondary, dark).name(QColor::HexArgb)));
    m_artwork->setToolTip(loaded ? tr("Expand player") : QString());
    m_titleBlock->setToolTip(loaded ? tr("Jump to card on board") : QString());
    m_jump->setVisible(loaded);
    m_expand->setVisible(loaded);
    m_upNext->setCount(m_music ? int(m_music->playback()->queueItems().size()) : 0);
    update();
}

// Jump and Expand are listed even while refresh() keeps them hidden, so the order stays the same
// whether or not a track is loaded.
QList<QWidget *> NowPlayingDockView::keyboardStops() const {
    return {m_favorite, m_previous, m_playPause, m_next, m_jump, m_upNext, m_expand};
}

void NowPlayingDockView::setShowQueuePopover(bool show) {
    // Repeating the current state does nothing, so an open popover is not popped up a second time.
    if (show == m_showQueuePopover)
        return;
    m_showQueuePopover = show;
    if (show) {
        // Created at the first showing and kept for later ones; as a child of the dock it is
        // destroyed with it. Until then queuePopover() returns null.
        if (!m_popover) {
            m_popover = new QueuePopover(m_music ? m_music->playback() : nullptr, m_theme, this);
            // The popover can close without setShowQueuePopover(). Were the flag left true, the
            // next click on Up Next would only try to hide it, and a second click would be needed
            // to open it.
            connect(m_popover, &QueuePopover::dismissed, this, [this] { m_showQueuePopover = false; });
        }
        m_popover->popUp(m_upNext);
    } else if (m_popover) {
        m_popover->hide();
    }
}

void NowPlayingDockView::focusTrack() {
    // The callback is set by the owner and may be empty; calling an empty std::function throws,
    // hence the test. Without a track there is no card to go to.
    if (m_music && m_music->playback()->currentTitle() && onFocusCurrentTrack)
        onFocusCurrentTrack();
}

void NowPlayingDockView::toggleExpanded() {
    if (m_music && m_music->playback()->currentTitle() && onToggleExpandedPlayer)
        onToggleExpandedPlayer();
}

bool NowPlayingDockView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_titleBlock && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left release inside the block counts, so dragging away before letting go cancels
        // the jump.
        if (mouse->button() == Qt::LeftButton && m_titleBlock->rect().contains(mouse->position().toPoint()))
            focusTrack();
        // Every release on the block ends here, including other buttons and those outside it; the
        // block itself does not see them.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void NowPlayingDockView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The fill covers the whole bar, and QFrame's own painting is not called, so a frame style set
    // on this widget would not show.
    painter.fillRect(rect(), paletteColor(PaletteColor::dockBackground, m_theme && m_theme->isDark()));
}

} // namespace lirn
