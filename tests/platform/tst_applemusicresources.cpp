// Reading the web API's resource objects: artwork templates, attributes and relationships.
#include "platform/applemusic/Album.h"
#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/MusicResource.h"
#include "platform/applemusic/PlayerItem.h"
#include "platform/applemusic/Song.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace lirn::applemusic;

namespace {

// Text that does not parse gives an empty object and no error, so a typo in a JSON literal shows
// up as a failed expectation in the test that uses it.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// These tests need no network or player: they build JSON in memory, hand it to the resource
// classes and compare what the accessors return. Each function ending in _data fills the table for
// the test of the same name, which then runs once per row. The common rule is that missing or
// wrongly typed fields read as empty or as no value and do not make the whole resource fail.
class AppleMusicResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void artworkURL_data();
    void artworkURL();
    void artworkColours_data();
    void artworkColours();
    void releaseDates_data();
    void releaseDates();
    void catalogID_data();
    void catalogID();
    void previewLink_data();
    void previewLink();
    void kindsAndTolerantReading();
};

void AppleMusicResourcesTest::artworkURL_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("url");
    QTest::newRow("square") << "https://is1.example.com/image/thumb/a/{w}x{h}bb.jpg" << 300 << 300
                            << "https://is1.example.com/image/thumb/a/300x300bb.jpg";
    QTest::newRow("width and height differ")
        << "https://x.example.com/{w}x{h}bb.jpg" << 640 << 360 << "https://x.example.com/640x360bb.jpg";
    // The caller passes only a size, so the other placeholders take fixed values: {c} becomes "bb"
    // and {f} becomes "jpg", which turns "{w}x{h}{c}.{f}" at 100 by 100 into "100x100bb.jpg".
    QTest::newRow("crop and format placeholders")
        << "https://x.example.com/{w}x{h}{c}.{f}" << 100 << 100 << "https://x.example.com/100x100bb.jpg";
    // Each occurrence is replaced, not just the first: with 5 and 6, "{w}/{h}/{w}x{h}" becomes
    // "5/6/5x6".
    QTest::newRow("placeholders repeated")
        << "https://x.example.com/{w}/{h}/{w}x{h}.jpg" << 5 << 6 << "https://x.example.com/5/6/5x6.jpg";
    // A size of zero in one dimension is enough to give an empty URL, even though the other is
    // usable.
    QTest::newRow("zero size") << "https://x.example.com/{w}x{h}bb.jpg" << 0 << 300 << QString();
    QTest::newRow("no scheme") << "is1.example.com/{w}x{h}bb.jpg" << 300 << 300 << QString();
    // Other schemes pass through: callers decide what they accept.
    QTest::newRow("plain http kept") << "http://x.example.com/{w}x{h}bb.jpg" << 10 << 10
                                     << "http://x.example.com/10x10bb.jpg";
}

void AppleMusicResourcesTest::artworkURL() {
    QFETCH(QString, templateText);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, url);
    // The 3000 here is the artwork's own maximum, kept apart from the size asked for. The rows all
    // ask for less, so the URL carries the requested size.
    const auto artwork =
        Artwork::fromJson(QJsonObject{{"url", templateText}, {"width", 3000}, {"height", 3000}});
    QVERIFY(artwork.has_value());
    QCOMPARE(artwork->maximumWidth(), 3000);
    // An empty QUrl turns into an empty string, so the rows that expect no URL can share this
    // comparison.
    QCOMPARE(artwork->url(width, height).toString(), url);
}

void AppleMusicResourcesTest::artworkColours_data() {
    QTest::addColumn<QString>("bgColor");
    // An empty optional means the colour could not be read, which keeps it distinct from a valid
    // black.
    QTest::addColumn<std::optional<QString>>("hex");
    using H = std::optional<QString>;
    // Colours come out in one form, a hash and six upper-case digits, whether or not the input had
    // the hash.
    QTest::newRow("lower case") << "1a2b3c" << H("#1A2B3C");
    QTest::newRow("with hash") << "#00ff7f" << H("#00FF7F");
    QTest::newRow("black") << "000000" << H("#000000");
    // Three digits are refused, not expanded to six.
    QTest::newRow("short form") << "fff" << H();
    QTest::newRow("not hexadecimal") << "zzzzzz" << H();
    QTest::newRow("empty") << "" << H();
}

void AppleMusicResourcesTest::artworkColours() {
    QFETCH(QString, bgColor);
    QFETCH(std::optional<QString>, hex);
    // The same text goes in as background and as first text colour, so one table checks that both
    // are read by the same rules. The fourth text colour is fixed and stays readable when the
    // others are not.
    const auto artwork = Artwork::fromJson(QJsonObject{{"url", "https://x/{w}x{h}.jpg"},
                                                       {"bgColor", bgColor},
                                                       {"textColor1", bgColor},
                                                       {"textColor4", "ffffff"}});
    QVERIFY(artwork.has_value());
    QCOMPARE(artwork->backgroundColorHex(), hex);
    QCOMPARE(artwork->textColorHex(1), hex);
    QCOMPARE(artwork->textColorHex(4), QStringLiteral("#FFFFFF"));
    // The object has no fifth text colour, and asking for it gives no value.
    QCOMPARE(artwork->textColorHex(5), std::nullopt);
    // Artwork without a url is no artwork.
    QVERIFY(!Artwork::fromJson(QJsonObject{{"bgColor", bgColor}}).has_value());
    // A bare string is not accepted as artwork, even when it is itself a usable template.
    QVERIFY(!Artwork::fromJson(QJsonValue("https://x/{w}x{h}.jpg")).has_value());
}

