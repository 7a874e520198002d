// Reading the favourites: the favourites playlist, else the loved ratings of the library songs.
#include "music/MusicFavorites.h"

#include "music/MusicService.h"

#include "core/Json.h"
#include "music/FavoriteTitleIndex.h"
#include "platform/applemusic/PageTrail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;
using applemusic::PageTrail;

namespace {

// Loads the favourites by one route and falls back to another, storing a result only when a route
// has finished. The first route looks for the favourites playlist and reads its tracks, or, if
// there is no such playlist, asks for the ratings of the library songs. An error there starts the
// second route, which searches the library's playlist listing by exact name. Page walks share a
// helper that fetches, decodes and hands each page to a visitor. After each wait the load checks
// that it is still current, and a failure leaves the earlier favourites in place. The cap bounds a
// listing: at 100 entries a page, 200 pages hold 20,000 entries.
constexpr int maxFavoritePages = 200;

// One page of a paged read: the address resolved and admitted to the trail, then fetched.
QCoro::Task<AppleMusicResult<applemusic::DataResponse>> fetchPage(applemusic::AppleMusicClient *client,
                                                                  PageTrail *trail, QString path) {
    const QString next = path;
    PageTrail *const pages = trail;
    // The client is looked up anew for each page and may be gone by then; the walk then ends as
    // cancelled.
    if (!client)
        co_return AppleMusicError::cancelled;
    const std::optional<QUrl> address = client->resolveAddress(next);
    if (!address)
        co_return AppleMusicError::invalidAddress;
    // Admission comes before the request, so a refused address costs no network call. The trail
    // belongs to the caller and has to outlive this coroutine, which holds because walkPages
    // awaits it.
    if (AppleMusicResult<void> admitted = pages->admit(*address); !admitted)
        co_return admitted.error();
    auto request = client->dataRequest(address->toString(QUrl::FullyEncoded));
    AppleMusicResult<applemusic::DataResponse> response = co_await std::move(request);
    co_return response;
}

// The "data" array of a reply, or decoding when the reply is not an object holding one.
AppleMusicResult<std::pair<QJsonArray, QString>> dataAndNext(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return AppleMusicError::decoding;
    const QJsonValue data = document.object().value(u"data");
    if (!data.isArray())
        return AppleMusicError::decoding;
    // One element that is not an object rejects the whole page, so a malformed reply is not
    // mistaken for a shorter list.
    for (const QJsonValue &element : data.toArray()) {
        if (!element.isObject())
            return AppleMusicError::decoding;
    }
    // A missing or null "next" becomes an empty string, which is what ends the loop in walkPages.
    const QJsonValue next = document.object().value(u"next");
    return std::pair{data.toArray(), next.isString() ? next.toString() : QString()};
}

// Turns a playlist entry into a song summary filed under its catalog id, not its entry id. An
// entry lacking a string id, a name or a catalog id gives nothing, and the caller skips it without
// failing the page. The remaining fields are optional.
std::optional<MusicItemSummary> favoriteEntrySummary(const QJsonObject &element) {
    const QJsonObject attributes = element.value(u"attributes").toObject();
    const QJsonValue name = attributes.value(u"name");
    const QJsonValue catalogID = attributes.value(u"playParams").toObject().value(u"catalogId");
    // toObject() on a missing or mistyped value gives an empty object, so the chained lookups
    // above need no tests of their own and the missing parts are caught here.
    if (!element.value(u"id").isString() || !element.value(u"attributes").isObject() || !name.isString() ||
        !catalogID.isString() || catalogID.toString().isEmpty())
        return std::nullopt;
    MusicItemSummary item;
    item.id = catalogID.toString();
    item.kind = CanvasNodeKind::song;
    item.title = name.toString();
    item.subtitle = attributes.value(u"artistName").toString();
    if (const QJsonValue album = attributes.value(u"albumName"); album.isString())
        item.albumTitle = album.toString();
    const QString artwork = attributes.value(u"artwork").toObject().value(u"url").toString();
    // The address is a template with size placeholders: a part "{w}x{h}" becomes "300x300". Other
    // schemes are left out and the song has no artwork.
    if (artwork.startsWith(QLatin1String("https://")))
        item.artworkURLString = QString(artwork)
                                    .replace(QLatin1String("{w}"), QLatin1String("300"))
                                    .replace(QLatin1String("{h}"), QLatin1String("300"));
    item.accentHex = MusicService::defaultAccentHex();
    const QString released = attributes.value(u"releaseDate").toString();
    // Only the leading year is used, so "1999-05-01" and "1999" both give 1999. Text that does not
    // start with four digits leaves the year unset.
    if (released.size() >= 4) {
        bool ok = false;
        const int year = released.left(4).toInt(&ok);
        if (ok)
            item.releaseYear = year;
    }
    // Milliseconds become seconds with the fraction kept: 215500 gives 215.5.
    if (const QJsonValue millis = attributes.value(u"durationInMillis"); millis.isDouble())
        item.durationSeconds = millis.toDouble() / 1000.0;
    item.genreNames = tolerantPureStringArray(attributes, u"genreNames").value_or(QStringList());
    return item;
}

bool isFavoritesName(const QString &lowered) {
    return lowered == QLatin1String("favorite songs") || lowered == QLatin1String("favourite songs");
}

} // namespace

