/*
 * Builds the expanded player's widgets once and then keeps them in step with playback through
 * signals. Text, chip and queue changes run through refresh() into refreshDetails(), which
 * rebuilds the panes of the details popover. Showing the player, or a new task key while it is
 * visible, starts a coroutine that asks the bridge for the card's context; a generation counter
 * lets only the newest answer reach setCardContext(). Opening and closing also hand the keyboard
 * over: showEvent() notes the button that had it and close() gives it back.
 */
#include "ui/nowplaying/ExpandedNowPlayingView.h"

#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicService.h"
#include "ui/nowplaying/FavoriteButton.h"
#include "ui/nowplaying/NowPlayingArtwork.h"
#include "ui/nowplaying/PlayPauseButton.h"
#include "ui/nowplaying/PlaybackTimeline.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/nowplaying/TransportRow.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace lirn {

namespace {

// The size is in pixels, not points, so the lines keep their proportion to the pixel sizes used
// for the artwork and spacing. The parent owns the label.
ElidedLabel *textLine(QWidget *parent, int size, QFont::Weight weight) {
    auto *label = new ElidedLabel(parent);
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// HexArgb writes the colour as #AARRGGBB, so a palette colour that is partly transparent keeps its
// alpha in the style sheet. Each call replaces the label's whole style sheet.
void colourText(QLabel *label, PaletteColor color, bool dark) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(paletteColor(color, dark).name(QColor::HexArgb)));
}

} // namespace

