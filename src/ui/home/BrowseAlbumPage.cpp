/*
 * Builds the widget tree of an album page and works out which rows, songs and boards it lists. The
 * constructor takes cached tracks, runs buildPage() once and then retryTracks(), which starts the
 * catalog lookup. Widgets whose content changes later are left empty or bare here; the refresh
 * methods find them through members or by object name and fill them from m_record, m_tracks and
 * the state flags. Back, artist, connection and board clicks leave through m_hooks, each hook
 * tested before the call because it may be unset.
 */
#include "ui/home/BrowseAlbumPage.h"

#include "browse/BrowseCollection.h"
#include "browse/BrowseItems.h"
#include "music/MusicService.h"
#include "ui/home/BrowseConnectionRow.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseTrackRowList.h"
#include "ui/home/DelayedTrackProgress.h"
#include "ui/window/PlainText.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lirn {

namespace {

// Width of the content alone: buildPage() adds the two 38 px side margins on top, so the column
// widget may grow to 876 px.
constexpr int kColumnWidth = 800;
constexpr int kCoverSide = 196;

// The colour is baked into the 14 x 14 pixmap, so an icon in another colour has to be made anew.
QIcon symbolIcon(const QString &name, const QColor &color) {
    return QIcon(SymbolImages::pixmap(name, color, QSize(14, 14)));
}

} // namespace

// The record, artists and hooks are kept as copies, so the caller's own may change or go without
// touching the page. That also lets loadTracks() write the found album into m_record.
BrowseAlbumPage::BrowseAlbumPage(const BrowseRecord &record, const QHash<QString, BrowseArtist> &artists,
                                 const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                 QWidget *parent)
    : QScrollArea(parent), m_record(record), m_artists(artists), m_services(services), m_hooks(hooks) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_services.theme)
        m_services.theme->styleScrollBar(this);
    // Without a cached list m_tracks stays empty, which rows() takes as the sign to list the board
    // tracks instead.
    if (m_services.music && m_record.album)
        m_tracks = m_services.music->catalog()
                       ->cachedAlbumTracks(m_record.album->id)
                       .value_or(QList<TrackPreviewItem>());
    // The order matters: retryTracks() refreshes the page at once and uses the play slot, failure
    // row and track widgets without null checks, so buildPage() must have made them.
    buildPage();
    retryTracks();
}

// Deletes no widget by hand: the raw pointers name children that Qt's parent tree removes. A load
// still waiting at that moment finds its QPointer cleared and stops.
BrowseAlbumPage::~BrowseAlbumPage() = default;

// One list or the other, without merging: with 3 board tracks and nothing loaded it gives 3 rows,
// and once 12 tracks are loaded it gives those 12.
QList<TrackPreviewItem> BrowseAlbumPage::rows() const {
    return m_tracks.isEmpty() ? m_record.boardTracks : m_tracks;
}

// Matches by name, since the record knows its boards only by name. A name with no board in the
// services is dropped, so the result can be empty although the record names boards;
// buildBoardsRow() relies on that to choose its form.
QList<CanvasBoard> BrowseAlbumPage::boardsShown() const {
    QList<CanvasBoard> shown;
    for (const CanvasBoard &board : m_services.boards)
        if (m_record.boards.contains(board.name))
            shown.append(board);
    sortBrowseBoards(shown);
    return shown;
}

// Leaves out songs that already have a row, compared by exact title. With board tracks titled "A"
// and songs "A" and "B", only "B" is returned. Loaded tracks replace the board songs altogether,
// hence the early empty result.
QStringList BrowseAlbumPage::plainSongs() const {
    if (!m_tracks.isEmpty())
        return {};
    QSet<QString> listed;
    for (const TrackPreviewItem &row : m_record.boardTracks)
        listed.insert(row.title);
    QStringList songs;
    for (const QString &song : m_record.songs)
        if (!listed.contains(song))
            songs.append(song);
    return songs;
}

