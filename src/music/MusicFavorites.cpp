// The favourites' state, the favourite test and the toggle that writes a favourite back to the
// account.
#include "music/MusicFavorites.h"

#include "music/FavoriteTitleIndex.h"
#include "music/MusicService.h"
#include "music/ObservedSetter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace lirn {

// Keeps the favourite songs, the favourite ids and a title index in step, and shows a toggle
// locally before the account has answered. The index is derived from the songs on every
// assignment, while the ids are set separately, so a change to a favourite goes through both
// setters. The favourite test reads the ids first and the index second. The toggle uses its answer
// to choose between adding and removing, changes the local state, then sends two writes in order
// and rolls the local change back if either fails. Clearing also advances the run number that a
// load compares after each wait.
MusicFavorites::MusicFavorites(MusicService *music) : QObject(music), m_music(music) {}

void MusicFavorites::setFavoriteSongs(const QList<MusicItemSummary> &value) {
    if (!(m_favoriteSongs == value)) {
        m_favoriteSongs = value;
        // A directly connected slot runs before the rebuild below, so a title test made inside it
        // still reads the previous index. Code that depends on the index should listen to
        // favoriteSubtitlesByTitleChanged.
        emit favoriteSongsChanged();
    }
    // Always rebuilt, also for an unchanged list; the index announces only a real change.
    rebuildFavoriteIndex();
}

// An index set directly lasts only until the next setFavoriteSongs, which derives it afresh from
// the songs.
LIRN_OBSERVED_SETTER(MusicFavorites, const FavoriteSubtitles &, favoriteSubtitlesByTitle,
                     FavoriteSubtitlesByTitle)

LIRN_OBSERVED_SETTER(MusicFavorites, const QSet<QString> &, favoriteIDs, FavoriteIDs)

LIRN_OBSERVED_SETTER(MusicFavorites, bool, isLoadingFavorites, IsLoadingFavorites)

void MusicFavorites::clear() {
    // A load waiting for a reply compares this number when it resumes and drops its result.
    // Clearing only the flag would let it store its songs after the reset.
    ++m_loadRun;
    // The outdated load leaves the flag alone, so it is lowered here; otherwise loadFavorites
    // would refuse to begin again.
    setIsLoadingFavorites(false);
    setFavoriteSongs({});
    setFavoriteIDs({});
}

void MusicFavorites::rebuildFavoriteIndex() {
    FavoriteSubtitles index;
    const QHash<QString, QList<MusicItemSummary>> groups = buildFavoriteTitleIndex(m_favoriteSongs);
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        // Songs sharing a title gather in one set: "Home" by "Band A" and "Home" by "Band B" give
        // "home" -> {"band a", "band b"}. The group keys have to be lowercase, because isFavorite
        // looks titles up that way.
        QSet<QString> &subtitles = index[group.key()];
        for (const MusicItemSummary &song : group.value())
            subtitles.insert(song.subtitle.toLower());
    }
    setFavoriteSubtitlesByTitle(index);
}

bool MusicFavorites::isFavorite(const std::optional<QString> &id, const std::optional<QString> &title,
                                const std::optional<QString> &subtitle, CanvasNodeKind kind) const {
    // An id match settles it for every kind of item. A miss is not final, since the same song can
    // be known under another id, such as a catalog id and a library id.
    if (id && !id->isEmpty() && m_favoriteIDs.contains(*id))
        return true;
    // Favourites are songs: an album or playlist that shares a favourite song's title and
    // artist (a title-track album) is not a favourite for that.
    if (kind != CanvasNodeKind::song && kind != CanvasNodeKind::note)
        return false;
    if (!title || title->isEmpty())
        return false;
    const auto entry = m_favoriteSubtitlesByTitle.constFind(title->toLower());
    if (entry == m_favoriteSubtitlesByTitle.constEnd())
        return false;
    // Without a subtitle the title alone decides: "Home" with no subtitle matches any favourite
    // called "Home", while "Home" by "Band C" matches only if "band c" is in the set.
    const QString wanted = subtitle.value_or(QString()).toLower();
    return wanted.isEmpty() || entry->contains(wanted);
}