// The order matters towards the end: styling needs the labels, chip and popover to exist, and the
// closing refresh() writes to nearly every widget made here. The callbacks such as onClose are
// still empty at this point and are tested when they are used, so the owner may set them
// afterwards.
ExpandedNowPlayingView::ExpandedNowPlayingView(MusicService *musicService, TldrawCanvasBridge *bridge,
                                               Theme *theme, QWidget *parent)
    : QWidget(parent), m_music(musicService), m_bridge(bridge), m_theme(theme) {
    setObjectName(QStringLiteral("expandedPlayer"));
    setFocusPolicy(Qt::StrongFocus);

    // The main row: artwork and the information column.
    m_mainRow = new QHBoxLayout(this);
    m_mainRow->setContentsMargins(40, 0, 40, 0);
    m_mainRow->addStretch(1);
    m_artwork = new NowPlayingArtwork(musicService, theme, 360, 12, false, this);
    m_mainRow->addWidget(m_artwork, 0, Qt::AlignVCenter);
    m_info = new QWidget(this);
    m_info->setMaximumWidth(420);
    auto *info = new QVBoxLayout(m_info);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(26);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(7);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_title = textLine(m_info, 32, QFont::DemiBold);
    QFont titleFont = m_title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    m_title->setFont(titleFont);
    m_title->setMaximumLines(2);
    m_favorite = new FavoriteButton(musicService, theme, 16, false, m_info);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_favorite, 0, Qt::AlignVCenter);
    titleBlock->addLayout(titleRow);
    m_subtitle = textLine(m_info, 18, QFont::Normal);
    m_album = textLine(m_info, 14, QFont::Normal);
    titleBlock->addWidget(m_subtitle);
    titleBlock->addWidget(m_album);
    info->addLayout(titleBlock);
    // Without a music service the timeline and the transport are built with a null playback, and
    // no playback signals are connected below.
    MusicPlayback *playback = musicService ? musicService->playback() : nullptr;
    m_timeline = new PlaybackTimeline(playback, theme, true, m_info);
    info->addWidget(m_timeline);
    const TransportRow transport = TransportRow::build(
        playback, theme, {32, PaletteColor::textPrimary, 20, QSize(32, 32), PlayPauseButton::expandedSizes()},
        m_info);
    m_previous = transport.previous;
    m_playPause = transport.playPause;
    m_next = transport.next;
    info->addLayout(transport.layout);
    // The column takes the room beside the artwork up to its greatest width; the stretches on
    // either side share only what is left, so the row stays centred.
    m_mainRow->addWidget(m_info, 1000, Qt::AlignVCenter);
    m_mainRow->addStretch(1);

    // The header over the row: board chip, details, close.
    m_header = new QWidget(this);
    // The header belongs to no layout of the player. It floats over the main row, and
    // resizeEvent() gives it its place and width.
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(28, 22, 28, 0);
    m_chip = new QPushButton(m_header);
    m_chip->setCursor(Qt::PointingHandCursor);
    m_details = new QPushButton(m_header);
    m_details->setCursor(Qt::PointingHandCursor);
    m_close = new SymbolButton(theme, QStringLiteral("chevron.down"), PaletteColor::textSecondary, 14,
                               QSize(32, 32), m_header);
    m_close->setToolTip(tr("Close expanded player (Esc)"));
    header->addWidget(m_chip);
    header->addStretch(1);
    header->addWidget(m_details);
    header->addWidget(m_close);

    // As a Qt::Popup the frame is a window of its own: a click outside closes it without going
    // through setShowingDetails(), so its visibility is asked of the widget and not kept in a
    // flag.
    m_detailsPopover = new QFrame(this, Qt::Popup);
    m_detailsPopover->setObjectName(QStringLiteral("detailsPopover"));
    auto *popoverColumn = new QVBoxLayout(m_detailsPopover);
    popoverColumn->setContentsMargins(18, 18, 18, 18);
    m_panes = new ExpandedPlayerPanes(theme, m_detailsPopover);
    popoverColumn->addWidget(m_panes);
    styleHeader();
    styleDetailsPopover();
    if (m_theme) {
        // The player is made once: its texts and chip take the new colours, and its notes and
        // queue, built in the colours of their time, are built again with the popover's fill.
        connect(m_theme, &Theme::changed, this, [this] {
            styleHeader();
            styleDetailsPopover();
            refreshDetails();
        });
    }
    m_panes->onSelectTab = [this](RightTab tab) { setRightTab(tab); };
    m_panes->onPlayNeighbor = [this](const WebCardConnectionSummary &connection) {
        if (onPlayNeighbor)
            onPlayNeighbor(connection);
    };

    // The cast gives the braced list one element type; without it the FavoriteButton pointer and
    // the SymbolButton pointers would not deduce to a common one.
    for (SymbolButton *button : {static_cast<SymbolButton *>(m_favorite), m_previous, m_next, m_close})
        button->setTakesKeyboard(true);
    m_playPause->setTakesKeyboard(true);

    connect(m_chip, &QPushButton::clicked, this, [this] {
        if (onJumpToBoard)
            onJumpToBoard();
    });
    connect(m_details, &QPushButton::clicked, this, [this] { setShowingDetails(!isShowingDetails()); });
    connect(m_close, &QAbstractButton::clicked, this, &ExpandedNowPlayingView::close);
    if (m_music) {
        // These signals can share one loop because their member pointers have the same type. Each
        // of them repeats the whole refresh(), so a song change that emits several refreshes
        // several times.
        for (auto signal : {&MusicPlayback::currentTitleChanged, &MusicPlayback::currentSubtitleChanged,
                            &MusicPlayback::currentAlbumTitleChanged, &MusicPlayback::sourceBoardNameChanged,
                            &MusicPlayback::queueItemsChanged, &MusicPlayback::currentArtworkChanged})
            connect(m_music->playback(), signal, this, &ExpandedNowPlayingView::refresh);
        // The three parts of taskKey(). The title is in both loops: refresh() shows it, and
        // keyChanged() decides whether the card's context must be asked for again.
        for (auto signal : {&MusicPlayback::sourceShapeIDChanged, &MusicPlayback::currentMusicKitIDChanged,
                            &MusicPlayback::currentTitleChanged})
            connect(m_music->playback(), signal, this, &ExpandedNowPlayingView::keyChanged);
    }
    refresh();
}

ExpandedNowPlayingView::~ExpandedNowPlayingView() {
    // A card-context request still waiting drops its result.
    ++m_contextGeneration;
}