void AppleMusicResourcesTest::releaseDates_data() {
    QTest::addColumn<QJsonValue>("releaseDate");
    QTest::addColumn<std::optional<QDate>>("date");
    using D = std::optional<QDate>;
    QTest::newRow("day") << QJsonValue("1999-05-01") << D(QDate(1999, 5, 1));
    // Parts left out of the date count as the first: "2011-07" reads as 1 July 2011, and "1959"
    // below as 1 January 1959.
    QTest::newRow("month") << QJsonValue("2011-07") << D(QDate(2011, 7, 1));
    QTest::newRow("year") << QJsonValue("1959") << D(QDate(1959, 1, 1));
    QTest::newRow("letters") << QJsonValue("ab99") << D();
    // Only text is read as a date. The JSON number 1999 is not taken for a year, though the text
    // "1959" is.
    QTest::newRow("number") << QJsonValue(1999) << D();
    QTest::newRow("missing") << QJsonValue() << D();
}

void AppleMusicResourcesTest::releaseDates() {
    QFETCH(QJsonValue, releaseDate);
    QFETCH(std::optional<QDate>, date);
    QJsonObject attributes{{"name", "x"}};
    if (!releaseDate.isUndefined())
        attributes.insert("releaseDate", releaseDate);
    const MusicResource resource(QJsonObject{{"id", "1"}, {"type", "albums"}, {"attributes", attributes}});
    QCOMPARE(resource.releaseDate(), date);
    // The year follows the date: 2011 for "2011-07", and no value when the date could not be read.
    QCOMPARE(resource.releaseYear(), date ? std::optional<int>(date->year()) : std::nullopt);
}

void AppleMusicResourcesTest::catalogID_data() {
    // The rows hold raw JSON text so that numbers pass through the real parser, which matters for
    // the rows with numeric ids.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("catalogID");
    using C = std::optional<QString>;
    QTest::newRow("play parameters")
        << QByteArray(
               R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"id":"i.1","catalogId":"1001"}}})")
        << C("1001");
    // Two sources disagree here, 1001 in the play parameters and 2002 in the relationship. The
    // play parameters are asked first.
    QTest::newRow("play parameters win over the relationship")
        << QByteArray(
               R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"catalogId":"1001"}},"relationships":{"catalog":{"data":[{"id":"2002"}]}}})")
        << C("1001");
    // An empty string counts as absent, so the lookup moves on to the relationship instead of
    // returning an empty id.
    QTest::newRow("empty catalogId falls to the relationship")
        << QByteArray(
               R"({"id":"l.1","type":"library-albums","attributes":{"playParams":{"catalogId":""}},"relationships":{"catalog":{"data":[{"id":"2002"}]}}})")
        << C("2002");
    QTest::newRow("empty relationship")
        << QByteArray(R"({"id":"l.1","type":"library-albums","relationships":{"catalog":{"data":[]}}})")
        << C();
    // The API sometimes sends catalog ids as numbers: they read as their decimal text.
    QTest::newRow("numeric catalogId")
        << QByteArray(R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"catalogId":1001}}})")
        << C("1001");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: read as one, it would become
    // 9007199254740992 and name a different item. The id must be read as an integer.
    QTest::newRow("numeric catalogId past 2^53 keeps its digits")
        << QByteArray(
               R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"catalogId":9007199254740993}}})")
        << C("9007199254740993");
    QTest::newRow("numeric id in the relationship")
        << QByteArray(
               R"({"id":"l.1","type":"library-albums","relationships":{"catalog":{"data":[{"id":2002}]}}})")
        << C("2002");
    // The value is not cut down to 10, which could be the id of something else.
    QTest::newRow("a fraction is no id")
        << QByteArray(R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"catalogId":10.5}}})")
        << C();
    QTest::newRow("catalogId of another type")
        << QByteArray(R"({"id":"i.1","type":"library-songs","attributes":{"playParams":{"catalogId":true}}})")
        << C();
}

void AppleMusicResourcesTest::catalogID() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, catalogID);
    QCOMPARE(MusicResource(object(json.constData())).catalogID(), catalogID);
}