bool MusicFavorites::isSafeResourceID(const QString &id) {
    // The service's ids are letters, digits, ".", "-" and "_" ("pl.u-…", "i.…"): one path
    // segment that cannot step out of its path ("/", "..") or start a query.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return pattern.match(id).hasMatch() && applemusic::AppleMusicClient::isUsablePathID(id);
}

QCoro::Task<void> MusicFavorites::toggleFavorite(MusicItemSummary item) {
    const MusicItemSummary wanted = item;
    // The summary's accent and library mark are not passed on; the other overload sets them itself
    // when it builds a list entry.
    auto toggling = toggleFavorite(wanted.id, wanted.kind, wanted.title, wanted.subtitle,
                                   wanted.artworkURLString, wanted.durationSeconds);
    co_await std::move(toggling);
}

QCoro::Task<void> MusicFavorites::toggleFavorite(QString id, CanvasNodeKind kind,
                                                 std::optional<QString> title,
                                                 std::optional<QString> subtitle,
                                                 std::optional<QString> artworkURL,
                                                 std::optional<double> duration) {
    const QString itemID = id;
    const CanvasNodeKind itemKind = kind;
    const std::optional<QString> itemTitle = title;
    const QString itemSubtitle = subtitle.value_or(QString());
    const std::optional<QString> artwork = artworkURL;
    const std::optional<double> seconds = duration;
    if (!m_music->isAuthorized() || itemID.isEmpty() || !m_music->client())
        co_return;
    // Only plain ids go into a path: "../" or "?" would send the write to another resource.
    if (!isSafeResourceID(itemID)) {
        m_music->setLastError(
            QStringLiteral("Could not update Apple Music Favorite: the item's id is not valid."));
        co_return;
    }
    // The object can be destroyed while a request is pending, so this pointer is tested after each
    // wait before any member is used.
    QPointer<MusicFavorites> self(this);
    // Decided once, before the local change. Asking again later would give the opposite answer,
    // and both requests, the rollback and the banner have to agree.
    const bool removing = isFavorite(itemID, itemTitle, itemSubtitle, itemKind);
    // Taken before the change so that a failed removal can put the song back at its old position.
    const QList<MusicItemSummary> songsBefore = m_favoriteSongs;

    QSet<QString> favoriteIDs = m_favoriteIDs;
    if (removing) {
        favoriteIDs.remove(itemID);
        QList<MusicItemSummary> kept;
        const QString loweredTitle = itemTitle.value_or(QString()).toLower();
        const QString loweredSubtitle = itemSubtitle.toLower();
        for (const MusicItemSummary &song : m_favoriteSongs) {
            // The same song may be listed under another id. Dropping only itemID would leave that
            // entry in the rebuilt index, and the title test would still report a favourite.
            const bool byTitle = itemTitle && itemKind == CanvasNodeKind::song &&
                                 song.title.toLower() == loweredTitle &&
                                 song.subtitle.toLower() == loweredSubtitle;
            if (song.id != itemID && !byTitle)
                kept.append(song);
        }
        setFavoriteIDs(favoriteIDs);
        setFavoriteSongs(kept);
    } else {
        favoriteIDs.insert(itemID);
        setFavoriteIDs(favoriteIDs);
        const bool known = std::any_of(m_favoriteSongs.cbegin(), m_favoriteSongs.cend(),
                                       [&](const MusicItemSummary &song) { return song.id == itemID; });
        // Other kinds, and songs without a title, are recorded in the id set only. The known test
        // keeps a listed song from appearing twice.
        if (itemKind == CanvasNodeKind::song && itemTitle && !known) {
            MusicItemSummary song;
            song.id = itemID;
            song.kind = CanvasNodeKind::song;
            song.title = *itemTitle;
            song.subtitle = itemSubtitle;
            song.artworkURLString = artwork;
            song.accentHex = MusicService::defaultAccentHex();
            song.durationSeconds = seconds;
            song.isLibraryItem = itemID.startsWith(QLatin1String("i."));
            QList<MusicItemSummary> songs = m_favoriteSongs;
            songs.prepend(song);
            setFavoriteSongs(songs);
        }
    }

    // The resource type depends on the kind and on whether the id has the library prefix: album
    // "l.abc" gives library-albums, album "123" gives albums. Notes fall to the default and are
    // rated as songs.
    QString ratingType;
    switch (itemKind) {
    case CanvasNodeKind::album:
        ratingType = itemID.startsWith(QLatin1String("l.")) ? QStringLiteral("library-albums")
                                                            : QStringLiteral("albums");
        break;
    case CanvasNodeKind::playlist:
        ratingType = itemID.startsWith(QLatin1String("p.")) ? QStringLiteral("library-playlists")
                                                            : QStringLiteral("playlists");
        break;
    case CanvasNodeKind::artist:
        ratingType = QStringLiteral("artists");
        break;
    default:
        ratingType = itemID.startsWith(QLatin1String("i.")) ? QStringLiteral("library-songs")
                                                            : QStringLiteral("songs");
        break;
    }

    const QString ratingPath = QStringLiteral("/v1/me/ratings/") + ratingType + u'/' +
                               applemusic::AppleMusicClient::encodePathSegment(itemID);
    // A removal sends no body. An addition sends the value 1, the same value ratedFavoriteIDs
    // looks for when reading ratings.
    const QByteArray body =
        removing ? QByteArray()
                 : QJsonDocument(
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("ratings")},
                                   {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("value"), 1}}}})
                       .toJson(QJsonDocument::Compact);
    auto rating = m_music->client()->send(removing ? QByteArrayLiteral("DELETE") : QByteArrayLiteral("PUT"),
                                          ratingPath, body);
    const auto rated = co_await std::move(rating);
    if (!self)
        co_return;
    // Every write of the pair must succeed (a non-2xx answer is a failure) before the banner.
    const auto undo = [&](applemusic::AppleMusicError error) {
        QSet<QString> restored = m_favoriteIDs;
        if (removing) {
            restored.insert(itemID);
            setFavoriteIDs(restored);
            setFavoriteSongs(songsBefore);
        } else {
            restored.remove(itemID);
            setFavoriteIDs(restored);
            QList<MusicItemSummary> songs;
            for (const MusicItemSummary &song : m_favoriteSongs) {
                if (song.id != itemID)
                    songs.append(song);
            }
            setFavoriteSongs(songs);
        }
        m_music->setLastError(QStringLiteral("Could not update Apple Music Favorite: ") +
                              applemusic::appleMusicErrorText(error));
    };
    // A failed rating ends the toggle here, so the favourites request is sent only after the
    // rating was accepted.
    if (!rated) {
        undo(rated.error());
        co_return;
    }
    QUrlQuery query;
    // The type chosen above becomes part of the parameter name: library song "i.abc" is sent as
    // ids[library-songs] with the value i.abc.
    query.addQueryItem(QStringLiteral("ids[") + ratingType + u']', itemID);
    const QString favoritesPath = QStringLiteral("/v1/me/favorites?") + query.toString(QUrl::FullyEncoded);
    auto marking = m_music->client()->send(removing ? QByteArrayLiteral("DELETE") : QByteArrayLiteral("POST"),
                                           favoritesPath);
    const auto marked = co_await std::move(marking);
    if (!self)
        co_return;
    if (!marked) {
        undo(marked.error());
        co_return;
    }
    m_music->setStatusBanner(removing ? QStringLiteral("Removed from Apple Music Favorites")
                                      : QStringLiteral("Favorited in Apple Music"));
}

} // namespace lirn