// The smallest of 43% of the width, 540 and 72% of the height, rounded down. An area of 1000 × 900
// gives min(430, 540, 648) = 430; at 1600 × 900 the cap wins with min(688, 540, 648) = 540.
int ExpandedNowPlayingView::artworkSide(double w, double h) {
    return int(std::floor(std::min({w * 0.43, 540.0, h * 0.72})));
}

// 6% of the width, at most 76: 1000 gives 60, while 1600 would give 96 and is cut to 76.
int ExpandedNowPlayingView::artworkGap(double w) {
    return int(std::floor(std::min(w * 0.06, 76.0)));
}

// An absent part and an empty one give the same key. A shape "s1" without a MusicKit id and with
// the title "Song" gives "s1||Song"; with nothing set the key is "||", which still differs from
// the empty m_lastKey of a new player.
QString ExpandedNowPlayingView::taskKey(const MusicService &music) {
    return music.playback()->sourceShapeID().value_or(QString()) + u'|' +
           music.playback()->currentMusicKitID().value_or(QString()) + u'|' +
           music.playback()->currentTitle().value_or(QString());
}

// A context that is present but has neither notes nor connections counts as having none.
bool ExpandedNowPlayingView::hasLinerNotes(const std::optional<WebCardContext> &context) {
    return context && (!context->notes.isEmpty() || !context->connections.isEmpty());
}

// Only the first entry marked current counts. With B current, A B C D gives C D; when the current
// entry is the last, the result is empty.
QList<QueueDisplayItem> ExpandedNowPlayingView::upcomingItems(const QList<QueueDisplayItem> &queue) {
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue[i].isCurrent)
            return queue.mid(i + 1);
    }
    return queue;
}

// A count of 0 means that no number is shown, so notes without a queue read just "Liner Notes".
// With notes and three entries the button reads "Notes & Queue 3"; with neither there is no label
// and refreshDetails() hides the button.
std::optional<ExpandedNowPlayingView::DetailsLabel> ExpandedNowPlayingView::detailsLabel(bool hasLinerNotes,
                                                                                         qsizetype upcoming) {
    if (hasLinerNotes && upcoming > 0)
        return DetailsLabel{QStringLiteral("Notes & Queue"), QStringLiteral("text.alignleft"), int(upcoming)};
    if (hasLinerNotes)
        return DetailsLabel{QStringLiteral("Liner Notes"), QStringLiteral("text.alignleft"), 0};
    if (upcoming > 0)
        return DetailsLabel{QStringLiteral("Up Next"), QStringLiteral("list.bullet"), int(upcoming)};
    return std::nullopt;
}

// Only an absent title turns into "Not Playing"; a title that is present but empty is shown as it
// is.
QString ExpandedNowPlayingView::titleText() const {
    return m_music && m_music->playback()->currentTitle() ? *m_music->playback()->currentTitle()
                                                          : tr("Not Playing");
}

QString ExpandedNowPlayingView::subtitleText() const {
    return m_music ? m_music->playback()->currentSubtitle().value_or(QString()) : QString();
}

// paintEvent() scales the artwork's image only when this holds, so hasImage() must stay part of
// the test.
bool ExpandedNowPlayingView::showsBackdrop() const {
    return m_music && m_music->playback()->currentArtwork() && m_artwork->hasImage();
}

// Pressing the tab already chosen stops here, which spares rebuilding the panes and losing their
// scroll position.
void ExpandedNowPlayingView::setRightTab(RightTab tab) {
    if (tab == m_rightTab)
        return;
    m_rightTab = tab;
    refreshDetails();
}

// The tab is only ever turned towards the notes here. A card without notes leaves m_rightTab as it
// was, even on linerNotes, and the panes then show the queue because showsLinerNotes() also asks
// for notes.
void ExpandedNowPlayingView::setCardContext(const std::optional<WebCardContext> &context) {
    m_cardContext = context;
    if (hasLinerNotes(context))
        m_rightTab = RightTab::linerNotes;
    refreshDetails();
}

