// The account writes of AppleMusicFake (ratings, favourites, playlist creation) and its
// generated library.
#include "support/AppleMusicFake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace lirn::test {

namespace {

// Answers the requests that read or change account state and fills the fake with a generated
// library. handleApi offers each request here first and goes on to its read-only endpoints when
// handleAccount returns nothing. Ratings and favourites live in members keyed "<type>/<id>", and a
// created playlist is both recorded for the test and added to the library that handleLibrary
// serves, so a write shows up in later reads. The generator builds its four lists first and then
// replaces the library's lists with them. The type words below are the ones accepted for ratings
// and favourites alike.
const QStringList ratingTypes = {QStringLiteral("songs"),     QStringLiteral("library-songs"),
                                 QStringLiteral("albums"),    QStringLiteral("library-albums"),
                                 QStringLiteral("playlists"), QStringLiteral("library-playlists"),
                                 QStringLiteral("artists"),   QStringLiteral("music-videos")};

// Only the body carries the status from here. Callers pass the same number again to
// CannedResponse::json for the HTTP status line, so the two must be changed together.
QJsonObject errorBody(int status, const QString &title) {
    return QJsonObject{
        {QStringLiteral("errors"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("FAKE-%1").arg(status)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("status"), QString::number(status)},
                                {QStringLiteral("code"), QStringLiteral("%100").arg(status)}}}}};
}

// The resource's own type is "ratings"; the rated type appears only in the href, as in
// /v1/me/ratings/songs/5. Both parts go into one arg() call, so a "%1" inside an id is not taken
// for a place marker.
QJsonObject ratingResource(const QString &type, const QString &id, int value) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("type"), QStringLiteral("ratings")},
                       {QStringLiteral("href"), QStringLiteral("/v1/me/ratings/%1/%2").arg(type, id)},
                       {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("value"), value}}}};
}

// The {w} and {h} stay in the URL as literal text for the client to fill in. Equal numbers give
// equal URLs: a song passes its number modulo 2000 and an album its own number, so song 2005 and
// album 5 share the key g5.
QJsonObject artwork(int number) {
    return QJsonObject{
        {QStringLiteral("width"), 1200},
        {QStringLiteral("height"), 1200},
        {QStringLiteral("url"),
         QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/g%1/{w}x{h}bb.jpg").arg(number)},
        {QStringLiteral("bgColor"), QStringLiteral("1d3557")}};
}

} // namespace

