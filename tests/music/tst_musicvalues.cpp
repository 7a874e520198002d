/*
 * Checks the JSON form, equality, hashing and derived values of the music value types, and the
 * penalty for album edition titles. Most checks start from one of two sample summaries, encode it,
 * sometimes change a single key, decode it again and compare with the sample. Exact byte
 * comparisons fix the order of the written keys, while the decoding tables fix which keys may be
 * absent and which types are refused. The remaining tables cover canvas node sizes, duration texts
 * and edition penalties.
 */
#include "core/Json.h"
#include "music/AlbumEditionPenalty.h"
#include "music/MusicItemSummary.h"
#include "music/SavedPlaybackSnapshot.h"
#include "music/TrackPreviewItem.h"
#include "store/CanvasNode.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lirn;

// QTest::addColumn refuses at compile time a type that is not declared to the meta-type system,
// and the duration table has a column of this type.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// JSON text written with single quotes, to keep the literals readable.
QByteArray json(const char *singleQuoted) {
    // Every single quote is replaced, so text passed here cannot contain an apostrophe of its own.
    return QByteArray(singleQuoted).replace('\'', '"');
}

// Every optional is set and both flags are true, so removing or nulling one key shows up as
// exactly one difference. The fractions .5 and .25 are exact in binary, which lets the written
// text be compared byte for byte.
MusicItemSummary fullSummary() {
    MusicItemSummary s;
    s.id = QStringLiteral("1440857781");
    s.kind = CanvasNodeKind::song;
    s.title = QStringLiteral("Teardrop");
    s.subtitle = QStringLiteral("Massive Attack");
    s.albumTitle = QStringLiteral("Mezzanine");
    s.artworkURLString = QStringLiteral("https://example.com/a.jpg");
    s.accentHex = QStringLiteral("#008FD5");
    s.releaseYear = 1998;
    s.durationSeconds = 330.5;
    s.genreNames = {QStringLiteral("Trip-Hop"), QStringLiteral("Electronic")};
    s.isLibraryItem = true;
    s.isFavorite = true;
    s.libraryPlays = 42;
    // The same number of seconds appears as lastPlayed in the JSON. Its quarter second is 250 ms,
    // which QDateTime's millisecond resolution keeps.
    s.lastPlayed = dateFromReferenceSeconds(700000000.25);
    return s;
}

// The counterpart to fullSummary(): no optional is set, and the genres and both flags stay at
// their defaults.
MusicItemSummary bareSummary() {
    MusicItemSummary s;
    s.id = QStringLiteral("l.abc");
    s.kind = CanvasNodeKind::album;
    s.title = QStringLiteral("Blue");
    s.subtitle = QStringLiteral("Joni");
    s.accentHex = QStringLiteral("#F5737E");
    return s;
}