bool ExpandedNowPlayingView::isShowingDetails() const {
    return m_detailsPopover->isVisible();
}

// The content is rebuilt first, then measured, and only then moved, because the position depends
// on the final width.
void ExpandedNowPlayingView::setShowingDetails(bool show) {
    if (!show) {
        m_detailsPopover->hide();
        return;
    }
    refreshDetails();
    m_detailsPopover->adjustSize();
    // The popover is a top-level window, so it is placed in global coordinates: its right edge
    // meets the button's, 6 pixels below it. With the button's right edge at x = 900 and a popover
    // 380 wide, the left edge lands at 520.
    const QPoint below = m_details->mapToGlobal(QPoint(m_details->width(), m_details->height() + 6));
    m_detailsPopover->move(below.x() - m_detailsPopover->width(), below.y());
    m_detailsPopover->show();
}

// Copies the playback's present values into the labels and the chip. It does not ask for a new
// card context; that is left to keyChanged() and showEvent().
void ExpandedNowPlayingView::refresh() {
    m_title->setFullText(titleText());
    m_subtitle->setFullText(subtitleText());
    const std::optional<QString> album = m_music ? m_music->playback()->currentAlbumTitle() : std::nullopt;
    m_album->setFullText(album.value_or(QString()));
    // Hidden rather than left blank, so that the layout gives an absent album no line and no
    // spacing.
    m_album->setVisible(album && !album->isEmpty());
    const std::optional<QString> board = m_music ? m_music->playback()->sourceBoardName() : std::nullopt;
    m_chip->setVisible(board && !board->isEmpty());
    m_chip->setText(tr("Show in %1").arg(board.value_or(QString())) + QStringLiteral("  \u2197"));
    refreshDetails();
    update();
}

// The one place where the context, the tab and the queue come together. It must run after a change
// to any of them, and after a theme change, since the icon and the panes are made in fixed
// colours.
void ExpandedNowPlayingView::refreshDetails() {
    const QList<QueueDisplayItem> upcoming =
        upcomingItems(m_music ? m_music->playback()->queueItems() : QList<QueueDisplayItem>());
    const bool notes = hasLinerNotes(m_cardContext);
    const std::optional<DetailsLabel> label = detailsLabel(notes, upcoming.size());
    m_details->setVisible(bool(label));
    if (label) {
        const bool dark = m_theme && m_theme->isDark();
        m_details->setIcon(QIcon(SymbolImages::pixmap(
            label->symbol, paletteColor(PaletteColor::textPrimary, dark), QSize(14, 14), 2.0)));
        // detailsLabel() keeps the untranslated text; the translation is looked up only here, and
        // a count above 0 follows it.
        m_details->setText(label->count > 0
                               ? tr(qPrintable(label->title)) + u' ' + QString::number(label->count)
                               : tr(qPrintable(label->title)));
    }
    // setState() throws away the old panes and builds new ones, so row pointers taken from them
    // before this call must not be kept.
    m_panes->setState(m_cardContext, m_rightTab, notes, upcoming);
    // The new content may be taller or shorter, and an open popover has to be fitted to it. A
    // hidden one is fitted when setShowingDetails() opens it.
    if (m_detailsPopover->isVisible())
        m_detailsPopover->adjustSize();
}

