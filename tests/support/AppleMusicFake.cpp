/*
 * Plays the Apple Music API, its media files and its artwork on loopback servers, with resources
 * read from JSON fixtures. Each request reaches handle through the server's fallback: paths under
 * v1 must carry the right tokens and go on to handleApi, while others go to handleMedia without a
 * token check. Loading the fixtures needs the server's base URL, because links in them are
 * rewritten to point back here. With the TLS constructor, artwork links lead to a second server
 * instead.
 */
#include "support/AppleMusicFake.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace lirn::test {

QString AppleMusicFake::encodedPath(const RecordedRequest &request) {
    return request.url.path(QUrl::FullyEncoded);
}

// Splits at commas before decoding, so an encoded comma stays in its value: for the key ids, the
// query ids=1,2%2C3 gives "1" and "2,3". Only the first pair with the key counts. An empty value
// and a missing key both give an empty list, and a plus sign is not turned into a space.
QStringList AppleMusicFake::queryList(const RecordedRequest &request, const QString &key) {
    const QString query = request.url.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0 || QUrl::fromPercentEncoding(pair.left(equals).toLatin1()) != key)
            continue;
        QStringList values;
        for (const QString &element : pair.mid(equals + 1).split(u',', Qt::SkipEmptyParts))
            values.append(QUrl::fromPercentEncoding(element.toLatin1()));
        return values;
    }
    return {};
}

QString AppleMusicFake::developerToken() {
    // Of the form the service issues and the sign-in takes: a header ({"alg":"ES256","kid":
    // "LOOPBACK01","typ":"JWT"}), claims (a team and a year of life) and a signature, each
    // base64url and joined by dots.
    return QStringLiteral(
        "eyJhbGciOiJFUzI1NiIsImtpZCI6IkxPT1BCQUNLMDEiLCJ0eXAiOiJKV1QifQ."
        "eyJpc3MiOiJMT09QVEVBTTAxIiwiaWF0IjoxNzY3MjI1NjAwLCJleHAiOjE3ODI3Nzc2MDB9."
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0-Pw");
}
// Contains characters that percent-encoding would change, so a client that encodes the token
// before sending it fails the exact comparison in handle.
QString AppleMusicFake::musicUserToken() {
    return QStringLiteral("test-music-user-token/AbC+123=");
}

// Makes a 440 Hz tone as mono 16-bit PCM behind a 44-byte header. At 8000 samples a second, one
// second is 8000 samples or 16,000 bytes of sound, a file of 16,044 bytes. A length of zero or
// less still gives one sample.
QByteArray AppleMusicFake::generateWav(double seconds, int sampleRate) {
    const int samples = std::max(1, int(std::lround(seconds * sampleRate)));
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const qint16 value = qint16(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / sampleRate));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // Counts what follows this field: 36 more header bytes and the sound, 16,036 in the example
    // above.
    put32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(sampleRate));
    // Bytes per second: one channel of 2 bytes for each sample. The next two fields are bytes per
    // frame and bits per sample.
    put32(quint32(sampleRate * 2));
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

AppleMusicFake::AppleMusicFake(QObject *parent)
    : LoopbackHttpServer(parent), m_developerToken(developerToken()), m_musicUserToken(musicUserToken()) {
    setFallback([this](const RecordedRequest &request) {
        CannedResponse response = handle(request);
        // A delay applies to paths that start with its key; if several match, the last one visited
        // wins. Without a match the response keeps its own delay.
        for (auto delay = m_delays.cbegin(); delay != m_delays.cend(); ++delay)
            if (request.path.startsWith(delay.key()))
                response.delayMs = delay.value();
        return response;
    });
    loadFixtures();
}

AppleMusicFake::AppleMusicFake(const QSslConfiguration &artworkTls, QObject *parent)
    : AppleMusicFake(parent) {
    m_artworkServer = std::make_unique<LoopbackHttpServer>(artworkTls);
    m_artworkServer->setFallback([](const RecordedRequest &request) {
        const QStringList segments = pathSegments(request);
        return segments.value(0) == u"image" ? artworkImage(segments)
                                             : error(404, QStringLiteral("Not Found"));
    });
    // The delegated constructor has already loaded the fixtures with artwork links to this server.
    // Loading again, now that the second server exists, replaces them with links to that one.
    loadFixtures();
}