// An empty optional means "not mine" and lets handleApi continue; an error reply means the path
// was recognised and refused. Keep that difference, since returning an error for an unknown area
// would hide the storefront, recent and library endpoints behind it.
std::optional<CannedResponse> AppleMusicFake::handleAccount(const RecordedRequest &request,
                                                            const QStringList &segments) {
    if (segments.size() < 3 || segments.at(1) != u"me")
        return std::nullopt;
    const QString area = segments.at(2);
    if (area == u"ratings" && segments.size() >= 4) {
        const QString type = segments.at(3);
        // An unknown type is refused before the method is looked at, so no rating can be stored
        // under a type word outside the list.
        if (!ratingTypes.contains(type))
            return CannedResponse::json(errorBody(404, QStringLiteral("Resource Not Found")), 404);
        if (segments.size() == 4 && request.method == "GET") {
            const QStringList ids = queryList(request, QStringLiteral("ids"));
            if (ids.isEmpty())
                return CannedResponse::json(errorBody(400, QStringLiteral("Parameter Missing")), 400);
            QJsonArray data;
            // The reply follows the order of the asked ids and leaves out the unrated ones: with
            // only song 2 rated, ids=1,2 gives one resource. An id asked twice is answered twice.
            for (const QString &id : ids) {
                if (const auto found = m_ratings.constFind(type + u'/' + id); found != m_ratings.constEnd())
                    data.append(ratingResource(type, id, found.value()));
            }
            // The service answers 404 when none of the ids carries a rating.
            if (data.isEmpty())
                return CannedResponse::json(errorBody(404, QStringLiteral("Resource Not Found")), 404);
            return CannedResponse::json(QJsonObject{{QStringLiteral("data"), data}});
        }
        // Four segments with a method other than GET also end here, so a PUT without an id is a
        // 404 and never reaches the code that writes.
        if (segments.size() != 5)
            return CannedResponse::json(errorBody(404, QStringLiteral("Resource Not Found")), 404);
        // This must be the same key that setRating() builds, or ratings set by a test and ratings
        // written over HTTP would not see each other.
        const QString key = type + u'/' + segments.at(4);
        if (request.method == "PUT") {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            // A body that is not a JSON object parses to an empty one, so it fails the type check
            // below and no separate parse error is needed.
            const QJsonValue value = body.value(u"attributes").toObject().value(u"value");
            // Only 1 and -1 pass. A text value such as "1" fails isDouble(), and toInt() gives 0
            // for a fraction such as 1.5, which fails the range test.
            if (body.value(u"type").toString() != u"ratings" || !value.isDouble() ||
                (value.toInt() != 1 && value.toInt() != -1))
                return CannedResponse::json(errorBody(400, QStringLiteral("Invalid Request Body")), 400);
            m_ratings.insert(key, value.toInt());
            return CannedResponse::json(QJsonObject{
                {QStringLiteral("data"), QJsonArray{ratingResource(type, segments.at(4), value.toInt())}}});
        }
        if (request.method == "DELETE") {
            // Removing a rating that does not exist changes nothing and still gives 204, so a
            // repeated DELETE succeeds.
            m_ratings.remove(key);
            return CannedResponse::empty(204);
        }
        return CannedResponse::json(errorBody(405, QStringLiteral("Method Not Allowed")), 405);
    }
    if (area == u"favorites" && segments.size() == 3) {
        // The pattern is matched against the decoded name, so ids[songs] and ids%5Bsongs%5D are
        // the same parameter. The capture is the type word, which is still checked against the
        // list.
        static const QRegularExpression keyPattern(QStringLiteral("^ids\\[([a-z-]+)\\]$"));
        QStringList keys;
        // The keys are gathered completely before the set is touched, so one bad parameter refuses
        // the request and leaves the favourites as they were. For example
        // ids[songs]=1,2&ids[albums]=3 gives songs/1, songs/2 and albums/3. Any other query item
        // is refused too.
        for (const auto &[name, value] : request.query.queryItems(QUrl::FullyDecoded)) {
            const auto match = keyPattern.match(name);
            if (!match.hasMatch() || !ratingTypes.contains(match.captured(1)))
                return CannedResponse::json(errorBody(400, QStringLiteral("Parameter Invalid")), 400);
            for (const QString &id : value.split(u',', Qt::SkipEmptyParts))
                keys.append(match.captured(1) + u'/' + id);
        }
        // Reached with no query at all and also with an empty list such as ids[songs]=, whose
        // empty parts were skipped.
        if (keys.isEmpty())
            return CannedResponse::json(errorBody(400, QStringLiteral("Parameter Missing")), 400);
        // The favourites are a set, so adding one twice keeps a single entry. Adding answers 202
        // and removing 204, both without a JSON body.
        if (request.method == "POST") {
            for (const QString &key : keys)
                m_favorites.insert(key);
            return CannedResponse::empty(202);
        }
        if (request.method == "DELETE") {
            for (const QString &key : keys)
                m_favorites.remove(key);
            return CannedResponse::empty(204);
        }
        return CannedResponse::json(errorBody(405, QStringLiteral("Method Not Allowed")), 405);
    }
    // Only POST is taken here. A GET of the same path falls through to the empty return and is
    // served as a listing by handleLibrary.
    if (area == u"library" && segments.size() == 4 && segments.at(3) == u"playlists" &&
        request.method == "POST") {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        const QJsonObject attributes = document.object().value(u"attributes").toObject();
        // The name must be a JSON string, though it may be empty. The check comes before anything
        // is stored, so a refused body leaves no trace in createdPlaylists().
        if (!document.isObject() || !attributes.value(u"name").isString())
            return CannedResponse::json(errorBody(400, QStringLiteral("Invalid Request Body")), 400);
        // The whole body is kept for the test to inspect. Appending before reading the size makes
        // the first id p.NEW1, and as the list only grows, ids do not repeat.
        m_createdPlaylists.append(document.object());
        const QString id = QStringLiteral("p.NEW%1").arg(m_createdPlaylists.size());
        // Only the name and description are copied from the body. A missing description is an
        // undefined JSON value, which QJsonObject does not store, so the "description" object is
        // then empty.
        const QJsonObject playlist{
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), QStringLiteral("library-playlists")},
            {QStringLiteral("href"), QString(QStringLiteral("/v1/me/library/playlists/") + id)},
            {QStringLiteral("attributes"),
             QJsonObject{{QStringLiteral("name"), attributes.value(u"name")},
                         {QStringLiteral("canEdit"), true},
                         {QStringLiteral("isPublic"), false},
                         {QStringLiteral("description"),
                          QJsonObject{{QStringLiteral("standard"), attributes.value(u"description")}}}}}};
        // The new playlist goes last in stored order. It has no relationships, so asking for its
        // tracks by path gives 404, whatever the request body held.
        m_library[QStringLiteral("playlists")].append(playlist);
        return CannedResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray{playlist}}}, 201);
    }
    return std::nullopt;
}

