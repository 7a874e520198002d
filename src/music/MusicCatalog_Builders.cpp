// Catalog and library items made into summaries, and the small id and name lookups.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "core/NameKeys.h"
#include "music/ArtworkLinks.h"
#include "music/CatalogText.h"
#include "music/ColorHex.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/ResourceID.h"

#include <QJsonDocument>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

namespace {

// Needs an artwork, a background colour on it and a successful conversion to hex. If any of the
// three is missing the default accent is returned, so a summary always gets a value from here.
QString accentOf(const std::optional<Artwork> &artwork) {
    if (artwork) {
        if (const std::optional<quint32> rgb = artwork->backgroundColorRgb()) {
            if (const std::optional<QString> hex = cgColorHexString(QColor::fromRgb(QRgb(*rgb))))
                return *hex;
        }
    }
    return MusicService::defaultAccentHex();
}

std::optional<qint64> yearOf(const MusicResource &resource) {
    if (const std::optional<QDate> date = resource.releaseDate())
        return date->year();
    return std::nullopt;
}

} // namespace

// The isLibraryItem flag is taken from the caller in all four summary builders; none of them
// derives it from the id or the resource.
MusicItemSummary MusicCatalog::summaryForArtist(const Artist &artist, bool isLibraryItem) const {
    MusicItemSummary s;
    s.id = artist.id();
    s.kind = CanvasNodeKind::artist;
    s.title = artist.name();
    s.genreNames = artist.genreNames();
    // An artist has no natural second line, so the first genre serves: genres "Jazz, Soul" give
    // "Jazz", and no genres give the word "Artist".
    s.subtitle = s.genreNames.isEmpty() ? QStringLiteral("Artist") : s.genreNames.first();
    s.artworkURLString = webArtworkURLString(artist.artwork(), 500);
    s.accentHex = accentOf(artist.artwork());
    s.isLibraryItem = isLibraryItem;
    return s;
}

MusicItemSummary MusicCatalog::summaryForAlbum(const Album &album, bool isLibraryItem) const {
    MusicItemSummary s;
    s.id = album.id();
    s.kind = CanvasNodeKind::album;
    s.title = album.name();
    s.subtitle = album.artistName().value_or(QString());
    // For an album the title is stored twice, so code that reads albumTitle gets an answer for
    // songs and albums alike.
    s.albumTitle = album.name();
    s.artworkURLString = webArtworkURLString(album.artwork(), 600);
    s.accentHex = accentOf(album.artwork());
    s.releaseYear = yearOf(album);
    s.genreNames = album.genreNames();
    s.isLibraryItem = isLibraryItem;
    return s;
}

MusicItemSummary MusicCatalog::summaryForSong(const Song &song, bool isLibraryItem) const {
    MusicItemSummary s;
    s.id = song.id();
    s.kind = CanvasNodeKind::song;
    s.title = song.name();
    s.subtitle = song.artistName().value_or(QString());
    // Unlike the subtitle, the album title is passed on as it comes, so a song without one is not
    // given a substitute here.
    s.albumTitle = song.albumName();
    s.artworkURLString = webArtworkURLString(song.artwork(), 500);
    s.accentHex = accentOf(song.artwork());
    s.releaseYear = yearOf(song);
    s.durationSeconds = song.durationSeconds();
    s.genreNames = song.genreNames();
    s.isLibraryItem = isLibraryItem;
    return s;
}

MusicItemSummary MusicCatalog::summaryForPlaylist(const Playlist &playlist, bool isLibraryItem) const {
    MusicItemSummary s;
    s.id = playlist.id();
    s.kind = CanvasNodeKind::playlist;
    s.title = playlist.name();
    // The fallback word applies only when the curator is absent; a curator name that is present
    // but empty is kept as it is.
    s.subtitle = playlist.curatorName().value_or(QStringLiteral("Playlist"));
    s.artworkURLString = webArtworkURLString(playlist.artwork(), 600);
    s.accentHex = accentOf(playlist.artwork());
    s.isLibraryItem = isLibraryItem;
    return s;
}