AppleMusicFake::~AppleMusicFake() = default;

// Counts from the next request on, so a test can make a token in use stop working.
void AppleMusicFake::setAcceptedTokens(const QString &developer, const QString &user) {
    m_developerToken = developer;
    m_musicUserToken = user;
}

void AppleMusicFake::setMediaFile(const QString &name, const QByteArray &data,
                                  const QByteArray &contentType) {
    m_media.insert(name, {data, contentType});
}

QList<RecordedRequest> AppleMusicFake::requestsUnder(const QString &prefix) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : requests()) {
        // A plain text prefix: /v1/me also matches /v1/media.
        if (request.path.startsWith(prefix))
            matching.append(request);
    }
    return matching;
}

void AppleMusicFake::loadFixtures() {
    const QString dir =
        qEnvironmentVariable("LIRN_SOURCE_DIR") + QStringLiteral("/tests/support/fixtures/applemusic/");
    const QByteArray base = baseURL().toString().toUtf8();
    const QByteArray artworkBase =
        (m_artworkServer ? m_artworkServer->baseURL() : baseURL()).toString().toUtf8();
    auto load = [&](const QString &file) {
        QFile handle(dir + file);
        if (!handle.open(QIODevice::ReadOnly)) {
            qWarning("AppleMusicFake: missing fixture %s", qPrintable(handle.fileName()));
            return QList<QJsonObject>();
        }
        // Artwork links go first. The second replacement matches the start of an artwork link too
        // and would send it to this server.
        const QByteArray text = handle.readAll()
                                    .replace("{fakeBase}/image/", QByteArray(artworkBase + "/image/"))
                                    .replace("{fakeBase}", base);
        QList<QJsonObject> resources;
        // Text that is not valid JSON ends as an empty list, without the warning a missing file
        // gets.
        for (const QJsonValue &value : QJsonDocument::fromJson(text).object().value(u"data").toArray())
            resources.append(value.toObject());
        return resources;
    };
    for (const QString &type : {QStringLiteral("songs"), QStringLiteral("albums"), QStringLiteral("artists"),
                                QStringLiteral("playlists")}) {
        m_catalog.insert(type, load(QStringLiteral("catalog-") + type + QStringLiteral(".json")));
        m_library.insert(type, load(QStringLiteral("library-") + type + QStringLiteral(".json")));
    }
    const QList<QJsonObject> storefront = load(QStringLiteral("storefront.json"));
    if (!storefront.isEmpty())
        m_accountStorefront = storefront.first().value(u"id").toString();
    // Gives each catalog song a one-second tone, served under /preview/ as its id with .wav.
    for (const QJsonObject &song : m_catalog.value(QStringLiteral("songs")))
        m_media.insert(song.value(u"id").toString() + QStringLiteral(".wav"),
                       {generateWav(1.0), "audio/wav"});
}

std::optional<QJsonObject> AppleMusicFake::catalogFixture(const QString &type, const QString &id) const {
    for (const QJsonObject &resource : m_catalog.value(type)) {
        if (resource.value(u"id").toString() == id)
            return resource;
    }
    return std::nullopt;
}

// A size set for all relationships wins, then one set for this key, then the service's table, then
// 25. Catalog and library share keys: library-playlists with tracks loses its 8-character prefix,
// becomes playlists/tracks and by the table gets 100.
int AppleMusicFake::relationshipPageSize(const QString &type, const QString &name) const {
    if (m_relationshipPageSize > 0)
        return m_relationshipPageSize;
    const QString key = type.startsWith(u"library-") ? type.mid(8) + u'/' + name : type + u'/' + name;
    if (const auto set = m_pageSizes.constFind(key); set != m_pageSizes.constEnd())
        return set.value();
    // The service's own sizes for the relationships and views the fixtures hold.
    static const QHash<QString, int> service = {{QStringLiteral("artists/albums"), 25},
                                                {QStringLiteral("playlists/tracks"), 100},
                                                {QStringLiteral("albums/tracks"), 300},
                                                {QStringLiteral("artists/top-songs"), 10}};
    return service.value(key, 25);
}