// Called once, from the constructor. The column runs from back link to header, teaser, body and
// boards row; only the body changes its set of widgets later, so it has a layout of its own in
// m_body. What is visible in it is left to refreshTracks().
void BrowseAlbumPage::buildPage() {
    using namespace BrowsePageStyle;
    auto *canvas = new QWidget(this);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columnWidget = new QWidget(canvas);
    columnWidget->setMaximumWidth(kColumnWidth + 2 * 38);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(38, 26, 38, 48);
    column->setSpacing(32);
    // The 1:100:1 stretch gives the column nearly all the width until it reaches its maximum;
    // beyond that the spare width goes to the two sides in equal parts and keeps the column
    // centred.
    centre->addStretch(1);
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);

    QAbstractButton *back = textLink(QStringLiteral("Back"), 13, QFont::Medium, PaletteColor::textSecondary,
                                     m_services.theme, columnWidget);
    back->setIcon(
        symbolIcon(QStringLiteral("chevron.left"), color(m_services.theme, PaletteColor::textSecondary)));
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.onBack)
            m_hooks.onBack();
    });
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(buildHeader());
    // The teaser takes the first source without checking, so it may only be built when there is
    // one.
    if (!m_record.sources.isEmpty())
        column->addWidget(buildTeaser());
    auto *body = new QWidget(columnWidget);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(32);
    column->addWidget(body);
    if (!m_record.boards.isEmpty())
        column->addWidget(buildBoardsRow());
    // Takes up spare height, so a short page stays at the top instead of spreading its parts over
    // the viewport.
    column->addStretch(1);

    // The failure row and the track block stay; the progress line is made anew per attempt.
    m_failureRow = new QWidget(body);
    auto *failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addWidget(label(QStringLiteral("Could not load tracks."), 13, QFont::Normal,
                             PaletteColor::textSecondary, m_services.theme, m_failureRow));
    auto *again = new QPushButton(QStringLiteral("Try Again"), m_failureRow);
    again->setObjectName(QStringLiteral("tryAgain"));
    styleActionButton(again, m_services.theme);
    connect(again, &QPushButton::clicked, this, &BrowseAlbumPage::retryTracks);
    failure->addWidget(again);
    failure->addStretch(1);
    m_body->addWidget(m_failureRow);

    m_trackBlock = new QWidget(body);
    auto *tracks = new QVBoxLayout(m_trackBlock);
    tracks->setContentsMargins(0, 0, 0, 0);
    tracks->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 10);
    // Heading and count start without text because both depend on whether tracks are loaded;
    // refreshTracks() sets them.
    m_trackHeading =
        label(QString(), 18, QFont::DemiBold, PaletteColor::textPrimary, m_services.theme, m_trackBlock);
    m_trackCount =
        label(QString(), 12, QFont::Normal, PaletteColor::textTertiary, m_services.theme, m_trackBlock);
    heading->addWidget(m_trackHeading);
    heading->addStretch(1);
    heading->addWidget(m_trackCount);
    tracks->addLayout(heading);
    m_trackList = new BrowseTrackRowList(m_services.music, m_record.title, m_services.theme, m_trackBlock);
    // Runs when a row's menu is filled, so the item is made from m_record as it is then, including
    // a catalog album found since the page was built. The entries capture copies of the hooks and
    // the item, not the page, so choosing one needs nothing from this object.
    m_trackList->boardMenu = [this](QMenu &menu, const TrackPreviewItem &track) {
        const MusicItemSummary item = BrowseItems::trackItem(track, m_record);
        const BrowsePageHooks hooks = m_hooks;
        addBoardEntries(menu, QStringLiteral("Track"), m_services.boards,
                        [hooks, item](const std::optional<CanvasBoard> &board, bool research) {
                            sendToBoard(hooks, item, board, research);
                        });
    };
    tracks->addWidget(m_trackList);
    m_plainSongs = new QWidget(m_trackBlock);
    // Giving the widget to the constructor installs the layout on it, which is why layout() can be
    // used right below and again in refreshTracks().
    new QVBoxLayout(m_plainSongs);
    m_plainSongs->layout()->setContentsMargins(0, 0, 0, 0);
    m_plainSongs->layout()->setSpacing(0);
    tracks->addWidget(m_plainSongs);
    m_body->addWidget(m_trackBlock);

    setWidget(canvas);
}

// Also creates m_playSlot and m_explore. The slot stays empty until refreshPlayControl() puts a
// button, a message or a spinner in it.
QWidget *BrowseAlbumPage::buildHeader() {
    using namespace BrowsePageStyle;
    Theme *theme = m_services.theme;
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(30);
    auto *cover = new BrowsePictureView(theme, m_services.artwork, kCoverSide, 5, header);
    // The record's own cover wins; the catalog album's artwork is used only when the record has
    // none. With neither, the picture view is given an empty optional.
    std::optional<QString> coverURL = m_record.cover;
    if (!coverURL && m_record.album)
        coverURL = m_record.album->artworkURLString;
    cover->showCover(coverURL);
    row->addWidget(cover, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(10);
    QLabel *title = label(m_record.title, 32, QFont::DemiBold, PaletteColor::textPrimary, theme, header);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("albumTitle"));
    titles->addWidget(title);
    auto *artistLine = new QHBoxLayout;
    artistLine->setSpacing(9);
    QAbstractButton *artist =
        textLink(m_record.artist, 16, QFont::Normal, PaletteColor::textSecondary, theme, header);
    artist->setToolTip(plainToolTip(QStringLiteral("View ") + m_record.artist));
    artist->setObjectName(QStringLiteral("artistLink"));
    connect(artist, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.onOpenArtist)
            m_hooks.onOpenArtist(m_record.artist, m_record);
    });
    artistLine->addWidget(artist);
    // Kept by object name rather than in a member: refreshPlayControl() looks up "year" and sets
    // its text once the catalog album is known, so renaming it here means renaming it there.
    QLabel *year = label(QString(), 16, QFont::Normal, PaletteColor::textTertiary, theme, header);
    year->setObjectName(QStringLiteral("year"));
    artistLine->addWidget(year);
    artistLine->addStretch(1);
    titles->addLayout(artistLine);

    auto *actions = new QHBoxLayout;
    // The 12 px top margin adds to the layout's spacing of 10, which sets the buttons 22 px below
    // the artist line.
    actions->setContentsMargins(0, 12, 0, 0);
    actions->setSpacing(10);
    m_playSlot = new QWidget(header);
    auto *slot = new QHBoxLayout(m_playSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    actions->addWidget(m_playSlot);
    // The menu is filled through the same method as makeAlbumBoardMenu(), so both offer the same
    // entries.
    m_explore = exploreOnBoardButton(
        theme, [this](QMenu &menu) { fillAlbumBoardMenu(menu); }, header);
    actions->addWidget(m_explore);
    actions->addStretch(1);
    titles->addLayout(actions);
    row->addLayout(titles, 1);
    return header;
}

