// Turning a description known only by words into the catalog item it most likely means.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "core/GuardedPause.h"
#include "core/NameKeys.h"
#include "music/CatalogText.h"
#include "platform/applemusic/AppleMusicClient.h"

#include <algorithm>
#include <chrono>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

namespace {

// Turns a kind, title, subtitle and optional extra text into one catalog search, and its response
// into a single summary. The resolve method answers from m_resolveCache when it can; otherwise it
// searches, repeats a failed search at most once, lets the picker for the kind choose a result and
// stores the summary under the resolveKey string. The song and album pickers compare against a
// Wanted whose fields are already folded, so only the catalog side is folded while comparing.
// Misses and failures return nullopt and are not cached, so a later call asks again.
struct Wanted {
    QString title;
    QString subtitle;
    QString extra;
};

// The title must pass first; an empty wanted subtitle then drops the artist test, so a description
// with a title alone is judged on that title.
bool titleAndArtistPass(const Wanted &wanted, const QString &title, const QString &artist) {
    if (!catalogTextContains(foldForCatalogMatch(title), wanted.title))
        return false;
    return wanted.subtitle.isEmpty() || catalogTextContains(foldForCatalogMatch(artist), wanted.subtitle);
}

// Goes from strict to loose. With extra text, the first song whose title, artist and album all
// pass wins; then the first whose title and artist pass; then simply the first result. If only the
// second of three songs passes title and artist and no album matches, the second is returned. Only
// an empty list gives nullopt.
std::optional<MusicResource> pickSong(const QList<MusicResource> &songs, const Wanted &wanted) {
    if (!wanted.extra.isEmpty()) {
        for (const MusicResource &resource : songs) {
            const Song song(resource);
            const std::optional<QString> album = song.albumName();
            if (album && titleAndArtistPass(wanted, song.name(), song.artistName().value_or(QString())) &&
                catalogTextContains(foldForCatalogMatch(*album), wanted.extra))
                return resource;
        }
    }
    for (const MusicResource &resource : songs) {
        const Song song(resource);
        if (titleAndArtistPass(wanted, song.name(), song.artistName().value_or(QString())))
            return resource;
    }
    if (songs.isEmpty())
        return std::nullopt;
    return songs.first();
}

// The extra text plays no part for albums: the first title and artist match wins, and without one
// the first result stands in.
std::optional<MusicResource> pickAlbum(const QList<MusicResource> &albums, const Wanted &wanted) {
    for (const MusicResource &resource : albums) {
        if (titleAndArtistPass(wanted, resource.name(), Album(resource).artistName().value_or(QString())))
            return resource;
    }
    if (albums.isEmpty())
        return std::nullopt;
    return albums.first();
}

// Takes the raw title rather than a Wanted, because both sides go through normaliseName and must
// be equal, not merely contained. Without an equal name the first result is used.
std::optional<MusicResource> pickArtist(const QList<MusicResource> &artists, const QString &title) {
    const QString key = normaliseName(title);
    for (const MusicResource &resource : artists) {
        if (normaliseName(resource.name()) == key)
            return resource;
    }
    if (artists.isEmpty())
        return std::nullopt;
    return artists.first();
}

// A refused sign-in does not get better by asking again.
bool isWorthRepeating(AppleMusicError error) {
    switch (error) {
    case AppleMusicError::developerTokenRejected:
    case AppleMusicError::userTokenRejected:
    case AppleMusicError::forbidden:
    case AppleMusicError::notAuthorized:
    case AppleMusicError::cancelled:
        return false;
    // An error not listed above counts as possibly transient and earns the single repeat in
    // resolve.
    default:
        return true;
    }
}

} // namespace

// The kind comes first, so a song and an album with the same words get separate entries. Title
// "Blue", subtitle "Ann" and extra " Live " give the kind followed by "|blue|ann|live". A missing
// extra and a blank one give the same key; title and subtitle are lowercased but not trimmed.
QString MusicCatalog::resolveKey(CanvasNodeKind kind, const QString &title, const QString &subtitle,
                                 const std::optional<QString> &extra) {
    return rawValue(kind) + QLatin1Char('|') + title.toLower() + QLatin1Char('|') + subtitle.toLower() +
           QLatin1Char('|') + extra.value_or(QString()).trimmed().toLower();
}

