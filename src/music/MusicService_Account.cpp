// Writes to the account and ways out of the application: a board exported as a playlist, an
// item opened on the Apple Music web site, an artist's albums read from the library.
#include "music/MusicService.h"

#include "core/LinkRules.h"
#include "core/TextLimits.h"
#include "platform/applemusic/PageTrail.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <QUrlQuery>

namespace lirn {

using applemusic::Song;

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;

namespace {

// For requests that got no response at all; an HTTP status outside the 200 range gets its own text
// in exportBoardToPlaylist().
QString exportFailure(AppleMusicError error) {
    return QStringLiteral("Apple Music export failed: ") + applemusic::appleMusicErrorText(error);
}

} // namespace

// Turns the cards into one ordered list of song ids, then creates the playlist with a single
// request. Once the progress banner is up, each reported failure sets the last error and takes the
// banner down again.
QCoro::Task<void> MusicService::exportBoardToPlaylist(QString name, QString description,
                                                      QList<ExportCard> cards) {
    const QString givenName = name;
    const QString givenDescription = description;
    const QList<ExportCard> given = cards;
    if (!isAuthorized() || !m_client) {
        setLastError(QStringLiteral("Connect Apple Music first to export playlists."));
        co_return;
    }
    QList<ExportCard> playable;
    for (const ExportCard &card : given) {
        // Notes hold no music. They are dropped before the cards are counted, so they do not
        // influence the song limit below.
        if (card.kind != QLatin1String("note"))
            playable.append(card);
    }
    if (playable.isEmpty()) {
        setLastError(QStringLiteral("No playable music cards to export."));
        co_return;
    }
    // Only a blank name is replaced; any other is used as given, with its outer spaces.
    const QString playlistName = givenName.trimmed().isEmpty() ? QStringLiteral("Lirn Board") : givenName;
    setStatusBanner(QStringLiteral("Exporting \u201C%1\u201D to Apple Music\u2026").arg(playlistName));
    // A lone card may fill the playlist, while several share it. One album asks for up to 40
    // songs; five albums ask for 3 each, 15 at most. An album with two notes still counts as one
    // card.
    const int songLimit = playable.size() == 1 ? 40 : 3;
    QPointer<MusicService> self(this);

    QSet<QString> added;
    QJsonArray tracks;
    // Keeps the first occurrence of each song, so a song on its own card and again in an album
    // appears once, at its earlier place. The captured locals live in the coroutine's frame and
    // stay valid across the waits.
    const auto add = [&](const QString &songID) {
        if (songID.isEmpty() || added.contains(songID))
            return;
        added.insert(songID);
        // Ids beginning with "i." are library songs and need their own type in the request; all
        // others are sent as catalog songs.
        tracks.append(QJsonObject{{QStringLiteral("id"), songID},
                                  {QStringLiteral("type"), songID.startsWith(QLatin1String("i."))
                                                               ? QStringLiteral("library-songs")
                                                               : QStringLiteral("songs")}});
    };
    for (const ExportCard &card : playable) {
        const std::optional<CanvasNodeKind> known = canvasNodeKindFromRaw(card.kind);
        // A kind that is not recognised is handled as a song.
        const CanvasNodeKind kind = known.value_or(CanvasNodeKind::song);
        QString id = card.musicKitID;
        // A card without an id is looked up by its texts. If that finds nothing the card is
        // skipped and the export goes on with the rest.
        if (id.isEmpty()) {
            auto resolving = m_catalog->resolve(kind, card.title, card.subtitle);
            const std::optional<MusicItemSummary> found = co_await std::move(resolving);
            if (!self)
                co_return;
            if (found)
                id = found->id;
        }
        if (id.isEmpty())
            continue;
        // These kinds are containers, so their songs are listed and added one by one; for the rest
        // the card's id is itself the song id.
        if (kind == CanvasNodeKind::album || kind == CanvasNodeKind::playlist ||
            kind == CanvasNodeKind::artist) {
            auto listing = m_playback->playableSongs(id, kind, songLimit);
            const QList<Song> songs = co_await std::move(listing);
            if (!self)
                co_return;
            for (const Song &song : songs)
                add(song.id());
        } else {
            add(id);
        }
    }
    // Reached when no card gave an id or the containers held no songs. No empty playlist is
    // created.
    if (tracks.isEmpty()) {
        setLastError(QStringLiteral("Couldn't resolve any Apple Music tracks to export."));
        setStatusBanner(std::nullopt);
        co_return;
    }
    const QJsonObject body{
        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), playlistName},
                                                   {QStringLiteral("description"), givenDescription}}},
        {QStringLiteral("relationships"),
         QJsonObject{{QStringLiteral("tracks"), QJsonObject{{QStringLiteral("data"), tracks}}}}}};
    // An HTTP error status arrives here as a response and not as an error, which keeps its body
    // available for the message below.
    auto sending =
        m_client->sendForAnyStatus(QByteArrayLiteral("POST"), QStringLiteral("/v1/me/library/playlists"),
                                   QJsonDocument(body).toJson(QJsonDocument::Compact));
    const AppleMusicResult<applemusic::DataResponse> response = co_await std::move(sending);
    if (!self)
        co_return;
    if (!response) {
        setLastError(exportFailure(response.error()));
        setStatusBanner(std::nullopt);
        co_return;
    }
    if (response->status < 200 || response->status >= 300) {
        // A body that is not valid UTF-8 is left out of the message, so the user sees the status
        // number without garbled text.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(response->body);
        if (decoder.hasError())
            text.clear();
        setLastError(QStringLiteral("Apple Music export failed (HTTP %1): %2")
                         .arg(response->status)
                         .arg(firstCharacters(text, 160)));
        setStatusBanner(std::nullopt);
        co_return;
    }
    // The number counts distinct songs sent, not cards.
    setStatusBanner(QStringLiteral("Exported \u201C%1\u201D (%2 tracks) to Apple Music")
                        .arg(playlistName)
                        .arg(tracks.size()));
    // The new playlist shows up in the library lists with a fresh import.
    QMetaObject::invokeMethod(
        this, [this] { m_library->importLibrary(); }, Qt::QueuedConnection);
}