// Colours are written into style sheets and pixmaps as plain values and do not follow the theme by
// themselves, so this runs again on each theme change. Without a theme the light colours are used.
// The details button's icon is left to refreshDetails().
void ExpandedNowPlayingView::styleHeader() {
    const bool dark = m_theme && m_theme->isDark();
    colourText(m_title, PaletteColor::textPrimary, dark);
    colourText(m_subtitle, PaletteColor::textSecondary, dark);
    colourText(m_album, PaletteColor::textTertiary, dark);
    m_chip->setIcon(
        QIcon(SymbolImages::pixmap(QStringLiteral("square.grid.2x2"),
                                   paletteColor(PaletteColor::textPrimary, dark), QSize(11, 11), 2.0)));
    QColor chipFill = paletteColor(PaletteColor::surfaceBackground, dark);
    chipFill.setAlphaF(0.85);
    m_chip->setStyleSheet(
        QStringLiteral("QPushButton { padding: 6px 12px; border-radius: 13px; font-size: 12px; "
                       "font-weight: 500; color: %1; background: %2; border: 0.5px solid %3; }"
                       // The keyboard's ring, as the player's other buttons draw it; the thicker
                       // edge takes its room from the padding, so the chip keeps its size.
                       "QPushButton:focus { border: 2px solid %4; padding: 5px 11px; outline: none; }")
            .arg(paletteColor(PaletteColor::textPrimary, dark).name(QColor::HexArgb),
                 chipFill.name(QColor::HexArgb),
                 paletteColor(PaletteColor::hairlineStrong, dark).name(QColor::HexArgb),
                 paletteColor(PaletteColor::accent, dark).name(QColor::HexArgb)));
}

// The selector names the object because a bare QFrame rule would also fill the labels and scroll
// area inside, which are QFrames too.
void ExpandedNowPlayingView::styleDetailsPopover() {
    const bool dark = m_theme && m_theme->isDark();
    m_detailsPopover->setStyleSheet(
        QStringLiteral("QFrame#detailsPopover { background: %1; }")
            .arg(paletteColor(PaletteColor::surfaceBackground, dark).name(QColor::HexArgb)));
}

// A hidden player asks nothing, as showEvent() asks when it opens. One song change may emit
// several of the connected signals; those that leave the key as it was start no further request.
void ExpandedNowPlayingView::keyChanged() {
    if (!m_music || !isVisible())
        return;
    if (taskKey(*m_music) == m_lastKey)
        return;
    requestCardContext();
}

// The key is stored before asking, so that later signals for the same card are recognised. The
// previous context stays on show until the answer arrives.
void ExpandedNowPlayingView::requestCardContext() {
    if (!m_music)
        return;
    m_lastKey = taskKey(*m_music);
    // Numbers this request. If request 4 is still waiting when request 5 starts, the answer to 4
    // finds the counter at 5 and is dropped, even if it arrives last.
    const quint64 generation = ++m_contextGeneration;
    ++m_contextRequests;
    const std::optional<QString> shape = m_music->playback()->sourceShapeID();
    const std::optional<QString> id = m_music->playback()->currentMusicKitID();
    const std::optional<QString> title = m_music->playback()->currentTitle();
    QPointer<ExpandedNowPlayingView> self(this);
    QPointer<TldrawCanvasBridge> bridge(m_bridge);
    // Everything is passed as a parameter and nothing is captured: parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is destroyed at the
    // end of this statement although the coroutine may still be suspended.
    [](QPointer<ExpandedNowPlayingView> view, QPointer<TldrawCanvasBridge> bridge, quint64 generation,
       std::optional<QString> shape, std::optional<QString> id,
       std::optional<QString> title) -> QCoro::Task<void> {
        std::optional<WebCardContext> context;
        // Without a bridge nothing is awaited, and the empty context goes on to clear the previous
        // one.
        if (bridge) {
            auto asking = bridge->cardContext(shape, id, title);
            context = co_await std::move(asking);
        }
        // A newer key, or the view gone, drops this answer.
        if (!view || view->m_contextGeneration != generation)
            co_return;
        view->setCardContext(context);
    }(self, bridge, generation, shape, id, title);
}

// The opener is copied first, since onClose runs the owner's code; afterwards only this local
// pointer is used, and it reads null if the button has been deleted.
void ExpandedNowPlayingView::close() {
    const QPointer<QAbstractButton> opener = m_opener;
    if (onClose)
        onClose();
    // Opened from a button by the keyboard, the player gives the keyboard back to it, as a
    // dialog does to its opener; otherwise it goes to what the player covered.
    if (opener && opener->isVisible() && opener->isEnabled() && (opener->focusPolicy() & Qt::TabFocus))
        opener->setFocus(Qt::TabFocusReason);
}