// The visitor is called only while this object is alive, so a visitor may capture it. Stopping
// early counts as success; the caller learns what was found through its own captured variables.
QCoro::Task<AppleMusicResult<void>> MusicFavorites::walkPages(QString path, PageVisitor onPage) {
    const PageVisitor visit = onPage;
    QPointer<MusicFavorites> self(this);
    PageTrail trail(maxFavoritePages);
    QString next = path;
    while (!next.isEmpty()) {
        auto request = fetchPage(m_music->client(), &trail, next);
        const auto response = co_await std::move(request);
        // Tested before the response, because the next round reads m_music from this object.
        if (!self)
            co_return AppleMusicError::cancelled;
        if (!response)
            co_return response.error();
        const auto page = dataAndNext(response->body);
        if (!page)
            co_return page.error();
        if (!visit(page->first))
            break;
        next = page->second;
    }
    co_return AppleMusicResult<void>();
}

QCoro::Task<AppleMusicResult<std::optional<QString>>> MusicFavorites::favoritesPlaylistID() {
    std::optional<QString> found;
    // The visitor writes to a local of this coroutine by reference. That holds because the walk is
    // awaited here, before the local goes out of scope.
    auto walking =
        walkPages(QStringLiteral("/v1/me/library/playlists?limit=100"), [&found](const QJsonArray &page) {
            for (const QJsonValue &value : page) {
                const QJsonObject element = value.toObject();
                if (!element.value(u"id").isString() || !element.value(u"attributes").isObject())
                    continue;
                const QJsonObject attributes = element.value(u"attributes").toObject();
                const QString name = attributes.value(u"name").toString().toLower();
                const QJsonValue canEdit = attributes.value(u"canEdit");
                // A playlist that does not state canEdit counts as editable, so only an exact name
                // can match it.
                const bool editable = canEdit.isBool() ? canEdit.toBool() : true;
                // The looser name test is kept to playlists the user cannot edit: a read-only "My
                // Favorite Mix" matches, an editable one does not. The first match stops the walk,
                // so later pages are not fetched.
                if (isFavoritesName(name) || (!editable && name.contains(QLatin1String("favorite")))) {
                    found = element.value(u"id").toString();
                    return false;
                }
            }
            return true;
        });
    const AppleMusicResult<void> walked = co_await std::move(walking);
    // An error is kept apart from an empty result: loadFavorites takes the second route on an
    // error but turns to the ratings when there is no playlist.
    if (!walked)
        co_return walked.error();
    co_return found;
}

QCoro::Task<AppleMusicResult<QList<std::pair<MusicItemSummary, QString>>>>
MusicFavorites::favoritesPlaylistTracks(QString playlistID) {
    const QString id = playlistID;
    if (!isSafeResourceID(id))
        co_return AppleMusicError::invalidAddress;
    QList<std::pair<MusicItemSummary, QString>> entries;
    const QString path = QStringLiteral("/v1/me/library/playlists/") +
                         applemusic::AppleMusicClient::encodePathSegment(id) +
                         QStringLiteral("/tracks?limit=100");
    // The stage text is the running import's, never one begun after a log-out.
    const CancelToken cancel = m_music->library()->importCancelToken();
    auto walking = walkPages(path, [this, &entries, cancel](const QJsonArray &page) {
        for (const QJsonValue &value : page) {
            // Each pair keeps both ids, since the summary carries only the catalog id and
            // loadFavorites records the two.
            const QJsonObject element = value.toObject();
            if (std::optional<MusicItemSummary> summary = favoriteEntrySummary(element))
                entries.append({*summary, element.value(u"id").toString()});
        }
        // The count is the running total over all pages so far, and it moves only while the
        // library import that was current at the start is still going.
        if (m_music->library()->isLoadingLibrary() && !cancel.isCancelled())
            m_music->library()->setImportStage(
                QStringLiteral("Loading favorites · %1 songs").arg(QLocale().toString(entries.size())));
        return true;
    });
    const AppleMusicResult<void> walked = co_await std::move(walking);
    // A playlist without entries answers 404 on its tracks.
    if (!walked && walked.error() == AppleMusicError::notFound && entries.isEmpty())
        co_return entries;
    if (!walked)
        co_return walked.error();
    co_return entries;
}

