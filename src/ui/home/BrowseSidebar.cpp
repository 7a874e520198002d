/*
 * Lays out a search field, section buttons and a list of artists, and passes what the user does to
 * callbacks that may be unset. The state to display comes the other way, through show(): a click
 * on a section or an artist only reports, and the highlight moves when show() brings the new
 * choice. Section colours are baked into icons and style sheets by paintSections(), while the
 * delegate draws the artist rows from its current key.
 */
#include "ui/home/BrowseSidebar.h"

#include "ui/home/BrowseArtistModel.h"
#include "ui/home/BrowseArtistRowDelegate.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirn {

BrowseSidebar::BrowseSidebar(Theme *theme, MusicService *music, QWidget *parent)
    : QWidget(parent), m_theme(theme) {
    setObjectName(QStringLiteral("browseSidebar"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 20, 12, 0);
    column->setSpacing(4);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("browseSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search music"));
    m_search->setClearButtonEnabled(true);
    // Its icon is drawn in paintSections().
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    column->addSpacing(12);
    // Typing and the clear button both arrive here; the screen ignores its own text coming back.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (onQueryEdited)
            onQueryEdited(text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit)
            onSubmit();
    });

    for (const BrowseSection section : allBrowseSections()) {
        auto *button = new QPushButton(rawValue(section), this);
        button->setObjectName(QStringLiteral("browseSection"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Kept on the button so that paintSections() can draw the icon again in another colour.
        button->setProperty("symbol", symbolName(section));
        m_sections.insert(section, button);
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, section] {
            if (onSection)
                onSection(section);
        });
    }

    m_heading = new QLabel(QStringLiteral("Artists"), this);
    m_heading->setObjectName(QStringLiteral("browseArtistsHeading"));
    QFont font = m_heading->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    m_heading->setFont(font);
    m_heading->setContentsMargins(9, 20, 0, 6);
    column->addWidget(m_heading);

    m_model = new BrowseArtistModel(this);
    m_delegate = new BrowseArtistRowDelegate(theme, music, this);
    m_artists = new QListView(this);
    m_artists->setObjectName(QStringLiteral("browseArtists"));
    m_artists->setModel(m_model);
    m_artists->setItemDelegate(m_delegate);
    // Lets the view measure one row and use its size for the rest, so the delegate has to give
    // every row the same height.
    m_artists->setUniformItemSizes(true);
    m_artists->setFrameShape(QFrame::NoFrame);
    m_artists->setMouseTracking(true);
    // The marked row comes from the delegate's current key, set in show(), so a click does not
    // mark a row by itself.
    m_artists->setSelectionMode(QAbstractItemView::NoSelection);
    m_artists->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_artists->setContextMenuPolicy(Qt::CustomContextMenu);
    m_artists->viewport()->setAutoFillBackground(false);
    column->addWidget(m_artists, 1);
    // Pictures come in after their rows were drawn, so the visible rows are painted again.
    connect(m_delegate, &BrowseArtistRowDelegate::pictureArrived, m_artists->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_artists, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && onArtist)
            onArtist(m_model->artist(index.row()));
    });
    // Opening a row from the keyboard arrives here and does the same as a click.
    connect(m_artists, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && onArtist)
            onArtist(m_model->artist(index.row()));
    });
    connect(m_artists, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_artists->indexAt(at);
        if (!index.isValid())
            return;
        QMenu *menu = makeArtistMenu(index.row(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The position is given in the viewport's coordinates, not those of the list's frame, so
        // the viewport maps it to the screen.
        menu->popup(m_artists->viewport()->mapToGlobal(at));
    });
    // The rows in view warm their artists' albums.
    auto warm = [this] {
        if (!onArtistShown)
            return;
        // A point just inside the top left corner finds the first visible row. An empty list has
        // none there, and nothing is reported.
        const QModelIndex first = m_artists->indexAt(QPoint(4, 4));
        if (!first.isValid())
            return;
        // With rows 40 high, a viewport of 300 and the list at its top, the rows starting at 0 to
        // 280 are reported and the one at 320 ends the loop. Each scroll step reports the visible
        // rows again, so the callback gets the same artist many times.
        for (int row = first.row(); row < m_model->rowCount(); ++row) {
            const QRect rect = m_artists->visualRect(m_model->index(row));
            if (rect.top() > m_artists->viewport()->height())
                break;
            onArtistShown(m_model->artist(row));
        }
    };
    connect(m_artists->verticalScrollBar(), &QScrollBar::valueChanged, this, warm);
    // Queued, so that the view has taken in the reset before its rows are looked up and measured.
    connect(m_model, &QAbstractItemModel::modelReset, this, warm, Qt::QueuedConnection);
    // Comes last because it colours the search icon, the heading and the section buttons made
    // above.
    paintSections();
}

