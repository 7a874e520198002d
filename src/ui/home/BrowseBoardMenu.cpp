/*
 * Fills the board menu and finds the music item that a browse album or artist stands for. fill()
 * works from the callbacks and boards it is given and does no lookups itself. The item functions
 * are coroutines that ask the catalog, and recordItem() and artistItem() end in a locally made
 * item when the catalog has no answer, so their callers get an item in either case. The music
 * service is watched through a QPointer because it may go away while a lookup is waiting.
 */
#include "ui/home/BrowseBoardMenu.h"

#include "browse/BrowseCollection.h"
#include "music/MusicService.h"
#include "ui/window/SymbolImages.h"

#include <QMenu>
#include <QPalette>
#include <QPointer>

namespace lirn {

namespace BrowseBoardMenu {

namespace {

QIcon symbol(const QMenu *menu, const QString &name) {
    // A menu takes the window's appearance only as it opens: until then its own palette is the
    // application's, whatever the window shows. The symbols take the colours of what it opens
    // over.
    const QWidget *over = menu->parentWidget() ? menu->parentWidget() : menu;
    return QIcon(SymbolImages::pixmap(name, over->palette().color(QPalette::Text), QSize(16, 16),
                                      menu->devicePixelRatioF()));
}

} // namespace

// The boards come by value, so sorting them leaves the caller's list as it was. Both callbacks
// must hold a function, since the entries call them without testing.
void fill(QMenu *menu, const QString &kindWord, QList<CanvasBoard> boards,
          std::function<void(bool research)> newBoard, std::function<void(const CanvasBoard &)> addToBoard) {
    QAction *plain = menu->addAction(symbol(menu, QStringLiteral("plus.rectangle.on.rectangle")),
                                     QStringLiteral("New Board with ") + kindWord);
    // The menu is the context object, so the connection ends with it; the callback is copied
    // because the menu outlives this call.
    QObject::connect(plain, &QAction::triggered, menu, [newBoard] { newBoard(false); });
    QAction *research = menu->addAction(symbol(menu, QStringLiteral("sparkles")),
                                        QStringLiteral("Research Influences on New Board"));
    QObject::connect(research, &QAction::triggered, menu, [newBoard] { newBoard(true); });
    if (boards.isEmpty())
        return;
    // Sorted anew each time the menu is built.
    sortBrowseBoards(boards);
    QMenu *add = menu->addMenu(symbol(menu, QStringLiteral("rectangle.stack.badge.plus")),
                               QStringLiteral("Add to Board"));
    for (const CanvasBoard &board : boards) {
        QAction *entry = add->addAction(board.name);
        entry->setData(board.id);
        // Each entry needs its own copy of the board: the loop variable refers into a list that is
        // gone once fill() returns.
        QObject::connect(entry, &QAction::triggered, menu, [addToBoard, board] { addToBoard(board); });
    }
}

// The id stays empty, which tells this item from one the catalog knows. The subtitle carries the
// artist, as itemForRecord() also expects of a catalog album.
MusicItemSummary recordFallback(const BrowseRecord &record) {
    MusicItemSummary item;
    item.kind = CanvasNodeKind::album;
    item.title = record.title;
    item.subtitle = record.artist;
    item.albumTitle = record.title;
    item.artworkURLString = record.cover;
    item.accentHex = kFallbackAccent;
    return item;
}

// Unlike the album fallback this one keeps a catalog id when the artist has one; otherwise the id
// is empty.
MusicItemSummary artistFallback(const BrowseArtist &artist) {
    MusicItemSummary item;
    item.id = artist.catalogID.value_or(QString());
    item.kind = CanvasNodeKind::artist;
    item.title = artist.name;
    item.subtitle = QStringLiteral("Artist");
    item.artworkURLString = artist.portrait;
    item.accentHex = kFallbackAccent;
    return item;
}

QCoro::Task<std::optional<MusicItemSummary>> itemForRecord(MusicService *music, BrowseRecord record) {
    const BrowseRecord wanted = record;
    // A record that already has its album item needs no service, so this comes before the null
    // test below.
    if (wanted.album)
        co_return wanted.album;
    QPointer<MusicService> service(music);
    if (!service)
        co_return std::nullopt;
    if (!wanted.boardTracks.isEmpty()) {
        // Just the first track is asked for. Its album is taken without a name check, unlike the
        // answer of the search further down.
        const QString songID = wanted.boardTracks.first().id;
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            service->catalog()->albumForSong(songID, wanted.artist, wanted.title);
        const std::optional<MusicItemSummary> found = co_await lookup;
        if (found)
            co_return found;
        // The service may have been destroyed during the wait, so it is tested again before its
        // second use.
        if (!service)
            co_return std::nullopt;
    }
    QCoro::Task<std::optional<MusicItemSummary>> search =
        service->catalog()->findCatalogAlbum(wanted.artist, wanted.title, true);
    const std::optional<MusicItemSummary> answer = co_await search;
    // Only the same album by the same artist (by name key) stands for the record.
    if (answer && answer->kind == CanvasNodeKind::album &&
        BrowseCollection::recordKey(answer->title, answer->subtitle) == wanted.id)
        co_return answer;
    co_return std::nullopt;
}

// A null service with no album item in the record makes the lookup come back empty, and the result
// is then the fallback.
QCoro::Task<MusicItemSummary> recordItem(MusicService *music, BrowseRecord record) {
    const BrowseRecord wanted = record;
    QCoro::Task<std::optional<MusicItemSummary>> lookup = itemForRecord(music, wanted);
    const std::optional<MusicItemSummary> found = co_await lookup;
    co_return found ? *found : recordFallback(wanted);
}

QCoro::Task<MusicItemSummary> artistItem(MusicService *music, BrowseArtist artist) {
    const BrowseArtist person = artist;
    QPointer<MusicService> service(music);
    if (service) {
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            service->catalog()->resolve(CanvasNodeKind::artist, person.name, QString());
        // No second test of the service is needed after this wait, because it isn't used again.
        const std::optional<MusicItemSummary> found = co_await lookup;
        if (found)
            co_return *found;
    }
    co_return artistFallback(person);
}

} // namespace BrowseBoardMenu

} // namespace lirn