void AppleMusicResourcesTest::previewLink_data() {
    QTest::addColumn<QByteArray>("previews");
    QTest::addColumn<QString>("link");
    QTest::newRow("first preview")
        << QByteArray(
               R"([{"url":"https://audio.example.com/a.m4a"},{"url":"https://audio.example.com/b.m4a"}])")
        << "https://audio.example.com/a.m4a";
    // Only the first preview counts, even when a later one has a link.
    QTest::newRow("first without link")
        << QByteArray(R"([{"hlsUrl":"x"},{"url":"https://audio.example.com/b.m4a"}])") << QString();
    QTest::newRow("no previews") << QByteArray("[]") << QString();
    // Text that cannot serve as a link reads as no preview, so a player item made from it has none
    // either.
    QTest::newRow("not a link") << QByteArray(R"([{"url":"not a url"}])") << QString();
}

void AppleMusicResourcesTest::previewLink() {
    QFETCH(QByteArray, previews);
    QFETCH(QString, link);
    // The duration is in milliseconds here, while PlayerItem counts in seconds: 750 becomes 0.75,
    // which also shows that the fraction is kept.
    QJsonObject attributes{{"name", "Song"}, {"artistName", "Artist"}, {"durationInMillis", 750}};
    attributes.insert("previews", QJsonDocument::fromJson(previews).array());
    const Song song(
        MusicResource(QJsonObject{{"id", "1001"}, {"type", "songs"}, {"attributes", attributes}}));
    // A missing link is turned into an empty QUrl, so rows without a link compare against an empty
    // string here and again on the player item below.
    QCOMPARE(song.previewURL().value_or(QUrl()).toString(), link);
    const PlayerItem item = PlayerItem::fromSong(song);
    QCOMPARE(item.previewURL.toString(), link);
    QCOMPARE(item.title, QStringLiteral("Song"));
    QCOMPARE(item.subtitle, QStringLiteral("Artist"));
    QCOMPARE(item.durationSeconds, 0.75);
    QCOMPARE(item.kind, PlayerItem::Kind::song);
}

void AppleMusicResourcesTest::kindsAndTolerantReading() {
    // Three fields have the wrong JSON type: the name is a number, one genre is a number and the
    // track count is text. Each is read on its own, so the name comes out empty, the genres keep
    // "Jazz" and "Pop", and the track count has no value.
    const MusicResource library(object(
        R"({"id":"l.9","type":"library-albums","attributes":{"name":7,"genreNames":["Jazz",3,"Pop"],"trackCount":"12"}})"));
    QVERIFY(library.isValid());
    // The "library-" prefix does not change the kind. It is reported separately by isLibrary().
    QCOMPARE(library.kind(), ResourceKind::album);
    QVERIFY(library.isLibrary());
    QCOMPARE(library.name(), QString());
    QCOMPARE(library.genreNames(), (QStringList{"Jazz", "Pop"}));
    QCOMPARE(Album(library).trackCount(), std::nullopt);
    QVERIFY(!library.artwork().has_value());
    // Without a relationships object there is no value at all, which callers can tell apart from a
    // relationship with an empty list.
    QVERIFY(!library.relationship(u"tracks").has_value());

    QCOMPARE(MusicResource(object(R"({"id":"1","type":"music-videos"})")).kind(), ResourceKind::musicVideo);
    QCOMPARE(MusicResource(object(R"({"id":"1","type":"stations"})")).kind(), ResourceKind::station);
    // A type that has no kind of its own maps to other, and the resource can still be read.
    QCOMPARE(MusicResource(object(R"({"id":"1","type":"apple-curators"})")).kind(), ResourceKind::other);
    // A resource without an id is invalid even when its type is known. A numeric id, as in the
    // next case, is accepted and read as text.
    QVERIFY(!MusicResource(object(R"({"type":"songs"})")).isValid());
    const MusicResource numbered(object(R"({"id":1440,"type":"albums"})"));
    QVERIFY(numbered.isValid());
    QCOMPARE(numbered.id(), QStringLiteral("1440"));

    // A relationship whose data is not a list is unreadable, not empty.
    const MusicResource broken(
        object(R"({"id":"1","type":"albums","relationships":{"tracks":{"data":{}}}})"));
    QVERIFY(!broken.relationship(u"tracks").has_value());
    const MusicResource paged(object(
        R"({"id":"1","type":"artists","views":{"top-songs":{"href":"/a","next":"/a?offset=10","attributes":{"title":"Top Songs"},"data":[{"id":"5","type":"songs"}, 3]}}})"));
    const auto view = paged.view(u"top-songs");
    QVERIFY(view.has_value());
    // The data list holds one resource and the number 3. The number is skipped, and the entry
    // beside it survives.
    QCOMPARE(view->size(), 1);
    // The link to the next page is handed on exactly as received, relative path and offset
    // included.
    QCOMPARE(view->next(), QStringLiteral("/a?offset=10"));
    QCOMPARE(view->attributes().value("title").toString(), QStringLiteral("Top Songs"));
}

// Core Qt is enough for reading JSON, so no GUI application is created.
QTEST_GUILESS_MAIN(AppleMusicResourcesTest)
#include "tst_applemusicresources.moc"