// Needs at least one source, which buildPage() checks before the call.
QWidget *BrowseAlbumPage::buildTeaser() {
    using namespace BrowsePageStyle;
    auto *teaser = new QWidget(this);
    auto *column = new QVBoxLayout(teaser);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(
        new BrowseConnectionRow(m_record.sources.first(), m_record, m_artists, m_services, m_hooks, teaser));
    // A single source is already shown in full by the row above. The number counts that one too:
    // with 3 sources the button reads "View all 3 connections".
    if (m_record.sources.size() >= 2) {
        auto *all =
            new QPushButton(QStringLiteral("View all %1 connections").arg(m_record.sources.size()), teaser);
        all->setObjectName(QStringLiteral("viewAllConnections"));
        all->setIcon(
            symbolIcon(QStringLiteral("rectangle.stack"), color(m_services.theme, PaletteColor::accent)));
        styleActionButton(all, m_services.theme);
        connect(all, &QPushButton::clicked, this, [this] {
            if (m_hooks.onShowConnections)
                m_hooks.onShowConnections(m_record);
        });
        column->addWidget(all, 0, Qt::AlignLeft);
    }
    return teaser;
}

// Has two forms: clickable chips for the boards that can be found, or plain text when none can. If
// only some are found, the names of the others are not shown.
QWidget *BrowseAlbumPage::buildBoardsRow() {
    using namespace BrowsePageStyle;
    Theme *theme = m_services.theme;
    auto *boardsRow = new QWidget(this);
    boardsRow->setObjectName(QStringLiteral("boardsRow"));
    auto *row = new QHBoxLayout(boardsRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QList<CanvasBoard> shown = boardsShown();
    if (shown.isEmpty()) {
        // Nothing can be opened here, so the names are just text. Sorting makes the order
        // independent of how the record stores them: "Jazz" and "Ambient" read "Ambient · Jazz".
        QStringList names(m_record.boards.cbegin(), m_record.boards.cend());
        std::sort(names.begin(), names.end());
        row->addWidget(
            symbol(QStringLiteral("square.grid.2x2"), 12, PaletteColor::textTertiary, theme, boardsRow));
        row->addWidget(label(names.join(QStringLiteral(" · ")), 12, QFont::Normal, PaletteColor::textTertiary,
                             theme, boardsRow));
    } else {
        row->addWidget(label(QStringLiteral("On boards:"), 12, QFont::Normal, PaletteColor::textTertiary,
                             theme, boardsRow));
        for (const CanvasBoard &board : shown) {
            // A button takes a single "&" as a shortcut marker and hides it; doubled, it is drawn
            // as one. "R&B" is set as "R&&B" and shows as "R&B". The replacement works on a copy,
            // so the board keeps its name.
            auto *chip = new QPushButton(QString(board.name).replace(u'&', QStringLiteral("&&")), boardsRow);
            chip->setProperty("boardID", board.id);
            chip->setIcon(
                symbolIcon(QStringLiteral("square.grid.2x2"), color(theme, PaletteColor::textSecondary)));
            chip->setFont(BrowsePageStyle::font(12, QFont::Medium));
            chip->setCursor(Qt::PointingHandCursor);
            // HexArgb writes the alpha channel as well, so a translucent palette colour stays
            // translucent in the style sheet.
            chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                               " border-radius: 12px; padding: 5px 10px; }")
                                    .arg(color(theme, PaletteColor::textSecondary).name(QColor::HexArgb),
                                         color(theme, PaletteColor::controlFill).name(QColor::HexArgb)));
            // The board is captured by value because the loop's list is local and gone by the time
            // of a click.
            connect(chip, &QPushButton::clicked, this, [this, board] {
                if (m_hooks.onOpenBoard)
                    m_hooks.onOpenBoard(board);
            });
            row->addWidget(chip);
        }
    }
    row->addStretch(1);
    return boardsRow;
}

} // namespace lirn