// Reads the catalog counterpart of a library item from its play parameters. Only a non-empty JSON
// string counts: "123" is returned as 123, whereas a missing key, an empty string or the bare
// number 123 gives nullopt.
std::optional<QString>
MusicCatalog::catalogIDFromPlayParameters(const std::optional<PlayParameters> &parameters) {
    if (!parameters)
        return std::nullopt;
    const QJsonValue value = parameters->json.value(QStringLiteral("catalogId"));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Builds the album summary and swaps in the catalog id when there is one, so later catalog
// requests can use the summary's id directly. The caller must expect nullopt for albums that are
// dropped.
std::optional<MusicItemSummary> MusicCatalog::buildLibraryAlbumSummary(const Album &album,
                                                                       bool isLibraryItem) const {
    const std::optional<QString> catalogID = catalogIDFromPlayParameters(album.playParameters());
    // An "l." album is dropped only when it has neither a catalog id nor a URL. With a URL but no
    // catalog id it stays and keeps its "l." id; ids with another prefix always pass.
    if (album.id().startsWith(QLatin1String("l.")) && !catalogID && !album.url())
        return std::nullopt;
    MusicItemSummary s = summaryForAlbum(album, isLibraryItem);
    if (catalogID)
        s.id = *catalogID;
    return s;
}

std::optional<MusicItemSummary> MusicCatalog::summaryForLibraryAlbum(const Album &album) const {
    return buildLibraryAlbumSummary(album, true);
}

// Stricter than the album version: an "i." song without a catalog id is dropped, and a URL does
// not save it.
std::optional<MusicItemSummary> MusicCatalog::buildLibrarySongSummary(const Song &song) const {
    const std::optional<QString> catalogID = catalogIDFromPlayParameters(song.playParameters());
    if (song.id().startsWith(QLatin1String("i.")) && !catalogID)
        return std::nullopt;
    MusicItemSummary s = summaryForSong(song, true);
    if (catalogID)
        s.id = *catalogID;
    // The play data is set only when the attribute is present, so a missing count leaves the
    // summary's own default instead of overwriting it.
    if (const std::optional<qint64> plays = song.intAttribute(u"playCount"))
        s.libraryPlays = *plays;
    if (const std::optional<QString> last = song.stringAttribute(u"lastPlayedDate")) {
        const QDateTime date = QDateTime::fromString(*last, Qt::ISODateWithMs);
        // Text that does not parse as an ISO date is ignored, and lastPlayed stays untouched.
        if (date.isValid())
            s.lastPlayed = date;
    }
    return s;
}

namespace {

// Asks the catalog first and the library second. Callers must tell three outcomes apart: an error,
// a success holding nullopt (nothing under that id), and a success holding the item. The id and
// client are taken by value so they last through both waits.
template <typename Item>
QCoro::Task<AppleMusicResult<std::optional<Item>>> findByID(QPointer<AppleMusicClient> client,
                                                            ResourceKind kind, QString id) {
    if (!client)
        co_return AppleMusicError::cancelled;
    const auto catalog = co_await client->catalogResource(kind, id);
    if (catalog && catalog.value())
        co_return std::optional<Item>(Item(*catalog.value()));
    // The client may have gone during the catalog request; this is reported as cancelled, not as
    // an item that was not found.
    if (!client)
        co_return AppleMusicError::cancelled;
    // Whatever the catalog does not deliver is asked of the library, but only under a library
    // id: the library knows nothing by catalog ids, and one must never be sent where a library
    // id belongs.
    if (!isLibraryResourceID(id)) {
        // Without a library to turn to, the catalog's answer is final: its error is passed on, and
        // a clean but empty answer becomes "not found".
        if (!catalog)
            co_return catalog.error();
        co_return std::optional<Item>();
    }
    LibraryRequest request;
    request.kind = kind;
    request.ids = {id};
    const auto library = co_await client->library(request);
    // For a library id the outcome of the library request decides; an earlier catalog error is no
    // longer reported.
    if (!library)
        co_return library.error();
    const QList<MusicResource> items = library->items();
    if (items.isEmpty())
        co_return std::optional<Item>();
    co_return std::optional<Item>(Item(items.first()));
}

} // namespace

// The client is read from the service once, when the lookup starts. The shared helper is a free
// function and never touches the catalog object.
QCoro::Task<AppleMusicResult<std::optional<Song>>> MusicCatalog::findSong(QString id) {
    co_return co_await findByID<Song>(m_music->client(), ResourceKind::song, id);
}

QCoro::Task<AppleMusicResult<std::optional<Album>>> MusicCatalog::findAlbum(QString id) {
    co_return co_await findByID<Album>(m_music->client(), ResourceKind::album, id);
}

// Finds the album that a song belongs to among all albums linked to it. It makes no guess: without
// an album matching both artist and title the answer is nullopt.
QCoro::Task<std::optional<MusicItemSummary>> MusicCatalog::albumForSong(QString songID, QString artistName,
                                                                        QString albumTitle) {
    if (!m_music->isAuthorized() || !m_music->client())
        co_return std::nullopt;
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    ResourceRequestOptions options;
    options.include = {QStringLiteral("albums")};
    const auto response = co_await client->catalogResource(ResourceKind::song, songID, options);
    if (!self || !client || !response || !response.value())
        co_return std::nullopt;
    const std::optional<ResourceCollection> firstAlbums = Song(*response.value()).albums();
    if (!firstAlbums)
        co_return std::nullopt;
    // A song can be linked to more albums than the first batch holds, so the remaining batches are
    // gathered before comparing.
    auto following = client->remainingBatches(*firstAlbums);
    const auto albums = co_await std::move(following);
    if (!self || !albums)
        co_return std::nullopt;
    const QString wantedArtist = normaliseName(artistName);
    for (const MusicResource &resource : albums->items()) {
        const Album album(resource);
        // Both tests must hold. The artist is compared by normalised name and the title only
        // without regard to case, so for "Blue Hour" the album "BLUE HOUR" matches but "Blue Hour
        // (Deluxe)" does not.
        if (normaliseName(album.artistName().value_or(QString())) == wantedArtist &&
            localizedCaseInsensitiveEquals(album.name(), albumTitle))
            co_return summaryForAlbum(album, false);
    }
    co_return std::nullopt;
}

// Searches for an album and keeps only hits credited to the artist. An exact title wins; otherwise
// requireTitleMatch decides between nullopt and the artist's first hit.
QCoro::Task<std::optional<MusicItemSummary>> MusicCatalog::findCatalogAlbum(QString artistName,
                                                                            std::optional<QString> albumTitle,
                                                                            bool requireTitleMatch) {
    if (!m_music->isAuthorized() || !m_music->client())
        co_return std::nullopt;
    const QString wantedArtist = normaliseName(artistName);
    // The title goes before the artist: "Blue Hour" by "Ivory Lane" is searched as "Blue Hour
    // Ivory Lane". Without a title the artist's name alone is the term.
    const QString term = albumTitle ? *albumTitle + QLatin1Char(' ') + artistName : artistName;
    CatalogSearchRequest request;
    request.term = term;
    request.types = {ResourceKind::album};
    request.limit = 8;
    QPointer<MusicCatalog> self(this);
    const auto response = co_await m_music->client()->searchCatalog(request);
    if (!self || !response)
        co_return std::nullopt;
    QList<Album> candidates;
    for (const MusicResource &resource : response->albums.items()) {
        const Album album(resource);
        if (normaliseName(album.artistName().value_or(QString())) == wantedArtist)
            candidates.append(album);
    }
    // Titles are compared over the whole filtered list before any fallback, so an exact match in
    // fourth place still beats an inexact one in first.
    for (const Album &album : candidates) {
        if (localizedCaseInsensitiveEquals(album.name(), albumTitle.value_or(QString())))
            co_return summaryForAlbum(album, false);
    }
    if (candidates.isEmpty() || requireTitleMatch)
        co_return std::nullopt;
    // Candidates keep the order of the search response, so this is the highest-placed album of the
    // right artist.
    co_return summaryForAlbum(candidates.first(), false);
}

// The index is not used for the lookup; it comes back unchanged with every outcome, so a caller
// running several lookups can put each answer in its place.
QCoro::Task<std::pair<int, std::optional<MusicItemSummary>>> MusicCatalog::catalogArtistNamed(QString name,
                                                                                              int index) {
    // Recent artists are checked first. A match returns the stored summary as it is and needs
    // neither a client nor a request.
    for (const MusicItemSummary &recent : m_music->library()->recentArtists()) {
        if (recent.title.compare(name, Qt::CaseInsensitive) == 0)
            co_return std::pair{index, std::optional<MusicItemSummary>(recent)};
    }
    if (!m_music->client())
        co_return std::pair{index, std::optional<MusicItemSummary>()};
    CatalogSearchRequest request;
    request.term = name;
    request.types = {ResourceKind::artist};
    request.limit = 2;
    QPointer<MusicCatalog> self(this);
    const auto response = co_await m_music->client()->searchCatalog(request);
    if (!self || !response)
        co_return std::pair{index, std::optional<MusicItemSummary>()};
    const QList<MusicResource> artists = response->artists.items();
    if (artists.isEmpty())
        co_return std::pair{index, std::optional<MusicItemSummary>()};
    const QString wanted = name.toLower();
    // The first hit is the default, and a hit with the same name regardless of case replaces it.
    // For "ivory lane", hits "Ivory Lane Band" and "Ivory Lane" give the second; with no equal
    // name the first stays, so the result may carry a different name than asked.
    Artist chosen(artists.first());
    for (const MusicResource &resource : artists) {
        if (resource.name().toLower() == wanted) {
            chosen = Artist(resource);
            break;
        }
    }
    co_return std::pair{index, std::optional<MusicItemSummary>(summaryForArtist(chosen, true))};
}

} // namespace lirn