QCoro::Task<AppleMusicResult<QSet<QString>>> MusicFavorites::ratedFavoriteIDs(QStringList ids) {
    QStringList libraryIDs;
    QStringList catalogIDs;
    // The two id forms belong to different rating resources, so they are sorted by prefix and
    // asked for separately.
    for (const QString &id : ids)
        (id.startsWith(QLatin1String("i.")) ? libraryIDs : catalogIDs).append(id);
    QPointer<MusicFavorites> self(this);
    QSet<QString> loved;
    constexpr qsizetype chunkSize = 25;
    const std::pair<QString, QStringList> groups[] = {{QStringLiteral("library-songs"), libraryIDs},
                                                      {QStringLiteral("songs"), catalogIDs}};
    for (const auto &[type, group] : groups) {
        // Sixty ids go out as requests of 25, 25 and 10; mid() shortens the last chunk by itself.
        // An empty group sends nothing.
        for (qsizetype start = 0; start < group.size(); start += chunkSize) {
            if (!m_music->client())
                co_return AppleMusicError::cancelled;
            QUrlQuery query;
            // The ids are encoded before they enter the query, and the comma is exempted because
            // it separates them.
            query.addQueryItem(QStringLiteral("ids"), QString::fromLatin1(QUrl::toPercentEncoding(
                                                          group.mid(start, chunkSize).join(u','), ",")));
            const QString path =
                QStringLiteral("/v1/me/ratings/") + type + u'?' + query.toString(QUrl::FullyEncoded);
            auto request = m_music->client()->dataRequest(path);
            const auto response = co_await std::move(request);
            if (!self)
                co_return AppleMusicError::cancelled;
            // A chunk none of whose songs carries a rating answers 404.
            if (!response && response.error() == AppleMusicError::notFound)
                continue;
            // Any other error discards the ratings gathered so far, because a partial set would
            // look like a full answer.
            if (!response)
                co_return response.error();
            const auto page = dataAndNext(response->body);
            if (!page)
                co_return page.error();
            for (const QJsonValue &value : page->first) {
                const QJsonObject element = value.toObject();
                const QJsonValue rating = element.value(u"attributes").toObject().value(u"value");
                // A rating counts only with the value 1; an entry with another value or without an
                // id is passed over.
                if (element.value(u"id").isString() && rating.isDouble() && rating.toDouble() == 1.0)
                    loved.insert(element.value(u"id").toString());
            }
        }
    }
    co_return loved;
}