QCoro::Task<std::optional<MusicItemSummary>>
MusicCatalog::resolve(CanvasNodeKind kind, QString title, QString subtitle, std::optional<QString> extra) {
    // Checked before the cache, so even a remembered answer is withheld without authorisation or a
    // client.
    if (!m_music->isAuthorized() || !m_music->client())
        co_return std::nullopt;
    const QString trimmedExtra = extra.value_or(QString()).trimmed();
    const QString key = resolveKey(kind, title, subtitle, extra);
    if (const auto cached = m_resolveCache.constFind(key); cached != m_resolveCache.constEnd())
        co_return cached.value();

    QString term = title;
    if (!subtitle.isEmpty())
        term += QLatin1Char(' ') + subtitle;
    // Only songs add the extra text to the search term. A note searches without it, yet pickSong
    // still uses it to choose among the results.
    if (kind == CanvasNodeKind::song && !trimmedExtra.isEmpty())
        term += QLatin1Char(' ') + trimmedExtra;
    const Wanted wanted{foldForCatalogMatch(title), foldForCatalogMatch(subtitle),
                        foldForCatalogMatch(trimmedExtra)};

    CatalogSearchRequest request;
    request.term = term;
    // Each search asks for a single resource type, and the picker further down must read the
    // matching collection of the response. Notes are looked up as songs.
    switch (kind) {
    case CanvasNodeKind::song:
    case CanvasNodeKind::note:
        request.types = {ResourceKind::song};
        request.limit = 8;
        break;
    case CanvasNodeKind::album:
        request.types = {ResourceKind::album};
        request.limit = 5;
        break;
    case CanvasNodeKind::artist:
        request.types = {ResourceKind::artist};
        request.limit = 5;
        break;
    case CanvasNodeKind::playlist:
        request.types = {ResourceKind::playlist};
        request.limit = 5;
        break;
    }

    // The catalog can be destroyed while a request is pending, so self is tested after each wait
    // before a member is touched.
    QPointer<MusicCatalog> self(this);
    auto response = co_await m_music->client()->searchCatalog(request);
    if (!self)
        co_return std::nullopt;
    if (!response) {
        if (!isWorthRepeating(response.error()) || !m_music->client())
            co_return std::nullopt;
        // One repeat after a short pause, so a transient failure does not lose the item; when
        // the service asked for a longer wait (Retry-After, bounded by the client) that wait is
        // kept. The pause ends early when the service goes away.
        const std::chrono::milliseconds pause =
            std::max(std::chrono::milliseconds(400), m_music->client()->retryDelay());
        auto pausing = pauseUnlessGone(this, pause);
        const bool stillHere = co_await std::move(pausing);
        if (!stillHere || !self || !m_music->client())
            co_return std::nullopt;
        // The repeat overwrites response, so the code below treats both attempts alike. A second
        // failure is final.
        response = co_await m_music->client()->searchCatalog(request);
        if (!self || !response)
            co_return std::nullopt;
    }

    std::optional<MusicResource> picked;
    switch (kind) {
    case CanvasNodeKind::song:
    case CanvasNodeKind::note:
        picked = pickSong(response->songs.items(), wanted);
        break;
    case CanvasNodeKind::album:
        picked = pickAlbum(response->albums.items(), wanted);
        break;
    case CanvasNodeKind::artist:
        picked = pickArtist(response->artists.items(), title);
        break;
    case CanvasNodeKind::playlist: {
        // Playlists are not compared with the wanted words: the first result is taken.
        const QList<MusicResource> playlists = response->playlists.items();
        if (!playlists.isEmpty())
            picked = playlists.first();
        break;
    }
    }
    if (!picked)
        co_return std::nullopt;

    if (const std::optional<Artwork> artwork = picked->artwork())
        insertArtwork(picked->id(), *artwork);

    MusicItemSummary item;
    switch (kind) {
    case CanvasNodeKind::song:
    case CanvasNodeKind::note:
        item = summaryForSong(Song(*picked), false);
        break;
    case CanvasNodeKind::album:
        item = summaryForAlbum(Album(*picked), false);
        break;
    case CanvasNodeKind::artist:
        item = summaryForArtist(Artist(*picked), false);
        break;
    case CanvasNodeKind::playlist:
        item = summaryForPlaylist(Playlist(*picked), false);
        break;
    }
    // Only a found item is remembered. It is inserted before the signal, so a directly connected
    // slot already finds it in the cache.
    m_resolveCache.insert(key, item);
    emit resolveCacheChanged();
    co_return item;
}

} // namespace lirn