CannedResponse AppleMusicFake::tooManyRequests(const QByteArray &retryAfter) {
    CannedResponse response = error(429, QStringLiteral("Too Many Requests"));
    if (!retryAfter.isEmpty())
        response.withHeader("Retry-After", retryAfter);
    return response;
}

CannedResponse AppleMusicFake::error(int status, const QString &title, const QString &detail) {
    QJsonObject entry{{QStringLiteral("id"), QStringLiteral("FAKE-%1").arg(status)},
                      {QStringLiteral("title"), title},
                      {QStringLiteral("status"), QString::number(status)},
                      {QStringLiteral("code"), QStringLiteral("%100").arg(status)}};
    if (!detail.isEmpty())
        entry.insert(QStringLiteral("detail"), detail);
    return CannedResponse::json(QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}}, status);
}

QStringList AppleMusicFake::pathSegments(const RecordedRequest &request) {
    QStringList segments;
    // Split before decoding: an encoded "/" stays inside its segment, as on a real server.
    for (const QString &segment : encodedPath(request).split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(segment.toLatin1()));
    return segments;
}

CannedResponse AppleMusicFake::handle(const RecordedRequest &request) {
    const QStringList segments = pathSegments(request);
    if (segments.value(0) != u"v1")
        return handleMedia(request, segments);

    // The API's own checks: the developer token on every request, the user token on /v1/me.
    if (request.header("Authorization") != "Bearer " + m_developerToken.toUtf8())
        return CannedResponse::empty(401);
    const bool personal = segments.size() >= 2 && segments.at(1) == u"me";
    if (personal && request.header("Music-User-Token") != m_musicUserToken.toUtf8())
        return error(403, QStringLiteral("Forbidden"), QStringLiteral("Invalid authentication"));

    return handleApi(request, segments);
}

CannedResponse AppleMusicFake::artworkImage(const QStringList &segments) {
    // /image/thumb/<key>/<w>x<h>bb.jpg
    static const QRegularExpression size(QStringLiteral("^(\\d{1,4})x(\\d{1,4})bb\\.(jpg|png)$"));
    // value gives an empty string when there are too few segments, so the match fails without an
    // index check; the size test then turns away longer paths.
    const auto match = size.match(segments.value(3));
    if (segments.size() != 4 || !match.hasMatch())
        return error(404, QStringLiteral("Not Found"));
    // The picture depends on the requested size and format alone; the thumb and key segments are
    // not looked at. For example, 600x400bb.png gives a PNG 600 wide and 400 high in one colour.
    QImage image(match.captured(1).toInt(), match.captured(2).toInt(), QImage::Format_RGB32);
    image.fill(QColor(0x1d, 0x35, 0x57));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = match.captured(3) == u"png";
    image.save(&buffer, png ? "PNG" : "JPEG");
    return CannedResponse::bytes(bytes, png ? "image/png" : "image/jpeg");
}

CannedResponse AppleMusicFake::handleMedia(const RecordedRequest &request, const QStringList &segments) {
    if (request.method != "GET")
        return error(405, QStringLiteral("Method Not Allowed"));
    if (segments.value(0) == u"image")
        return artworkImage(segments);
    // /preview/<name>
    if (segments.size() == 2 && segments.at(0) == u"preview" && m_media.contains(segments.at(1))) {
        const auto &[data, type] = m_media.value(segments.at(1));
        return CannedResponse::bytes(data, type);
    }
    // /redirect?to=<link>
    if (segments.size() == 1 && segments.at(0) == u"redirect") {
        // The link is passed on as given, so a test can send the client to another host.
        return CannedResponse::empty(302).withHeader("Location",
                                                     request.queryValue(QStringLiteral("to")).toUtf8());
    }
    return error(404, QStringLiteral("Not Found"));
}

} // namespace lirn::test
