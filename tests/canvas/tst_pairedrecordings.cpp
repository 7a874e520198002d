// Paired recordings: two titles matched in the catalog by each card's artist, played as one
// sequence, or the error line when either is missing.

#include "BridgeFixture.h"
#include "FakeMusicSource.h"
#include "WaitUntil.h"
#include "canvas/preview/PairedRecordingsPlayer.h"
#include "store/CanvasBoard.h"

#include <QCoreApplication>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// Answers look-ups by kind and title ("song|Blue Hour").
class CatalogByKind : public FakeMusicSource {
protected:
    // With the kind in the key, a song and an album of the same title can have different answers,
    // as "song|Sea" and "album|Sea" do below.
    QString answerKey(CanvasNodeKind kind, const QString &title) const override {
        return rawValue(kind) + QLatin1Char('|') + title;
    }
};

MusicItemSummary item(const QString &id, const QString &title, const QString &subtitle) {
    MusicItemSummary summary;
    summary.id = id;
    summary.title = title;
    summary.subtitle = subtitle;
    // Album, artwork, year and duration are the same for every item. The first test reads some of
    // them back to show that the catalog's details reach the played card.
    summary.albumTitle = QStringLiteral("Some Album");
    summary.artworkURLString = QStringLiteral("https://img.example/a.jpg");
    summary.releaseYear = 2011;
    summary.durationSeconds = 241.5;
    return summary;
}

QJsonObject card(const QString &shapeID, const QString &kind, const QString &title, const QString &subtitle) {
    QJsonObject object;
    object.insert(QStringLiteral("shapeId"), shapeID);
    // The id "id-c1" never equals a catalog id such as "111", so a test can tell whether the
    // played card carries the id that was found or the one it came with.
    object.insert(QStringLiteral("musicKitId"), QString(QStringLiteral("id-") + shapeID));
    object.insert(QStringLiteral("kind"), kind);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("subtitle"), subtitle);
    return object;
}

struct PairFixture : BridgeFixture {
    CatalogByKind music;
    struct Played {
        QList<WebCanvasCard> cards;
        QString label;
        bool resume = true;
    };
    QList<Played> played;

    PairFixture() {
        bridge->setPairedRecordings(std::make_unique<PairedRecordingsPlayer>(bridge.get()));
        // The one fake serves both ends: look-ups are answered from its catalog, and the error
        // line is read back from its lastError.
        bridge->setPreviewService(&music);
        // Takes the place of real playback and records what would have been played. The fixture's
        // played list stays empty for as long as no sequence is started.
        bridge->onPlaySequence = [this](const QList<WebCanvasCard> &cards, const QString &label,
                                        bool resume) {
            played.append({cards, label, resume});
        };
    }

    void request(const QJsonObject &first, const QJsonObject &second, const QString &title1,
                 const QString &title2) {
        // Items and titles are parallel arrays: the first title is searched with the first card's
        // artist, the second with the second's.
        bridge->handleMessage(
            QStringLiteral("playWorks"),
            QJsonValue(QJsonObject{{QStringLiteral("items"), QJsonArray{first, second}},
                                   {QStringLiteral("titles"), QJsonArray{title1, title2}}}));
    }

    // Returns as soon as either a sequence or an error line appears, so callers still have to
    // check which of the two it was. False means that neither came in time.
    bool waitForOutcome(int timeoutMs = 5000) {
        return waitUntil([this] { return !played.isEmpty() || !music.lastError.isEmpty(); }, timeoutMs);
    }
};

} // namespace

class PairedRecordingsTest : public QObject {
    Q_OBJECT
private slots:
    void bothFoundPlayInRequestOrder();
    void matching_data();
    void matching();
    void albumWhenNoSongAgrees();
    void artistCardsLookForTheirTitle();
    void boardChangeDropsTheResult();
    void noBoardBeforeAndAfterIsHandled();
};

void PairedRecordingsTest::bothFoundPlayInRequestOrder() {
    PairFixture f;
    f.music.catalog.insert(
        QStringLiteral("song|Blue Hour"),
        item(QStringLiteral("111"), QStringLiteral("Blue Hour"), QStringLiteral("Ana Reyes")));
    f.music.catalog.insert(QStringLiteral("song|Tide"), item(QStringLiteral("222"), QStringLiteral("Tide"),
                                                             QStringLiteral("The Lanterns")));
    // Neither card's own title matches the recording asked for; only the artist is taken from the
    // card. The second card is an album, yet its title is found as a song.
    f.request(card(QStringLiteral("c1"), QStringLiteral("song"), QStringLiteral("Other"),
                   QStringLiteral("Ana Reyes")),
              card(QStringLiteral("c2"), QStringLiteral("album"), QStringLiteral("Sea"),
                   QStringLiteral("The Lanterns")),
              QStringLiteral("Blue Hour"), QStringLiteral("Tide"));
    QVERIFY(f.waitForOutcome());
    QCOMPARE(f.played.size(), 1);
    const auto &sequence = f.played.first();
    QCOMPARE(sequence.label, QStringLiteral("Featured recordings"));
    // The sequence has to start afresh rather than resume.
    QCOMPARE(sequence.resume, false);
    QCOMPARE(sequence.cards.size(), 2);
    const WebCanvasCard &first = sequence.cards.at(0);
    // The shape id comes from the requesting card, which ties the recording to its place on the
    // board, while the id, title and details checked next come from the catalog item.
    QCOMPARE(first.shapeID, QStringLiteral("c1"));
    QCOMPARE(first.musicKitID, QStringLiteral("111"));
    QCOMPARE(first.kind, QStringLiteral("song"));
    QCOMPARE(first.title, QStringLiteral("Blue Hour"));
    QCOMPARE(first.albumTitle, std::optional<QString>(QStringLiteral("Some Album")));
    QCOMPARE(first.releaseYear, std::optional<qint64>(2011));
    QCOMPARE(first.durationSeconds, std::optional<double>(241.5));
    QVERIFY(!first.notes);
    QCOMPARE(sequence.cards.at(1).shapeID, QStringLiteral("c2"));
    QCOMPARE(sequence.cards.at(1).musicKitID, QStringLiteral("222"));
    QVERIFY(f.music.lastError.isEmpty());
}

