#pragma once

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace lirn::test {

/// A loopback stand-in for the Apple Music web API that answers in the API's own wire format
/// from the fixtures in tests/support/fixtures/applemusic: the account storefront, catalog
/// search, songs/albums/artists/playlists by id and by ids (include=, views=, paged
/// relationships), library listings with limit/offset, ids, sort, include=catalog and "next"
/// links, library album tracks, recently added (/v1/me/library/recently-added) and recently
/// played (/v1/me/recent/played, …/tracks). It checks the tokens as the API does (401 without a valid
/// developer token, 403 on /v1/me without a valid music user token), serves generated artwork
/// (/image/thumb/<key>/<w>x<h>bb.jpg), preview clips (/preview/<song id>.wav, one second of
/// tone) and redirects (/redirect?to=<link>), and records every request (base class).
///
/// Routes added with the base class's route()/respond() take precedence over the API (and skip
/// the token checks), so a test can script any reply.
class AppleMusicFake : public LoopbackHttpServer {
    Q_OBJECT
public:
    /// The tokens the fake accepts by default.
    static QString developerToken();
    static QString musicUserToken();
    /// A WAV file of 16-bit mono tone.
    static QByteArray generateWav(double seconds, int sampleRate = 8000);

    /// The path of a request exactly as sent (percent-encoding kept).
    static QString encodedPath(const RecordedRequest &request);
    /// The decoded elements of a comma-separated query item ("ids", "types"), split before
    /// decoding so an encoded "," stays inside its element.
    static QStringList queryList(const RecordedRequest &request, const QString &key);

    /// Loads the fixtures (from LIRN_SOURCE_DIR) and starts listening.
    explicit AppleMusicFake(QObject *parent = nullptr);
    /// The same, with the fixtures' artwork served over TLS (that configuration's certificate)
    /// from a second loopback port, as the service's image host is https only.
    explicit AppleMusicFake(const QSslConfiguration &artworkTls, QObject *parent = nullptr);
    ~AppleMusicFake() override;

    /// The server of the artwork over TLS; null when the artwork comes from this server.
    LoopbackHttpServer *artworkServer() const { return m_artworkServer.get(); }
    /// The artwork image of a request's path segments ("image", "thumb", key, "<w>x<h>bb.jpg").
    static CannedResponse artworkImage(const QStringList &segments);

    void setAcceptedTokens(const QString &developerToken, const QString &musicUserToken);
    /// The account's storefront answered at /v1/me/storefront (default "gb").
    void setAccountStorefront(const QString &storefront) { m_accountStorefront = storefront; }
    /// Largest page of every relationship and view inside a resource before a "next" link.
    /// Without it each has the service's own page size: an artist's albums come 25 at a time,
    /// a playlist's tracks 100, an album's tracks 300, an artist's top songs 10.
    void setRelationshipPageSize(int size) { m_relationshipPageSize = size; }
    /// The page size of a resource type's relationship or view ("artists", "albums") alone.
    void setRelationshipPageSize(const QString &type, const QString &name, int size) {
        m_pageSizes.insert(type + u'/' + name, size);
    }
    /// The most items a page of the library (a listing, or a library item's tracks) holds,
    /// whatever limit was asked: the service may always send fewer than asked, and pages at 25
    /// by default. Zero (the default): the limit asked.
    void setLibraryPageCap(int items) { m_libraryPageCap = items; }
    /// The page size used for a resource type's relationship or view.
    int relationshipPageSize(const QString &type, const QString &name) const;
    /// A 429 answer as the API gives it, with "Retry-After" when retryAfter is not empty.
    static CannedResponse tooManyRequests(const QByteArray &retryAfter);
    /// Serves /preview/<name> with these bytes and content type (empty: no Content-Type sent).
    void setMediaFile(const QString &name, const QByteArray &data, const QByteArray &contentType);

    /// The received requests whose decoded path starts with prefix.
    QList<RecordedRequest> requestsUnder(const QString &prefix) const;

    /// Answers requests whose path begins with prefix only after ms milliseconds (for work that
    /// must still be running when something else happens).
    void delayResponses(const QString &prefix, int ms) { m_delays.insert(prefix, ms); }

    /// A catalog fixture resource by type word ("songs" …) and id, as stored.
    std::optional<QJsonObject> catalogFixture(const QString &type, const QString &id) const;
    /// The library fixture resources of a type word, in stored order.
    QList<QJsonObject> libraryFixtures(const QString &type) const { return m_library.value(type); }
    /// Replaces the library resources of a type word ("songs", "albums", "artists", "playlists").
    void setLibraryResources(const QString &type, const QList<QJsonObject> &resources) {
        m_library.insert(type, resources);
    }
    /// Replaces the whole library with a generated one of that many items per kind: songs
    /// "i.<n>" (catalog "<n>"), albums "l.<n>", artists "r.<n>", playlists "p.<n>".
    void useGeneratedLibrary(int songs, int albums, int artists, int playlists);
    /// One generated library song (its catalog id is `catalogID`; none when empty).
    QJsonObject generatedLibrarySong(int number, const QString &catalogID) const;

    /// The account's ratings by "<rating type>/<id>" (PUT and DELETE of /v1/me/ratings change them).
    QHash<QString, int> ratings() const { return m_ratings; }
    void setRating(const QString &type, const QString &id, int value) {
        m_ratings.insert(type + u'/' + id, value);
    }
    /// The account's favourites as "<type>/<id>" (POST and DELETE of /v1/me/favorites).
    QSet<QString> favorites() const { return m_favorites; }
    /// The request bodies of every playlist created with POST /v1/me/library/playlists.
    QList<QJsonObject> createdPlaylists() const { return m_createdPlaylists; }

private:
    QHash<QString, int> m_delays;
    CannedResponse handle(const RecordedRequest &request);
    CannedResponse handleApi(const RecordedRequest &request, const QStringList &segments);
    CannedResponse handleCatalog(const RecordedRequest &request, const QStringList &segments);
    CannedResponse handleSearch(const RecordedRequest &request, const QString &storefront);
    CannedResponse handleLibrary(const RecordedRequest &request, const QStringList &segments);
    CannedResponse handleRecent(const RecordedRequest &request, const QStringList &segments);
    CannedResponse handleMedia(const RecordedRequest &request, const QStringList &segments);
    /// Ratings, favourites and playlist creation; absent for requests it does not serve.
    std::optional<CannedResponse> handleAccount(const RecordedRequest &request, const QStringList &segments);

    QJsonObject expandCatalog(const QJsonObject &resource, const RecordedRequest &request,
                              const QString &storefront) const;
    QJsonObject expandLibrary(const QJsonObject &resource, const RecordedRequest &request, bool single) const;
    QJsonObject fullResource(const QString &type, const QString &id) const;
    QJsonObject pagedRelationship(const QJsonObject &relationship, const QString &basePath, bool full,
                                  int pageSize) const;
    CannedResponse relationshipPage(const RecordedRequest &request, const QJsonObject &relationship) const;

    static CannedResponse error(int status, const QString &title, const QString &detail = {});
    static QStringList pathSegments(const RecordedRequest &request);
    void loadFixtures();

    std::unique_ptr<LoopbackHttpServer> m_artworkServer;
    QString m_developerToken;
    QString m_musicUserToken;
    QString m_accountStorefront = QStringLiteral("gb");
    /// Overrides every page size when positive.
    int m_relationshipPageSize = 0;
    QHash<QString, int> m_pageSizes;
    int m_libraryPageCap = 0;
    QMap<QString, std::pair<QByteArray, QByteArray>> m_media;
    /// Fixture resources by type word, in fixture order.
    QHash<QString, QList<QJsonObject>> m_catalog;
    QHash<QString, QList<QJsonObject>> m_library;
    QHash<QString, int> m_ratings;
    QSet<QString> m_favorites;
    QList<QJsonObject> m_createdPlaylists;
};

} // namespace lirn::test