QJsonObject objectOf(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// Re-encodes the object with one key changed: an undefined value removes the key, while any other
// value, null included, is written. QJsonObject sorts its keys, so the result no longer has the
// order of toJson() and decoding must not depend on it.
QByteArray withChange(const QByteArray &json, const QString &key, const QJsonValue &value) {
    QJsonObject o = objectOf(json);
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Undefined stands for "remove the key", which keeps a missing key apart from one written as null.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

} // namespace

class MusicValuesTest : public QObject {
    Q_OBJECT

private slots:
    void summaryWritesKeysInDeclaredOrder() {
        const QByteArray text = fullSummary().toJson();
        // Compared as bytes, so the order of keys counts. A QJsonObject would sort them and put
        // accentHex first, so the text cannot simply come from QJsonDocument.
        QCOMPARE(text, json("{'id':'1440857781','kind':'song','title':'Teardrop','subtitle':'Massive Attack',"
                            "'albumTitle':'Mezzanine','artworkURLString':'https://example.com/a.jpg',"
                            "'accentHex':'#008FD5','releaseYear':1998,'durationSeconds':330.5,"
                            "'genreNames':['Trip-Hop','Electronic'],'isLibraryItem':true,'isFavorite':true,"
                            "'libraryPlays':42,'lastPlayed':700000000.25}"));
        QCOMPARE(MusicItemSummary::fromJson(text), fullSummary());
        QCOMPARE(MusicItemSummary::fromJson(fullSummary().toJsonObject()), fullSummary());
    }

    // Absent optionals are left out of the text altogether rather than written as null, although
    // decoding accepts both.
    void summaryLeavesAbsentOptionalsOut() {
        const QJsonObject o = objectOf(bareSummary().toJson());
        for (const char *key : {"albumTitle", "artworkURLString", "releaseYear", "durationSeconds",
                                "libraryPlays", "lastPlayed"})
            QVERIFY2(!o.contains(QLatin1String(key)), key);
        QCOMPARE(o.value(u"genreNames").toArray().size(), 0);
        // Decoding insists on genreNames and both flags, so this round trip also shows that an
        // empty list and false flags are still written.
        QCOMPARE(MusicItemSummary::fromJson(bareSummary().toJson()), bareSummary());
    }

    // Each row changes one key of the full summary and says whether the result still decodes.
    void summaryDecoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        // Optional keys: missing or null read as absent.
        for (const char *key : {"albumTitle", "artworkURLString", "releaseYear", "durationSeconds",
                                "libraryPlays", "lastPlayed"}) {
            QTest::addRow("%s null", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Null) << true;
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << kRemove << true;
        }
        // Every required key is required, including the ones that may change later.
        for (const char *key :
             {"id", "kind", "title", "subtitle", "accentHex", "genreNames", "isLibraryItem", "isFavorite"})
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << kRemove << false;
        // Kinds are matched with exact case: "song" decodes, "Song" does not.
        QTest::newRow("kind capitalised") << "kind" << QJsonValue("Song") << false;
        QTest::newRow("kind unknown") << "kind" << QJsonValue("video") << false;
        QTest::newRow("kind note") << "kind" << QJsonValue("note") << true;
        QTest::newRow("title null") << "title" << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("title number") << "title" << QJsonValue(3) << false;
        // Values are not converted between JSON types, so the text "true" is no substitute for the
        // boolean.
        QTest::newRow("favourite as text") << "isFavorite" << QJsonValue("true") << false;
        QTest::newRow("genre not a string") << "genreNames" << QJsonValue(QJsonArray{1}) << false;
        // A year has to be a whole number; 1998.5 is refused, not rounded.
        QTest::newRow("year fractional") << "releaseYear" << QJsonValue(1998.5) << false;
        // An optional key may be absent or null, but a value of the wrong type fails the whole
        // summary instead of being read as absent.
        QTest::newRow("album title number") << "albumTitle" << QJsonValue(7) << false;
        QTest::newRow("unknown key ignored") << "extra" << QJsonValue("x") << true;
    }

    void summaryDecoding() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        const std::optional<MusicItemSummary> s =
            MusicItemSummary::fromJson(withChange(fullSummary().toJson(), key, value));
        QCOMPARE(s.has_value(), decodes);
        // Only the rows that null or remove an optional are compared field by field. For the
        // others that decode, a changed kind or an extra key, success is all that is checked.
        if (decodes && (value.isNull() || value.isUndefined())) {
            // The one changed optional is absent, the rest as written.
            MusicItemSummary expected = fullSummary();
            if (key == u"albumTitle")
                expected.albumTitle.reset();
            else if (key == u"artworkURLString")
                expected.artworkURLString.reset();
            else if (key == u"releaseYear")
                expected.releaseYear.reset();
            else if (key == u"durationSeconds")
                expected.durationSeconds.reset();
            else if (key == u"libraryPlays")
                expected.libraryPlays.reset();
            else if (key == u"lastPlayed")
                expected.lastPlayed.reset();
            QCOMPARE(*s, expected);
        }
    }

    void summaryListFailsAsAWhole() {
        const QByteArray good = encodeMusicItemSummaries({fullSummary(), bareSummary()});
        QCOMPARE(decodeMusicItemSummaries(good), (QList<MusicItemSummary>{fullSummary(), bareSummary()}));
        const QByteArray bad = "[" + fullSummary().toJson() + ",{'id':'x'}]";
        QVERIFY(!decodeMusicItemSummaries(bad));
        // The top level has to be an array; an object is refused and not taken for an empty list.
        QVERIFY(!decodeMusicItemSummaries(QByteArray("{}")));
    }

    void summaryEqualityAndHash() {
        const MusicItemSummary a = fullSummary();
        MusicItemSummary b = a;
        QVERIFY(a == b);
        // Equal summaries must hash alike, or a hash container could hold the same one twice.
        QCOMPARE(qHash(a), qHash(b));

        b.lastPlayed = a.lastPlayed->addSecs(1);
        QVERIFY(a != b);
        b = a;
        // The order of genres is part of equality, so swapping the two makes a different summary.
        b.genreNames = {a.genreNames[1], a.genreNames[0]};
        QVERIFY(a != b);
        b = a;
        b.albumTitle.reset();
        QVERIFY(a != b);

        // The same instant in another time zone is the same last play.
        b = a;
        b.lastPlayed = a.lastPlayed->toOffsetFromUtc(3600);
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));

        MusicItemSummary zero = a, negativeZero = a;
        zero.durationSeconds = 0.0;
        // 0.0 and -0.0 compare equal although their bits differ, so the hash must not be built
        // from the raw bits without evening them out.
        negativeZero.durationSeconds = -0.0;
        QVERIFY(zero == negativeZero);
        QCOMPARE(qHash(zero), qHash(negativeZero));

        MusicItemSummary nan = a;
        // NaN is unequal to itself, and the summary takes that over: one with a NaN duration does
        // not even equal itself.
        nan.durationSeconds = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!(nan == nan));
    }

    void withLibraryFlagsOnlyRaises() {
        const MusicItemSummary favourite = fullSummary();
        // Passing false does not clear a flag: each result is the old flag or the new one, so both
        // stay true here.
        const MusicItemSummary kept = favourite.withLibraryFlags(false, false);
        QVERIFY(kept.isLibraryItem);
        QVERIFY(kept.isFavorite);
        // The play count and last play are not carried over, even though the original has 42 plays
        // and a date.
        QVERIFY(!kept.libraryPlays);
        QVERIFY(!kept.lastPlayed);
        QCOMPARE(kept.title, favourite.title);

        const MusicItemSummary raised = bareSummary().withLibraryFlags(true, true);
        QVERIFY(raised.isLibraryItem);
        QVERIFY(raised.isFavorite);
        const MusicItemSummary onlyLibrary = bareSummary().withLibraryFlags(true, false);
        QVERIFY(onlyLibrary.isLibraryItem);
        QVERIFY(!onlyLibrary.isFavorite);
    }

    // The kind travels as an int and is cast back in the check. Size depends on the kind alone: a
    // song gives 248 by 74, whatever its genres.
    void makeCanvasNode_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("csv");
        // Genres are joined by a bare comma with no space, and an empty list gives an empty text.
        QTest::newRow("song") << int(CanvasNodeKind::song) << QStringList{"Rock", "Pop"} << 248.0 << 74.0
                              << "Rock,Pop";
        QTest::newRow("album") << int(CanvasNodeKind::album) << QStringList{"Jazz"} << 192.0 << 242.0
                               << "Jazz";
        QTest::newRow("artist") << int(CanvasNodeKind::artist) << QStringList{} << 156.0 << 184.0 << "";
        QTest::newRow("note") << int(CanvasNodeKind::note) << QStringList{} << 224.0 << 144.0 << "";
    }

    void makeCanvasNode() {
        QFETCH(int, kind);
        QFETCH(QStringList, genres);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, csv);
        MusicItemSummary s = fullSummary();
        s.kind = CanvasNodeKind(kind);
        s.genreNames = genres;
        // Taken before the node is made, so that its creation time can be bracketed between this
        // moment and the check.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const CanvasNode a = s.makeCanvasNode(QStringLiteral("notes"), true, 10, -20, 3);
        // A second node from the same summary, made just to show that each node gets an identifier
        // of its own.
        const CanvasNode b = s.makeCanvasNode(QString(), false, 0, 0, 0);
        QCOMPARE(a.kindRaw, rawValue(s.kind));
        QCOMPARE(a.musicKitID, std::optional<QString>(s.id));
        QCOMPARE(a.title, s.title);
        QCOMPARE(a.subtitle, s.subtitle);
        QCOMPARE(a.notes, QStringLiteral("notes"));
        QCOMPARE(a.artworkURLString, s.artworkURLString);
        QCOMPARE(a.accentHex, s.accentHex);
        QCOMPARE(a.albumTitle, s.albumTitle);
        QCOMPARE(a.releaseYear, s.releaseYear);
        QCOMPARE(a.durationSeconds, s.durationSeconds);
        QCOMPARE(a.genreNamesCSV, csv);
        QVERIFY(a.isAIGenerated);
        QCOMPARE(a.x, 10.0);
        QCOMPARE(a.y, -20.0);
        QCOMPARE(a.zIndex, 3.0);
        QCOMPARE(a.width, width);
        QCOMPARE(a.height, height);
        // A new node belongs to no board; the summary does not assign one.
        QVERIFY(!a.boardID);
        // The lower bound allows one millisecond of slack, the upper bound none.
        QVERIFY(a.createdAt >= before.addMSecs(-1) && a.createdAt <= QDateTime::currentDateTimeUtc());
        QVERIFY(!a.id.isNull());
        QVERIFY(a.id != b.id);
    }

    void trackRoundTrip() {
        TrackPreviewItem t{QStringLiteral("i.1"),
                           3,
                           QStringLiteral("Angel"),
                           QStringLiteral("Massive Attack"),
                           379.0,
                           QStringLiteral("https://example.com/t.jpg")};
        // A whole number of seconds is written without a fraction, so 379.0 becomes 379.
        QCOMPARE(t.toJson(), json("{'id':'i.1','trackNumber':3,'title':'Angel','artistName':'Massive Attack',"
                                  "'durationSeconds':379,'artworkURLString':'https://example.com/t.jpg'}"));
        QCOMPARE(TrackPreviewItem::fromJson(t.toJson()), t);

        const TrackPreviewItem bare{QStringLiteral("2"), {}, QStringLiteral("x"),
                                    QStringLiteral("y"), {}, {}};
        QCOMPARE(bare.toJson(), json("{'id':'2','title':'x','artistName':'y'}"));
        // Keys written as null read the same as missing ones, so this text equals the bare track.
        QCOMPARE(TrackPreviewItem::fromJson(json(
                     "{'id':'2','trackNumber':null,'title':'x','artistName':'y','durationSeconds':null}")),
                 bare);
        QVERIFY(!TrackPreviewItem::fromJson(json("{'id':'2','title':'x'}")));
        QVERIFY(!TrackPreviewItem::fromJson(json("{'id':2,'title':'x','artistName':'y'}")));
        // As with summaries, an optional key of the wrong type fails the track: the text '1' is
        // not taken as track number 1.
        QVERIFY(
            !TrackPreviewItem::fromJson(json("{'id':'2','title':'x','artistName':'y','trackNumber':'1'}")));

        const QList<TrackPreviewItem> list{t, bare};
        QCOMPARE(decodeTrackPreviewItems(encodeTrackPreviewItems(list)), list);
        // An empty array is a valid, empty list, which is distinct from the missing result that
        // the next two inputs give.
        QCOMPARE(decodeTrackPreviewItems(QByteArray("[]")), QList<TrackPreviewItem>());
        // One incomplete track fails the whole list; the good ones are not returned on their own.
        QVERIFY(!decodeTrackPreviewItems(json("[{'id':'2'}]")));
        QVERIFY(!decodeTrackPreviewItems(QByteArray("not json")));

        TrackPreviewItem other = t;
        QCOMPARE(qHash(other), qHash(t));
        other.trackNumber.reset();
        QVERIFY(other != t);
    }

    // An absent, zero, negative or NaN duration gives an empty text; anything above zero is shown
    // as minutes and seconds.
    void durationText_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<double>() << "";
        QTest::newRow("zero") << std::optional<double>(0) << "";
        QTest::newRow("negative") << std::optional<double>(-5) << "";
        QTest::newRow("nan") << std::optional<double>(std::nan("")) << "";
        // The cut-off is zero, not one second: half a second still counts as a duration and shows
        // as "0:00".
        QTest::newRow("half a second") << std::optional<double>(0.5) << "0:00";
        // Seconds are cut off, not rounded, so 59.9 stays at 0:59 and does not become 1:00.
        QTest::newRow("just under a minute") << std::optional<double>(59.9) << "0:59";
        QTest::newRow("one minute") << std::optional<double>(60) << "1:00";
        // There is no hours part: 3725 = 62 * 60 + 5, so the minutes run past 59.
        QTest::newRow("over an hour") << std::optional<double>(3725) << "62:05";
    }

    void durationText() {
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, text);
        const TrackPreviewItem t{QStringLiteral("1"), {},       QStringLiteral("t"),
                                 QStringLiteral("a"), duration, {}};
        QCOMPARE(t.durationText(), text);
    }

    // Only playbackTime and playbackDuration are required; the other keys may be missing, but must
    // have the right type if they hold a value.
    void snapshotCoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("times only") << json("{'playbackTime':12.5,'playbackDuration':200}") << true;
        QTest::newRow("nulls") << json("{'title':null,'playbackTime':1,'playbackDuration':2}") << true;
        // Every other key is present here, so the missing duration alone causes the refusal.
        QTest::newRow("no duration")
            << json("{'musicKitID':'1','title':'t','subtitle':'s','albumTitle':'a','artworkURLString':'u',"
                    "'playbackTime':1,'contextLabel':'c','sourceBoardID':'b','sourceBoardName':'n',"
                    "'sourceShapeID':'x'}")
            << false;
        QTest::newRow("no time") << json("{'playbackDuration':2}") << false;
        QTest::newRow("time as text") << json("{'playbackTime':'1','playbackDuration':2}") << false;
        QTest::newRow("title number") << json("{'title':5,'playbackTime':1,'playbackDuration':2}") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        // The board identifier is kept as plain text and not checked for UUID form. The unknown
        // key 'x' is ignored.
        QTest::newRow("board id kept as text")
            << json("{'sourceBoardID':'not-a-uuid','playbackTime':1,'playbackDuration':2,'x':1}") << true;
    }

    void snapshotCoding() {
        // Inside this method the fetched variable hides the json() helper; the quotes were already
        // replaced when the rows were built.
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(SavedPlaybackSnapshot::fromJson(json).has_value(), decodes);
    }

    void snapshotRoundTrip() {
        SavedPlaybackSnapshot s;
        s.musicKitID = QStringLiteral("123");
        s.title = QStringLiteral("Song");
        s.playbackTime = 61.25;
        s.playbackDuration = 240;
        s.sourceBoardID = QStringLiteral("6f1c2b7e-0000-4000-8000-000000000001");
        const QByteArray text = s.toJson();
        // Fields left unset do not appear, and the two times stand between title and sourceBoardID
        // in the fixed key order.
        QCOMPARE(text, json("{'musicKitID':'123','title':'Song','playbackTime':61.25,'playbackDuration':240,"
                            "'sourceBoardID':'6f1c2b7e-0000-4000-8000-000000000001'}"));
        QCOMPARE(SavedPlaybackSnapshot::fromJson(text), s);
        QCOMPARE(SavedPlaybackSnapshot::fromJson(s.toJsonObject()), s);

        // JSON has no way to write infinity, so encoding gives an empty result instead of a text
        // that could not be read back.
        s.playbackTime = std::numeric_limits<double>::infinity();
        QVERIFY(s.toJson().isEmpty());
    }

    // The rows add up from four groups worth 4, 3, 2 and 5 points. "Super Deluxe Edition" gives 4
    // for "super deluxe", 3 for "deluxe" and 2 for "edition", 9 in all. One hit in each group
    // gives the 14 of the "all four groups" row.
    void editionPenalty_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("penalty");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("plain") << "Blue" << 0;
        QTest::newRow("super deluxe edition") << "Abbey Road (Super Deluxe Edition)" << 9;
        QTest::newRow("box set upper case") << "THE BOX SET" << 4;
        QTest::newRow("deluxe") << "Rumours (Deluxe)" << 3;
        QTest::newRow("remastered") << "Kind of Blue (Remastered)" << 2;
        // Terms are found anywhere in the text, not just as whole words, so "Remixes" scores like
        // a remix.
        QTest::newRow("remix inside a word") << "Remixes" << 2;
        QTest::newRow("alive") << "Alive" << 5;
        // "Delivery" contains the letters "live" and so scores 5, just as "Alive" does.
        QTest::newRow("delivery") << "Special Delivery" << 5;
        // Only the plural form scores: the singular gives 0, the plural in the next row 5.
        QTest::newRow("singular instrumental") << "Instrumental" << 0;
        QTest::newRow("plural instrumentals") << "The Instrumentals" << 5;
        // Live and karaoke share the 5-point group, which counts once, so the total is 5 + 2 = 7
        // and not more.
        QTest::newRow("each group once") << "Live Karaoke Mix Edition" << 7;
        QTest::newRow("all four groups") << "Super Deluxe Anniversary Remaster Live" << 14;
        // The accented capital keeps "ÉDITION" from matching "edition", so only "deluxe" counts: 3
        // instead of 5.
        QTest::newRow("accents are not folded") << "ÉDITION DELUXE" << 3;
    }

    void editionPenalty() {
        QFETCH(QString, title);
        QFETCH(int, penalty);
        QCOMPARE(albumEditionPenalty(title), penalty);
    }
};

QTEST_GUILESS_MAIN(MusicValuesTest)
#include "tst_musicvalues.moc"