void PairedRecordingsTest::matching_data() {
    QTest::addColumn<QString>("cardArtist");
    QTest::addColumn<QString>("foundTitle");
    QTest::addColumn<QString>("foundArtist");
    QTest::addColumn<bool>("plays");
    // An edition tag in brackets does not count as part of the title, so this agrees with "Blue
    // Hour". The next row shows that one extra letter does make it another title.
    QTest::newRow("edition tag on the found title") << "Ana Reyes"
                                                    << "Blue Hour (2011 Remaster)"
                                                    << "Ana Reyes" << true;
    QTest::newRow("another title") << "Ana Reyes"
                                   << "Blue Hours"
                                   << "Ana Reyes" << false;
    // The card's artist may be just part of the found line. It has to appear whole, though: "Reyes
    // Band" further down shares one word with "Ana Reyes" and is refused.
    QTest::newRow("artist inside a longer line") << "Ana Reyes"
                                                 << "Blue Hour"
                                                 << "Ana Reyes feat. Moss" << true;
    QTest::newRow("artist compared without case") << "ana reyes"
                                                  << "Blue Hour"
                                                  << "ANA REYES" << true;
    QTest::newRow("another artist") << "Ana Reyes"
                                    << "Blue Hour"
                                    << "Reyes Band" << false;
    // "Various Artists" is no wildcard. It agrees with a line that says the same, as in the next
    // row, and not with a named artist.
    QTest::newRow("various artists only as such") << "Various Artists"
                                                  << "Blue Hour"
                                                  << "Ana Reyes" << false;
    QTest::newRow("various artists line") << "Various Artists"
                                          << "Blue Hour"
                                          << "Various Artists" << true;
    QTest::newRow("card without artist") << ""
                                         << "Blue Hour"
                                         << "Ana Reyes" << false;
}

void PairedRecordingsTest::matching() {
    QFETCH(QString, cardArtist);
    QFETCH(QString, foundTitle);
    QFETCH(QString, foundArtist);
    QFETCH(bool, plays);
    PairFixture f;
    // The entry is stored under the title asked for, whatever title the item itself bears. The
    // look-up therefore succeeds in every row, and the player's own comparison of title and artist
    // decides.
    f.music.catalog.insert(QStringLiteral("song|Blue Hour"),
                           item(QStringLiteral("111"), foundTitle, foundArtist));
    f.music.catalog.insert(QStringLiteral("song|Tide"), item(QStringLiteral("222"), QStringLiteral("Tide"),
                                                             QStringLiteral("The Lanterns")));
    // The second card always finds its match, so the outcome of a row depends on the first alone.
    f.request(card(QStringLiteral("c1"), QStringLiteral("album"), QStringLiteral("X"), cardArtist),
              card(QStringLiteral("c2"), QStringLiteral("song"), QStringLiteral("Y"),
                   QStringLiteral("The Lanterns")),
              QStringLiteral("Blue Hour"), QStringLiteral("Tide"));
    QVERIFY(f.waitForOutcome());
    // One failed match is enough to play nothing: the recording that was found is not played by
    // itself, and the error line is set instead.
    QCOMPARE(f.played.size(), plays ? 1 : 0);
    QCOMPARE(f.music.lastError,
             plays ? QString() : QStringLiteral("Could not match both recordings in Apple Music."));
}

