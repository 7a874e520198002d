// Library pages of the web API and the local index built from the library.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"

#include "store/StartupFlags.h"

#include "core/Defaults.h"
#include "core/Json.h"
#include "core/StateKeys.h"
#include "music/AlbumTrackStore.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibraryIndex.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/ResourceID.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

namespace lirn {

using namespace applemusic;

namespace {

// Reads pages of the web API, maps their JSON to library items, and builds the local index from
// the lists held. An address goes through webAPIAddress to webAPIGet, which sends the request and
// passes the body to mapWebAPIReply. That mapping fails a malformed page as a whole but skips
// single resources it can't use, and hands back the link to the following page. rebuildLocalIndex
// works on a copy of the lists in another thread and sets the result only if no log-out came in
// between.
std::optional<CanvasNodeKind> kindFromType(const QString &type) {
    // Matching on a part of the word lets "songs" and "library-songs" give the same kind. A type
    // matching none of the four makes mapWebAPIReply skip the resource.
    if (type.contains(QLatin1String("song")))
        return CanvasNodeKind::song;
    if (type.contains(QLatin1String("album")))
        return CanvasNodeKind::album;
    if (type.contains(QLatin1String("playlist")))
        return CanvasNodeKind::playlist;
    if (type.contains(QLatin1String("artist")))
        return CanvasNodeKind::artist;
    return std::nullopt;
}

std::optional<QString> nonEmptyString(const QJsonValue &value) {
    // A missing key is not a string either, so a reply without "next" yields no value and the
    // listing ends there.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// An id as text (numbers the API sends as ids included); absent when empty.
std::optional<QString> nonEmptyID(const QJsonValue &value) {
    const QString text = resourceIDText(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AppleMusicResult<MusicLibrary::WebAPIPage> MusicLibrary::mapWebAPIReply(const QByteArray &body,
                                                                        const QUrl &requestUrl) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return AppleMusicError::decoding;
    const QJsonObject top = document.object();
    const QJsonValue data = top.value(QStringLiteral("data"));
    if (!data.isArray())
        return AppleMusicError::decoding;
    // An element that is not an object fails the whole page, before any item is mapped.
    for (const QJsonValue &element : data.toArray()) {
        if (!element.isObject())
            return AppleMusicError::decoding;
    }
    const bool withCatalog =
        requestUrl.toString(QUrl::FullyEncoded).contains(QLatin1String("include=catalog"));

    WebAPIPage page;
    // Counts the elements before any is skipped. pagedLibraryItems stops at a count of 0, so a
    // page of 25 elements that were all skipped still leads on to its next link.
    page.rawCount = data.toArray().size();
    for (const QJsonValue &element : data.toArray()) {
        const QJsonObject resource = element.toObject();
        const QJsonValue idValue = resource.value(QStringLiteral("id"));
        const QString id = resourceIDText(idValue);
        const QJsonValue type = resource.value(QStringLiteral("type"));
        const QJsonValue attributesValue = resource.value(QStringLiteral("attributes"));
        if ((!idValue.isString() && id.isEmpty()) || !type.isString() || !attributesValue.isObject())
            continue;
        const QJsonObject attributes = attributesValue.toObject();
        const QJsonValue name = attributes.value(QStringLiteral("name"));
        if (!name.isString())
            continue;
        const std::optional<CanvasNodeKind> kind = kindFromType(type.toString());
        if (!kind)
            continue;

        // The catalog id comes from the play parameters if they have one, otherwise from the first
        // entry of the catalog relationship. Keys missing on the way give empty objects, so the
        // chain ends without an id rather than failing.
        std::optional<QString> catalogID = nonEmptyID(
            attributes.value(QStringLiteral("playParams")).toObject().value(QStringLiteral("catalogId")));
        if (!catalogID) {
            const QJsonArray catalog = resource.value(QStringLiteral("relationships"))
                                           .toObject()
                                           .value(QStringLiteral("catalog"))
                                           .toObject()
                                           .value(QStringLiteral("data"))
                                           .toArray();
            if (!catalog.isEmpty())
                catalogID = nonEmptyID(catalog.first().toObject().value(QStringLiteral("id")));
        }
        const QString typeText = type.toString();
        // Library songs without a catalog id are dropped whatever was asked; albums and artists
        // only when the request included the catalog. That is why the second reading in
        // importLibraryKind, made without it, can still bring albums and artists under their
        // library ids.
        if (typeText == QLatin1String("library-songs") && !catalogID)
            continue;
        if ((typeText == QLatin1String("library-albums") || typeText == QLatin1String("library-artists")) &&
            withCatalog && !catalogID)
            continue;

        MusicItemSummary item;
        // The catalog id wins over the library's own: a resource "l.abc" with catalog id "123"
        // becomes "123". Duplicate tests by id, as in pagedLibraryItems, therefore compare catalog
        // ids where there are any.
        item.id = catalogID.value_or(id);
        item.kind = *kind;
        item.title = name.toString();
        const QStringList genres = tolerantPureStringArray(attributes, u"genreNames").value_or(QStringList());
        switch (*kind) {
        case CanvasNodeKind::playlist: {
            const QJsonValue curator = attributes.value(QStringLiteral("curatorName"));
            item.subtitle = curator.isString() ? curator.toString() : QStringLiteral("Playlist");
            break;
        }
        case CanvasNodeKind::artist:
            item.subtitle = genres.isEmpty() ? QStringLiteral("Artist") : genres.first();
            break;
        default:
            item.subtitle = attributes.value(QStringLiteral("artistName")).toString();
            break;
        }
        if (const QJsonValue album = attributes.value(QStringLiteral("albumName")); album.isString())
            item.albumTitle = album.toString();
        const QString artwork =
            attributes.value(QStringLiteral("artwork")).toObject().value(QStringLiteral("url")).toString();
        // Artwork with another scheme, or none, leaves the field unset, and appendPreviewAlbums
        // passes over such albums.
        if (artwork.startsWith(QLatin1String("https://")))
            item.artworkURLString = Artwork::filledTemplate(artwork, 300, 300);
        item.accentHex = MusicService::defaultAccentHex();
        const QString released = attributes.value(QStringLiteral("releaseDate")).toString();
        // Only the year is used, so "1997-05-21" and "1997" both give 1997; if the first four
        // characters are no number, the year stays unset.
        if (released.size() >= 4) {
            bool ok = false;
            const int year = released.left(4).toInt(&ok);
            if (ok)
                item.releaseYear = year;
        }
        // The API gives milliseconds: 215000 becomes 215.0 seconds.
        if (const QJsonValue millis = attributes.value(QStringLiteral("durationInMillis")); millis.isDouble())
            item.durationSeconds = millis.toDouble() / 1000.0;
        item.genreNames = genres;
        item.isLibraryItem = true;
        page.items.append(item);
    }
    if (const std::optional<QString> next = nonEmptyString(top.value(QStringLiteral("next")))) {
        // The link may be relative: "/v1/me/library/songs?offset=25" takes scheme and host from
        // the request, and its own query replaces the request's. An absolute link stays as it is.
        const QUrl resolved = requestUrl.resolved(QUrl(*next));
        if (resolved.isValid())
            page.next = resolved.toString(QUrl::FullyEncoded);
    }
    return page;
}

QString MusicLibrary::webAPIAddress(const QString &path) const {
    const auto client = m_music->client();
    // Empty when there is no client or the path can't be resolved; webAPIGet then returns an error
    // and sends nothing.
    return client ? client->resolveAddress(path).value_or(QUrl()).toString(QUrl::FullyEncoded) : QString();
}

QCoro::Task<AppleMusicResult<MusicLibrary::WebAPIPage>> MusicLibrary::recentlyAddedPage() {
    return webAPIGet(webAPIAddress(QStringLiteral("/v1/me/library/recently-added?limit=25&include=catalog")));
}

// Errors come back as results: cancelled without a client, invalidAddress for an unusable address,
// the client's own error for a failed request, decoding for a malformed body. The address is taken
// by value because the coroutine outlives the caller's expression.
QCoro::Task<AppleMusicResult<MusicLibrary::WebAPIPage>> MusicLibrary::webAPIGet(QString url) {
    if (!m_music->client())
        co_return AppleMusicError::cancelled;
    // Only a whole address: one without a scheme or a host is refused and nothing is sent
    // (our own callers resolve their paths first).
    const QUrl given(url, QUrl::StrictMode);
    if (!given.isValid() || given.scheme().isEmpty() || given.host().isEmpty())
        co_return AppleMusicError::invalidAddress;
    const std::optional<QUrl> address = m_music->client()->resolveAddress(url);
    if (!address)
        co_return AppleMusicError::invalidAddress;
    const auto response = co_await m_music->client()->dataRequest(address->toString(QUrl::FullyEncoded));
    if (!response)
        co_return response.error();
    // The mapping needs the address that was really requested, both to see whether the catalog was
    // included and to resolve the next link.
    co_return mapWebAPIReply(response->body, *address);
}

QCoro::Task<void> MusicLibrary::rebuildLocalIndex() {
    setRecentActivityKeys(buildRecentActivityKeys(m_recentlyPlayed, m_recentlyAdded));
    // The inputs are gathered in one go before the pause, so the index reflects a single state of
    // the lists. Changes made while it is being built only show after another rebuild.
    LocalLibraryInputs inputs;
    inputs.favoriteSongs = m_music->favorites()->favoriteSongs();
    inputs.recentlyPlayed = m_recentlyPlayed;
    inputs.recentArtists = m_recentArtists;
    inputs.recentlyAdded = m_recentlyAdded;
    inputs.libraryArtists = m_libraryArtists;
    inputs.libraryAlbums = m_libraryAlbums;
    inputs.librarySongs = m_librarySongs;
    inputs.libraryPlaylists = m_libraryPlaylists;
    inputs.favoriteIDs = m_music->favorites()->favoriteIDs();
    inputs.favoriteSubtitlesByTitle = m_music->favorites()->favoriteSubtitlesByTitle();
    QPointer<MusicLibrary> self(this);
    const quint64 generation = m_generation;
    // The worker gets its own copy and never touches the members, which this object may change
    // meanwhile. Qt's lists share their data until one side writes, so the copy costs little.
    QFuture<LocalLibraryIndex> building =
        QtConcurrent::run([inputs] { return buildLocalLibraryIndex(inputs); });
    const LocalLibraryIndex index = co_await building;
    // Built from the lists as they were: after a log-out they are gone.
    if (!self || cancelledSince(generation))
        co_return;
    setLocalLibraryIndex(index);
    // Cleared after the new index is set, with no pause between; done before the wait, the cache
    // could fill again while the old index was still in place.
    m_music->catalog()->clearQuickSearchCache();
}

} // namespace lirn