// The attributes depend only on the number, so a test can work out what to expect. Song 2005 gets
// artist 5, album 5, track 2, year 1985 and a length of 182005 ms. No dateAdded is given, so
// sorting generated songs by it keeps their stored order.
QJsonObject AppleMusicFake::generatedLibrarySong(int number, const QString &catalogID) const {
    const QString id = QStringLiteral("i.GS%1").arg(number);
    QJsonObject playParams{{QStringLiteral("id"), id},
                           {QStringLiteral("kind"), QStringLiteral("song")},
                           {QStringLiteral("isLibrary"), true}};
    // Without a catalog id the key is left out altogether instead of being sent as empty text.
    if (!catalogID.isEmpty())
        playParams.insert(QStringLiteral("catalogId"), catalogID);
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), QStringLiteral("library-songs")},
        {QStringLiteral("href"), QString(QStringLiteral("/v1/me/library/songs/") + id)},
        {QStringLiteral("attributes"),
         QJsonObject{
             {QStringLiteral("name"), QStringLiteral("Generated Song %1").arg(number)},
             {QStringLiteral("artistName"), QStringLiteral("Generated Artist %1").arg(number % 500)},
             {QStringLiteral("albumName"), QStringLiteral("Generated Album %1").arg(number % 2000)},
             {QStringLiteral("genreNames"), QJsonArray{QStringLiteral("Jazz"), QStringLiteral("Music")}},
             {QStringLiteral("durationInMillis"), 180000 + number % 120000},
             {QStringLiteral("releaseDate"), QStringLiteral("%1-05-01").arg(1960 + number % 60)},
             {QStringLiteral("trackNumber"), 1 + number % 12},
             {QStringLiteral("artwork"), artwork(number % 2000)},
             {QStringLiteral("playParams"), playParams}}}};
}

// A count of zero still stores an empty list under the type word, so handleLibrary answers an
// empty listing and not the 404 of an unknown type.
void AppleMusicFake::useGeneratedLibrary(int songs, int albums, int artists, int playlists) {
    QList<QJsonObject> songList;
    songList.reserve(songs);
    for (int i = 0; i < songs; ++i)
        songList.append(generatedLibrarySong(i, QString::number(500000 + i)));
    QList<QJsonObject> albumList;
    for (int i = 0; i < albums; ++i) {
        const QString id = QStringLiteral("l.GA%1").arg(i);
        // The name and artwork follow the same numbering as in the songs, so album 5 matches the
        // album name and artwork of songs 5, 2005 and 4005.
        albumList.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), QStringLiteral("library-albums")},
            {QStringLiteral("href"), QString(QStringLiteral("/v1/me/library/albums/") + id)},
            {QStringLiteral("attributes"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Generated Album %1").arg(i)},
                         {QStringLiteral("artistName"), QStringLiteral("Generated Artist %1").arg(i % 500)},
                         {QStringLiteral("trackCount"), 10},
                         {QStringLiteral("releaseDate"), QStringLiteral("%1-05-01").arg(1960 + i % 60)},
                         {QStringLiteral("genreNames"), QJsonArray{QStringLiteral("Jazz")}},
                         {QStringLiteral("artwork"), artwork(i)},
                         {QStringLiteral("playParams"),
                          QJsonObject{{QStringLiteral("id"), id},
                                      {QStringLiteral("kind"), QStringLiteral("album")},
                                      {QStringLiteral("isLibrary"), true},
                                      {QStringLiteral("catalogId"), QString::number(700000 + i)}}}}}});
    }
    QList<QJsonObject> artistList;
    for (int i = 0; i < artists; ++i) {
        const QString id = QStringLiteral("r.GR%1").arg(i);
        // Artists alone get a stored relationship here, so include=catalog has something to
        // expand. A catalog artist that the fixtures do not hold comes back from fullResource as
        // just its id and type.
        artistList.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), QStringLiteral("library-artists")},
            {QStringLiteral("href"), QString(QStringLiteral("/v1/me/library/artists/") + id)},
            {QStringLiteral("attributes"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Generated Artist %1").arg(i)}}},
            {QStringLiteral("relationships"),
             QJsonObject{
                 {QStringLiteral("catalog"),
                  QJsonObject{
                      {QStringLiteral("href"), QStringLiteral("/v1/me/library/artists/%1/catalog").arg(id)},
                      {QStringLiteral("data"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), QString::number(900000 + i)},
                                              {QStringLiteral("type"), QStringLiteral("artists")}}}}}}}}});
    }
    QList<QJsonObject> playlistList;
    for (int i = 0; i < playlists; ++i) {
        const QString id = QStringLiteral("p.GP%1").arg(i);
        playlistList.append(
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("type"), QStringLiteral("library-playlists")},
                        {QStringLiteral("href"), QString(QStringLiteral("/v1/me/library/playlists/") + id)},
                        {QStringLiteral("attributes"),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Generated Playlist %1").arg(i)},
                                     {QStringLiteral("canEdit"), true},
                                     {QStringLiteral("isPublic"), false}}}});
    }
    // Playlists created over POST before this call disappear from the library but stay in
    // createdPlaylists(), so the p.NEW numbering continues from there.
    m_library.insert(QStringLiteral("songs"), songList);
    m_library.insert(QStringLiteral("albums"), albumList);
    m_library.insert(QStringLiteral("artists"), artistList);
    m_library.insert(QStringLiteral("playlists"), playlistList);
}

} // namespace lirn::test