void PairedRecordingsTest::albumWhenNoSongAgrees() {
    PairFixture f;
    // A song with the right title exists, but by another artist. It must be turned down rather
    // than accepted for its title, which is what sends the search on to albums.
    f.music.catalog.insert(QStringLiteral("song|Sea"),
                           item(QStringLiteral("s"), QStringLiteral("Sea"), QStringLiteral("Someone Else")));
    // The title found is "Sea - EP" where "Sea" was asked for, so the ending after the dash must
    // not stand in the way of a match.
    f.music.catalog.insert(QStringLiteral("album|Sea"), item(QStringLiteral("a"), QStringLiteral("Sea - EP"),
                                                             QStringLiteral("The Lanterns")));
    f.music.catalog.insert(QStringLiteral("song|Tide"),
                           item(QStringLiteral("t"), QStringLiteral("Tide"), QStringLiteral("The Lanterns")));
    f.request(card(QStringLiteral("c1"), QStringLiteral("song"), QStringLiteral("X"),
                   QStringLiteral("The Lanterns")),
              card(QStringLiteral("c2"), QStringLiteral("song"), QStringLiteral("Y"),
                   QStringLiteral("The Lanterns")),
              QStringLiteral("Sea"), QStringLiteral("Tide"));
    QVERIFY(f.waitForOutcome());
    QCOMPARE(f.played.size(), 1);
    QCOMPARE(f.played.first().cards.at(0).kind, QStringLiteral("album"));
    QCOMPARE(f.played.first().cards.at(0).musicKitID, QStringLiteral("a"));
    QCOMPARE(f.played.first().cards.at(1).kind, QStringLiteral("song"));
    // Pins both the order and the number of look-ups. "Sea" is settled first, as a song and then
    // as an album; "Tide" is found as a song, so no album is asked for.
    QCOMPARE(f.music.lookups,
             (QStringList{QStringLiteral("song|Sea|The Lanterns|"), QStringLiteral("album|Sea|The Lanterns|"),
                          QStringLiteral("song|Tide|The Lanterns|")}));
}

void PairedRecordingsTest::artistCardsLookForTheirTitle() {
    PairFixture f;
    // An artist card has its name in the title and something else, here "12 albums", in the
    // subtitle. The second card bears the same title but is a song, so its artist still has to
    // come from the subtitle, "Moss".
    f.request(card(QStringLiteral("c1"), QStringLiteral("artist"), QStringLiteral("Ana Reyes"),
                   QStringLiteral("12 albums")),
              card(QStringLiteral("c2"), QStringLiteral("song"), QStringLiteral("Ana Reyes"),
                   QStringLiteral("Moss")),
              QStringLiteral("Blue Hour"), QStringLiteral("Tide"));
    QVERIFY(f.waitForOutcome());
    QVERIFY(f.played.isEmpty());
    QCOMPARE(f.music.lastError, QStringLiteral("Could not match both recordings in Apple Music."));
    QCOMPARE(f.music.lookups.first(), QStringLiteral("song|Blue Hour|Ana Reyes|"));
    // The second title is looked up even though the first has already failed, since the catalog in
    // this test is empty.
    QVERIFY(f.music.lookups.contains(QStringLiteral("song|Tide|Moss|")));
}

void PairedRecordingsTest::boardChangeDropsTheResult() {
    PairFixture f;
    CanvasBoard shown(QStringLiteral("Board 1"), QString(), QStringLiteral("square.grid.2x2"));
    f.bridge->loadBoard(shown);
    // The delay keeps the look-ups running while the second board is loaded. Without it they could
    // finish first, and the test would no longer cover a change in between.
    f.music.lookupDelay = std::chrono::milliseconds(60);
    f.music.catalog.insert(
        QStringLiteral("song|Blue Hour"),
        item(QStringLiteral("1"), QStringLiteral("Blue Hour"), QStringLiteral("Ana Reyes")));
    // Both cards ask for the same recording, so one catalog entry answers both. The pair would
    // play if the board had stayed, which makes the silence below the work of the board change.
    f.request(
        card(QStringLiteral("c1"), QStringLiteral("song"), QStringLiteral("X"), QStringLiteral("Ana Reyes")),
        card(QStringLiteral("c2"), QStringLiteral("song"), QStringLiteral("Y"), QStringLiteral("Ana Reyes")),
        QStringLiteral("Blue Hour"), QStringLiteral("Blue Hour"));
    f.bridge->loadBoard(CanvasBoard(QStringLiteral("Board 2"), QString(), QStringLiteral("square.grid.2x2")));
    // Every look-up ran, and still neither a sequence nor an error follows.
    QVERIFY(waitUntil([&] { return f.music.lookups.size() == 2; }, 5000));
    // A further 500 ms without an outcome shows that the result was dropped. Not even the error
    // line may appear, because the request belonged to the board that was left.
    QVERIFY(!f.waitForOutcome(500));
}

void PairedRecordingsTest::noBoardBeforeAndAfterIsHandled() {
    PairFixture f;
    // No board id before and none after has to count as the same board. If it were taken for a
    // change, the result would be dropped and the error line awaited below would never come.
    QVERIFY(!f.bridge->currentBoardID());
    f.request(
        card(QStringLiteral("c1"), QStringLiteral("song"), QStringLiteral("X"), QStringLiteral("Ana Reyes")),
        card(QStringLiteral("c2"), QStringLiteral("song"), QStringLiteral("Y"), QStringLiteral("Ana Reyes")),
        QStringLiteral("Missing"), QStringLiteral("Also Missing"));
    QVERIFY(f.waitForOutcome());
    QCOMPARE(f.music.lastError, QStringLiteral("Could not match both recordings in Apple Music."));
}

// The players here need only an event loop and no windows, so a core application is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(PairedRecordingsTest)
#include "tst_pairedrecordings.moc"