// Joins title and subtitle with a space. "America" and "Simon & Garfunkel" give
// term=America%20Simon%20%26%20Garfunkel; an empty subtitle adds no trailing space.
std::optional<QUrl> MusicService::appleMusicSearchURL(const QString &title, const QString &subtitle) {
    const QString text = subtitle.isEmpty() ? title : title + u' ' + subtitle;
    QUrl url(QStringLiteral("https://music.apple.com/us/search"));
    // The term is one query value: everything but the unreserved characters is encoded, so
    // "&", "+", "#" and "=" in a title stay part of the term ("Simon & Garfunkel").
    url.setQuery(QStringLiteral("term=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Looks for the item's own page first and falls back to a search. Without an id, a sign-in or a
// client, it goes straight to the search.
QCoro::Task<void> MusicService::openInAppleMusic(QString musicKitID, CanvasNodeKind kind, QString title,
                                                 QString subtitle) {
    const QString id = musicKitID;
    const CanvasNodeKind itemKind = kind;
    const QString itemTitle = title;
    const QString itemSubtitle = subtitle;
    QPointer<MusicService> self(this);
    // Stays empty whenever a lookup fails, finds nothing or names no page; that alone triggers the
    // search below.
    std::optional<QUrl> address;
    if (!id.isEmpty() && isAuthorized() && m_client) {
        switch (itemKind) {
        case CanvasNodeKind::album: {
            auto finding = m_catalog->findAlbum(id);
            const auto album = co_await std::move(finding);
            if (!self)
                co_return;
            // The first test is for a request that succeeded, the second for an item that was
            // found.
            if (album && *album)
                address = (*album)->url();
            break;
        }
        case CanvasNodeKind::playlist:
        case CanvasNodeKind::artist: {
            const applemusic::ResourceKind resourceKind = itemKind == CanvasNodeKind::artist
                                                              ? applemusic::ResourceKind::artist
                                                              : applemusic::ResourceKind::playlist;
            auto finding = m_client->catalogResource(resourceKind, id);
            const auto found = co_await std::move(finding);
            if (!self)
                co_return;
            if (found && *found)
                address = (*found)->url();
            // A playlist can exist only in the user's library, so an id for which the catalog gave
            // no address is tried there as well.
            if (!address && itemKind == CanvasNodeKind::playlist) {
                applemusic::LibraryRequest request;
                request.kind = applemusic::ResourceKind::playlist;
                request.ids = QStringList{id};
                auto reading = m_client->library(request);
                const auto library = co_await std::move(reading);
                if (!self)
                    co_return;
                if (library && !library->isEmpty())
                    address = library->items().first().url();
            }
            break;
        }
        // Every other kind is looked up as a song.
        default: {
            auto finding = m_catalog->findSong(id);
            const auto song = co_await std::move(finding);
            if (!self)
                co_return;
            if (song && *song)
                address = (*song)->url();
            break;
        }
        }
    }
    // What the service names as the item's page is outside input: only public web links go to
    // the desktop, never file: or a custom scheme.
    if (address && !isPublicLink(*address))
        address.reset();
    // Also taken when the item's own address was just rejected, so such an item still opens as a
    // search.
    if (!address)
        address = appleMusicSearchURL(itemTitle, itemSubtitle);
    // The filter runs again because the address may now be the search page.
    if (!address || !isPublicLink(*address))
        co_return;
    if (m_openLink)
        m_openLink(*address);
    else
        QDesktopServices::openUrl(*address);
}

// Gives a complete list or none: a cancellation, a failed page or a refused address discards the
// albums gathered so far. An empty list means that the whole library was read and no album
// matched.
QCoro::Task<std::optional<QList<MusicItemSummary>>> MusicService::libraryAlbumsByArtist(QString artistName,
                                                                                        CancelToken cancel) {
    const QString name = artistName;
    const CancelToken token = cancel;
    if (!isAuthorized() || !m_client)
        co_return std::nullopt;
    QPointer<MusicService> self(this);
    // The library listing has no artist filter: every page is read and the artist's albums kept.
    // The pages follow the service's "next" links; a page shorter than asked is not the end.
    QList<applemusic::Album> albums;
    applemusic::PageTrail trail(1000);
    QString next =
        QStringLiteral("/v1/me/library/albums?limit=%1&include=catalog").arg(MusicLibrary::libraryPageSize);
    while (!next.isEmpty()) {
        // Tested on each round, because the client can disappear or the caller can cancel during
        // the previous page.
        if (token.isCancelled() || !m_client)
            co_return std::nullopt;
        const std::optional<QUrl> address = m_client->resolveAddress(next);
        // Each address must be admitted by the trail before it is requested; a refusal ends the
        // read without a result.
        if (!address || !trail.admit(*address))
            co_return std::nullopt;
        auto reading = m_client->page(address->toString(QUrl::FullyEncoded));
        const auto page = co_await std::move(reading);
        if (!self || token.isCancelled() || !page)
            co_return std::nullopt;
        for (const applemusic::MusicResource &resource : page->items()) {
            applemusic::Album album(resource);
            // The name must match exactly, including case. An album without an artist name matches
            // only an empty name.
            if (album.artistName().value_or(QString()) == name)
                albums.append(album);
        }
        // An empty page ends the read even if it names a next one.
        next = page->isEmpty() ? QString() : page->next();
    }
    // Newest first. A missing date becomes a null date, which is lower than any valid one, so
    // undated albums go to the end. Albums of the same date keep the order of the listing.
    std::stable_sort(albums.begin(), albums.end(),
                     [](const applemusic::Album &a, const applemusic::Album &b) {
                         return a.releaseDate().value_or(QDate()) > b.releaseDate().value_or(QDate());
                     });
    QList<MusicItemSummary> result;
    for (const applemusic::Album &album : albums) {
        // The artwork is handed to the catalog under the album's id even when no summary can be
        // built for that album.
        if (const std::optional<applemusic::Artwork> artwork = album.artwork())
            m_catalog->insertArtwork(album.id(), *artwork);
        // Albums without a summary are left out, so the result can be shorter than the list of
        // matches.
        if (std::optional<MusicItemSummary> summary = m_catalog->buildLibraryAlbumSummary(album, true))
            result.append(*summary);
    }
    co_return result;
}

} // namespace lirn