void BrowseSidebar::show(const QString &query, std::optional<BrowseSection> current,
                         const QList<BrowseArtist> &artists, const std::optional<QString> &artistKey) {
    // Setting the text moves the cursor to the end and clears the undo history, which would
    // disturb someone typing when the same query comes back. A different query does emit
    // textChanged, and so reaches onQueryEdited too.
    if (m_search->text() != query)
        m_search->setText(query);
    // Restyling is costly; only a change of section or appearance repaints the rows.
    if (current != m_current || m_paintedDark != m_theme->isDark()) {
        // Stored before painting, because paintSections() picks the highlighted button from it.
        m_current = current;
        paintSections();
    }
    m_model->setArtists(artists);
    const QString key = artistKey.value_or(QString());
    if (m_delegate->currentKey() != key) {
        m_delegate->setCurrentKey(key);
        // The key lives in the delegate, not the model, so no model signal tells the view to
        // repaint.
        m_artists->viewport()->update();
    }
}

void BrowseSidebar::focusSearch() {
    m_search->setFocus(Qt::ShortcutFocusReason);
}

void BrowseSidebar::clearSearchFocus() {
    if (m_search->hasFocus())
        m_search->clearFocus();
}

// A row out of range gives an empty menu, not null, so the caller can use the result either way.
// The caller also decides when the menu is deleted; the parent only sets the latest moment.
QMenu *BrowseSidebar::makeArtistMenu(int row, QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    // A copy, since show() may replace the list while the menu is open and the row number would
    // then mean another artist.
    const BrowseArtist artist = m_model->artist(row);
    // The menu belongs to the parent passed in, which may outlive the sidebar, so the action
    // checks that the sidebar still exists.
    QPointer<BrowseSidebar> self(this);
    connect(menu->addAction(QStringLiteral("View Artist")), &QAction::triggered, menu, [self, artist] {
        if (self && self->onArtist)
            self->onArtist(artist);
    });
    menu->addSeparator();
    if (onArtistBoardMenu)
        onArtistBoardMenu(menu, artist);
    return menu;
}

// Runs once at the end of the constructor and then from show(). Noting the appearance here lets
// show() tell whether the colours on screen are out of date.
void BrowseSidebar::paintSections() {
    m_paintedDark = m_theme->isDark();
    const QColor quiet = m_theme->color(PaletteColor::textTertiary);
    m_searchIcon->setIcon(QIcon(
        SymbolImages::pixmap(QStringLiteral("magnifyingglass"), quiet, QSize(14, 14), devicePixelRatioF())));
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(quiet.name()));
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        // With no current section the comparison fails for each key, so no button is highlighted.
        const bool current = m_current == it.key();
        const QColor ink = m_theme->color(current ? PaletteColor::accentInk : PaletteColor::textSecondary);
        QPushButton *button = *it;
        button->setIcon(QIcon(SymbolImages::pixmap(button->property("symbol").toString(), ink, QSize(16, 16),
                                                   devicePixelRatioF())));
        const QColor wash = m_theme->color(PaletteColor::accentWash);
        // The wash is written with its alpha; the plain colour name would drop it and paint the
        // background opaque.
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; border-radius: 8px;"
                           " color: %1; background: %2; }")
                .arg(ink.name(), current ? wash.name(QColor::HexArgb) : QStringLiteral("transparent")));
        button->setChecked(current);
    }
}

} // namespace lirn