QCoro::Task<void> MusicFavorites::loadFavorites() {
    // A call made during a running load returns at once, so two loads do not overlap.
    if (!m_music->isAuthorized() || m_isLoadingFavorites || !m_music->client())
        co_return;
    setIsLoadingFavorites(true);
    // The number is kept by value in this run. A later clear() or load advances the member, and
    // the difference tells this run that it is outdated.
    const quint64 run = ++m_loadRun;
    QPointer<MusicFavorites> self(this);
    const CancelToken cancel = m_music->library()->importCancelToken();
    // After every pause: a log-out or the import's time-out ends the load keeping nothing, and
    // the loading state is left to a load begun after it.
    const auto stopped = [this, &self, &cancel, run] {
        // The order matters: the object has to exist before m_loadRun is read, and an outdated run
        // has to leave before the flag is touched, as the flag may by then belong to a newer load.
        // Only a current run that was cancelled lowers it.
        if (!self)
            return true;
        if (run != m_loadRun)
            return true;
        if (!cancel.isCancelled())
            return false;
        setIsLoadingFavorites(false);
        return true;
    };
    QSet<QString> ids;
    QSet<QString> seen;
    QList<MusicItemSummary> result;
    bool webRouteFailed = false;

    auto findingPlaylist = favoritesPlaylistID();
    const auto playlistID = co_await std::move(findingPlaylist);
    if (stopped())
        co_return;
    // Three outcomes are told apart: an error starts the second route, an id leads to the
    // playlist's tracks, and a successful answer without an id leads to the ratings.
    if (!playlistID) {
        webRouteFailed = true;
    } else if (*playlistID) {
        auto reading = favoritesPlaylistTracks(**playlistID);
        const auto entries = co_await std::move(reading);
        if (stopped())
            co_return;
        if (!entries) {
            webRouteFailed = true;
        } else {
            for (const auto &[summary, entryID] : *entries) {
                // Both ids are recorded, so the favourite test finds the song whether it is shown
                // under its catalog id or its entry id.
                ids.insert(summary.id);
                if (!entryID.isEmpty())
                    ids.insert(entryID);
                // A song listed twice in the playlist is kept once, at its first position, while
                // both entry ids stay in the set.
                if (!seen.contains(summary.id)) {
                    seen.insert(summary.id);
                    result.append(summary);
                }
            }
        }
    } else if (m_music->library()->failedLibraryRequests().contains(QStringLiteral("songs"))) {
        // The library song list is incomplete: its ratings would give a partial answer.
        webRouteFailed = true;
    } else {
        QStringList songIDs;
        for (const MusicItemSummary &song : m_music->library()->librarySongs())
            songIDs.append(song.id);
        auto rating = ratedFavoriteIDs(songIDs);
        const auto loved = co_await std::move(rating);
        if (stopped())
            co_return;
        if (!loved) {
            webRouteFailed = true;
        } else {
            // The library list is read again after the wait, so the result follows its current
            // content and order. A loved id no longer in the library is left out.
            for (const MusicItemSummary &song : m_music->library()->librarySongs()) {
                if (!loved->contains(song.id))
                    continue;
                ids.insert(song.id);
                if (!seen.contains(song.id)) {
                    seen.insert(song.id);
                    result.append(song);
                }
            }
        }
    }

    if (webRouteFailed) {
        // The second route: the favourites playlist by its exact name, through the library's
        // own playlist listing.
        ids.clear();
        seen.clear();
        result.clear();
        bool found = false;
        bool failed = false;
        std::optional<QString> favoritesID;
        QSet<QString> firstIDs;
        // Bounded like every other listing: a listing that never ends fails at the cap.
        PageTrail trail(maxFavoritePages);
        QString next = QStringLiteral("/v1/me/library/playlists?limit=100");
        while (!found && !failed && !cancel.isCancelled()) {
            const std::optional<QUrl> address =
                next.isEmpty() || !m_music->client() ? std::nullopt : m_music->client()->resolveAddress(next);
            // The listing ended without the playlist, or went on past the cap.
            if (!address || !trail.admit(*address)) {
                failed = true;
                break;
            }
            auto listing = m_music->client()->page(address->toString(QUrl::FullyEncoded));
            const auto page = co_await std::move(listing);
            if (stopped())
                co_return;
            // The emptiness test has to come before first(). A page starting with a playlist that
            // already opened an earlier page means the listing is repeating itself, and the search
            // ends as failed.
            if (!page || page->isEmpty() || firstIDs.contains(page->items().first().id())) {
                failed = true;
                break;
            }
            firstIDs.insert(page->items().first().id());
            for (const applemusic::MusicResource &playlist : page->items()) {
                if (isFavoritesName(playlist.name().toLower())) {
                    favoritesID = playlist.id();
                    found = true;
                    break;
                }
            }
            next = page->next();
        }
        // Tracks are read by the same method as on the first route, so its rule for a playlist
        // without entries applies here too.
        if (found && favoritesID) {
            auto reading = favoritesPlaylistTracks(*favoritesID);
            const auto entries = co_await std::move(reading);
            if (stopped())
                co_return;
            if (!entries) {
                failed = true;
            } else {
                for (const auto &entry : *entries) {
                    MusicItemSummary song = entry.first;
                    song.isLibraryItem = true;
                    ids.insert(song.id);
                    if (!seen.contains(song.id)) {
                        seen.insert(song.id);
                        result.append(song);
                    }
                }
            }
        }
        // The search loop also ends on cancellation, with neither found nor failed set. Without
        // this check the empty result would be stored as if the account had no favourites.
        if (stopped())
            co_return;
        if (failed) {
            // The failure is added to the library's list of failed requests, and the songs and ids
            // held before the load stay as they were.
            QStringList failedRequests = m_music->library()->failedLibraryRequests();
            failedRequests.append(QStringLiteral("favorites"));
            m_music->library()->setFailedLibraryRequests(failedRequests);
            setIsLoadingFavorites(false);
            co_return;
        }
    }
    // Reached only when a route completed, so an empty result is a real answer and replaces the
    // old favourites. The flag is lowered last, so an observer reacting to the end of loading
    // finds songs and ids already in place.
    setFavoriteSongs(result);
    setFavoriteIDs(ids);
    setIsLoadingFavorites(false);
}

} // namespace lirn