// A spontaneous show comes from the window system, for instance when a minimised window returns.
// The opener noted at the real opening is kept then, but the context is asked for again, even if
// the key is the same.
void ExpandedNowPlayingView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A button has the keyboard only when the keyboard pressed it: a click leaves it where it was.
    if (!event->spontaneous()) {
        // Must be read before the setFocus() below, which replaces the window's focus widget. A
        // button inside the player is not taken as its opener.
        QWidget *had = window()->focusWidget();
        m_opener = had && !isAncestorOf(had) ? qobject_cast<QAbstractButton *>(had) : nullptr;
    }
    // The player itself takes the keyboard, so Escape reaches keyPressEvent(), and as it is not
    // one of the Tab stops, the first Tab goes to the first button.
    setFocus(Qt::OtherFocusReason);
    requestCardContext();
}

void ExpandedNowPlayingView::keyPressEvent(QKeyEvent *event) {
    // Escape with a modifier is not taken as a close and goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ExpandedNowPlayingView::focusNextPrevChild(bool next) {
    // Closing, the player hands the keyboard on as a Tab does: to the window, which gives it
    // to what the player covered.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    // The board, the dock and the toolbar it covers are still in the window's Tab order; the
    // keyboard would vanish under the player. In reading order: the header, then the transport.
    QList<QWidget *> stops;
    // The ring is listed by hand, so a new button in the player is out of Tab's reach until it is
    // added here. Hidden ones, such as the chip when there is no board, are skipped.
    for (QWidget *stop : std::initializer_list<QWidget *>{m_chip, m_details, m_close, m_favorite, m_previous,
                                                          m_playPause, m_next})
        if (stop->isVisibleTo(this) && stop->isEnabled())
            stops.append(stop);
    // Returning true marks the Tab as handled, so the keyboard does not slip to the covered
    // widgets even with no stop to go to.
    if (stops.isEmpty())
        return true;
    // Going back adds size - 1 instead of subtracting 1, which keeps the remainder from turning
    // negative. With seven stops, forward from 6 gives 7 % 7 = 0 and back from 0 gives 6 % 7 = 6.
    // When no stop has the keyboard, Tab starts at the first and Shift+Tab at the last.
    const qsizetype at = stops.indexOf(window()->focusWidget());
    const qsizetype to =
        at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The artwork's side and the gap follow the area's size, so they are worked out anew each time.
// The header is stretched over the full width by hand and raised to stay above the main row.
void ExpandedNowPlayingView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int side = artworkSide(width(), height());
    m_artwork->setSide(side);
    m_mainRow->setSpacing(artworkGap(width()));
    m_header->setGeometry(0, 0, width(), m_header->sizeHint().height());
    m_header->raise();
}

void ExpandedNowPlayingView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const bool dark = m_theme && m_theme->isDark();
    painter.fillRect(rect(), paletteColor(PaletteColor::dockBackground, dark));
    if (!showsBackdrop())
        return;
    // A heavy blur of the artwork: drawn tiny, then stretched smoothly over the whole area.
    const QImage tiny =
        m_artwork->image().scaled(12, 12, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Expanding keeps the proportions and lets the longer side go past the target: a 600 × 400
    // image becomes 18 × 12 and then 144 × 96. The detail lost in the first step is what makes the
    // blur.
    const QImage soft = tiny.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The opacity is set only after the background fill, which has to be solid; the image merely
    // tints it.
    painter.setOpacity(0.18);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Covers the whole area and centres what sticks out. For 144 × 96 in an area of 1000 × 800 the
    // fill is 1200 × 800, drawn from x = (1000 - 1200) / 2 = -100, so 100 pixels are cut off on
    // either side.
    const QSizeF fill = QSizeF(soft.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(
        QRectF((width() - fill.width()) / 2, (height() - fill.height()) / 2, fill.width(), fill.height()),
        soft);
}

} // namespace lirn
