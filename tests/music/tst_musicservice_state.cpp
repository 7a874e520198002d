// The service's own state: change notices, the playback snapshot and its throttle, the quit
// save, the favourites index, the caches' bounds and the choice of editions.
#include "core/Clock.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/SavedPlaybackSnapshot.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace lirn;

// QtTest carries column values through the meta-type system, so addColumn and QFETCH need this
// declaration for the authorization status. It has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(lirn::applemusic::MusicAuthorizationStatus)

namespace {

// Rows differ only in what the caller passes: the accent colour is the same for all of them, and
// the kind is a song unless stated.
MusicItemSummary item(const QString &id, const QString &title, const QString &subtitle = {},
                      CanvasNodeKind kind = CanvasNodeKind::song) {
    MusicItemSummary s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.subtitle = subtitle;
    s.accentHex = QStringLiteral("#008FD5");
    return s;
}

} // namespace

// QtTest runs initTestCase once, then init and cleanup around each test function and, for
// data-driven ones, around each row. No stored default or clock change therefore carries over from
// one row to the next, and each test makes its own service on top of the fresh defaults.
class MusicServiceStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noticesOnlyOnChange();
    void restoreSnapshot_data();
    void restoreSnapshot();
    void saveThrottle();
    void nothingSavedWithoutTitle();
    void quitSaveReachesDisk();
    void initialAuthorizationFollowsDefaults_data();
    void initialAuthorizationFollowsDefaults();
    void favoriteIndex();
    void quickSearchCacheBounds();
    void preferredEditions_data();
    void preferredEditions();
    void albumTracksCache();

private:
    // Kept for the whole run, because the bus address set in initTestCase points into this
    // directory.
    QTemporaryDir m_noBus;
    // Declared before m_defaults, so that even without cleanup the defaults would be destroyed
    // first and the directory they live in last.
    std::unique_ptr<test::TempXdg> m_xdg;
    // Kept apart from m_defaults so that a test can open a second Defaults on the same file.
    QString m_defaultsPath;
    std::unique_ptr<Defaults> m_defaults;

    // The service gets a raw pointer to m_defaults and saves into it when destroyed, so it must
    // not outlive the test function: cleanup releases the defaults right after. The three null
    // collaborators leave only the service's own state to test.
    std::unique_ptr<MusicService> makeService() {
        return std::make_unique<MusicService>(nullptr, nullptr, nullptr, m_defaults.get());
    }
};

void MusicServiceStateTest::initTestCase() {
    // The session bus address leads nowhere: no keyring is reachable (the real one is never
    // touched), so the stored sign-in cannot be read and the authorization is restricted.
    QVERIFY(m_noBus.isValid());
    // The variable holds for the whole process and is set before any service or token store
    // exists, since a bus connection, once opened, would not follow a later change.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + m_noBus.filePath(QStringLiteral("no-bus")).toLocal8Bit());
}

// The path depends on the temporary home and the defaults on the path, which fixes the order here.
// With the clock pinned, time moves only when a test calls Clock::advance, so limits in seconds
// can be hit exactly and without waiting.
void MusicServiceStateTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
    m_defaultsPath = m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf");
    m_defaults = std::make_unique<Defaults>(m_defaultsPath);
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
}

// The defaults go before the directory that holds their file.
void MusicServiceStateTest::cleanup() {
    Clock::reset();
    m_defaults.reset();
    m_xdg.reset();
}

void MusicServiceStateTest::noticesOnlyOnChange() {
    auto service = makeService();
    // The spies are attached after construction, so the counts below cover only the setters called
    // here.
    QSignalSpy time(service->playback(), &MusicPlayback::playbackTimeChanged);
    QSignalSpy title(service->playback(), &MusicPlayback::currentTitleChanged);
    QSignalSpy queue(service->playback(), &MusicPlayback::queueItemsChanged);

    // A new service already stands at 0.0, so this sets nothing new and gives no notice.
    service->playback()->setPlaybackTime(0.0);
    QCOMPARE(time.size(), 0);
    service->playback()->setPlaybackTime(3.5);
    service->playback()->setPlaybackTime(3.5);
    QCOMPARE(time.size(), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    service->playback()->setPlaybackTime(nan);
    service->playback()->setPlaybackTime(nan);
    QCOMPARE(time.size(), 3); // a NaN never equals, not even itself

    // The title starts out unset: "A" gives the first notice, its repetition none, and clearing it
    // the second.
    service->playback()->setCurrentTitle(QStringLiteral("A"));
    service->playback()->setCurrentTitle(QStringLiteral("A"));
    service->playback()->setCurrentTitle(std::nullopt);
    QCOMPARE(title.size(), 2);

    // The same row twice gives one notice. Flipping only isCurrent gives another, so the
    // comparison must look at the fields of a row and not just at its entry id.
    QueueDisplayItem row{QStringLiteral("e1"), QStringLiteral("1"), QStringLiteral("T"), {}, false};
    service->playback()->setQueueItems({row});
    service->playback()->setQueueItems({row});
    row.isCurrent = true;
    service->playback()->setQueueItems({row});
    QCOMPARE(queue.size(), 2);
}

// "applied" tells whether the snapshot is taken at all, "hasBoard" whether its board id survives.
void MusicServiceStateTest::restoreSnapshot_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("hasBoard");
    QTest::newRow("full") << QByteArray(R"({"musicKitID":"1001","title":"Harbour Lights",)"
                                        R"("subtitle":"Nova Quartet","playbackTime":42.5,)"
                                        R"("playbackDuration":200,"sourceBoardID":)"
                                        R"("6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                                        R"("sourceShapeID":"shape:1"})")
                          << true << true;
    // An unreadable board id costs only the board: the title and the shape id are still restored.
    // The row also leaves out the music id and the subtitle, which shows that neither is required.
    QTest::newRow("bad board id") << QByteArray(R"({"title":"T","playbackTime":1,)"
                                                R"("playbackDuration":2,"sourceBoardID":"nope",)"
                                                R"("sourceShapeID":"shape:1"})")
                                  << true << false;
    QTest::newRow("no duration") << QByteArray(R"({"title":"T","playbackTime":1})") << false << false;
    QTest::newRow("not json") << QByteArray("garbage") << false << false;
}

void MusicServiceStateTest::restoreSnapshot() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, applied);
    QFETCH(bool, hasBoard);
    // The value has to be stored before the service is made, because the restore happens during
    // construction.
    m_defaults->setValue(MusicPlayback::savedPlaybackSnapshotKey(), stored);
    auto service = makeService();
    QCOMPARE(service->playback()->currentTitle().has_value(), applied);
    QCOMPARE(service->playback()->sourceBoardID().has_value(), hasBoard);
    if (applied)
        QCOMPARE(service->playback()->sourceShapeID(), std::optional<QString>(QStringLiteral("shape:1")));
    // Only the "full" row has a board, so its exact position and id are checked under this flag.
    if (hasBoard) {
        QCOMPARE(service->playback()->playbackTime(), 42.5);
        QCOMPARE(service->playback()->currentMusicKitID(), std::optional<QString>(QStringLiteral("1001")));
    }
    // A restored snapshot brings back the position but never starts playback by itself.
    QVERIFY(!service->playback()->isPlaying());
}

void MusicServiceStateTest::saveThrottle() {
    auto service = makeService();
    service->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    // Reads the stored value afresh on each call. It dereferences the parsed snapshot directly, so
    // it may be used only once a save has gone through.
    const auto savedTime = [&] {
        return SavedPlaybackSnapshot::fromJson(m_defaults->data(MusicPlayback::savedPlaybackSnapshotKey()))
            ->playbackTime;
    };

    // Nothing has been written yet, so the first unforced save is not held back.
    service->playback()->setPlaybackTime(1.0);
    service->playback()->savePlaybackSnapshot(false);
    QCOMPARE(savedTime(), 1.0);

    Clock::advance(1.5);
    service->playback()->setPlaybackTime(2.5);
    service->playback()->savePlaybackSnapshot(false); // within 2 s: skipped
    QCOMPARE(savedTime(), 1.0);

    service->playback()->savePlaybackSnapshot(true); // forced: written
    QCOMPARE(savedTime(), 2.5);

    // The clock now stands 3.5 s after the start and 2.0 s after the forced write at 1.5 s. The
    // limit itself already counts as elapsed.
    Clock::advance(2.0);
    service->playback()->setPlaybackTime(4.5);
    service->playback()->savePlaybackSnapshot(false); // exactly 2 s later: written
    QCOMPARE(savedTime(), 4.5);
}

// The title decides whether there is anything to save. A music id and a position without one leave
// the key absent, and forcing the save does not get round that.
void MusicServiceStateTest::nothingSavedWithoutTitle() {
    auto service = makeService();
    service->playback()->setCurrentMusicKitID(QStringLiteral("1001"));
    service->playback()->setPlaybackTime(12);
    service->playback()->savePlaybackSnapshot(true);
    service->playback()->savePlaybackSnapshot(false);
    QVERIFY(!m_defaults->contains(MusicPlayback::savedPlaybackSnapshotKey()));
}

void MusicServiceStateTest::quitSaveReachesDisk() {
    // The quit path saves synchronously and flushes: a second reader of the same file, as the
    // next launch would be, sees the last position without any further event loop turn.
    {
        auto service = makeService();
        service->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
        service->playback()->setPlaybackTime(1.0);
        service->playback()->savePlaybackSnapshot(false);
        // Half a second after the last save is inside the 2 s window, so the next write succeeds
        // only because savePlaybackSnapshotNow ignores the throttle.
        Clock::advance(0.5);
        service->playback()->setPlaybackTime(97.25); // the throttle kept this one back while playing
        service->playback()->savePlaybackSnapshotNow();
        Defaults nextLaunch(m_defaultsPath);
        const auto snapshot =
            SavedPlaybackSnapshot::fromJson(nextLaunch.data(MusicPlayback::savedPlaybackSnapshotKey()));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->playbackTime, 97.25);
        // This position is never saved explicitly. Finding 120.0 below instead of 97.25 therefore
        // proves that the destructor wrote it.
        service->playback()->setPlaybackTime(120.0);
    } // destroying the service saves too
    Defaults nextLaunch(m_defaultsPath);
    const auto snapshot =
        SavedPlaybackSnapshot::fromJson(nextLaunch.data(MusicPlayback::savedPlaybackSnapshotKey()));
    QCOMPARE(snapshot->playbackTime, 120.0);
    // Closes the circle: what one service saved on destruction, another takes over on
    // construction. It is declared after nextLaunch and so is destroyed before the defaults it
    // uses.
    MusicService restored(nullptr, nullptr, nullptr, &nextLaunch);
    QCOMPARE(restored.playback()->playbackTime(), 120.0);
    QCOMPARE(restored.playback()->currentTitle(), std::optional<QString>(QStringLiteral("Harbour Lights")));
}

// "connected" has three states: true, false and, as an invalid QVariant, never stored. A stored
// value decides alone, so false gives notDetermined even with the setup unfinished. Without one
// the setup flag decides: unfinished means the authorization is asked, complete means it is not.
// Asked shows as restricted here, because the keyring is out of reach.
void MusicServiceStateTest::initialAuthorizationFollowsDefaults_data() {
    QTest::addColumn<QVariant>("connected");
    QTest::addColumn<bool>("setupComplete");
    QTest::addColumn<MusicService::AuthorizationStatus>("status");
    using Status = MusicService::AuthorizationStatus;
    QTest::newRow("connected") << QVariant(true) << true << Status::restricted;
    QTest::newRow("disconnected") << QVariant(false) << false << Status::notDetermined;
    QTest::newRow("first start") << QVariant() << false << Status::restricted;
    QTest::newRow("set up, never connected") << QVariant() << true << Status::notDetermined;
}

void MusicServiceStateTest::initialAuthorizationFollowsDefaults() {
    QFETCH(QVariant, connected);
    QFETCH(bool, setupComplete);
    QFETCH(MusicService::AuthorizationStatus, status);
    // The key is written only for a valid value, since an absent key and a stored false are
    // different cases.
    if (connected.isValid())
        m_defaults->setValue(QStringLiteral("music.connected"), connected.toBool());
    m_defaults->setValue(QStringLiteral("setup.complete"), setupComplete);
    applemusic::AppleMusicTokenStore tokens(QStringLiteral("lirn.test.state"), nullptr);
    // waitFor runs the event loop until the coroutine ends. The load has to fail here, or the
    // expected statuses would mean nothing.
    QVERIFY(!QCoro::waitFor(tokens.load()).ok());
    applemusic::MusicAuthorization authorization(&tokens);
    // The authorization itself reports restricted in every row. A service that shows notDetermined
    // has therefore not taken its status from it.
    QCOMPARE(authorization.currentStatus(), MusicService::AuthorizationStatus::restricted);

    // Asked only when the defaults allow it, at creation and at the window's start.
    MusicService service(nullptr, nullptr, &authorization, m_defaults.get());
    QCOMPARE(service.authorizationStatus(), status);
    QCoro::waitFor(service.refreshAuthorizationStatus());
    QCOMPARE(service.authorizationStatus(), status);
    // A keyring that keeps the sign-in out of reach is shown, never only implied by a status.
    QCOMPARE(service.lastError(), MusicService::keychainProblemText(status));
    // Pins down the comparison above: a restricted status must come with a text, and notDetermined
    // must leave the error empty.
    QCOMPARE(service.lastError().has_value(), status == MusicService::AuthorizationStatus::restricted);
}

void MusicServiceStateTest::favoriteIndex() {
    auto service = makeService();
    QSignalSpy songs(service->favorites(), &MusicFavorites::favoriteSongsChanged);
    QSignalSpy index(service->favorites(), &MusicFavorites::favoriteSubtitlesByTitleChanged);
    // The titles differ only in case and share one index entry, "blue", whose subtitles are folded
    // to "a" and "b".
    const QList<MusicItemSummary> favourites = {
        item(QStringLiteral("1"), QStringLiteral("Blue"), QStringLiteral("A")),
        item(QStringLiteral("2"), QStringLiteral("BLUE"), QStringLiteral("b"))};
    service->favorites()->setFavoriteSongs(favourites);
    QCOMPARE(service->favorites()->favoriteSubtitlesByTitle().value(QStringLiteral("blue")),
             (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // The same list again must be silent for both the songs and the index derived from them.
    service->favorites()->setFavoriteSongs(favourites);
    QCOMPARE(songs.size(), 1);
    QCOMPARE(index.size(), 1);

    // Without an id the title and subtitle decide, ignoring case. An empty subtitle matches on the
    // title alone, a subtitle not in the index refuses the match, and an empty id with an empty
    // title matches nothing. The id set further down is enough by itself.
    QVERIFY(service->favorites()->isFavorite(std::nullopt, QStringLiteral("Blue"), QStringLiteral("B")));
    QVERIFY(service->favorites()->isFavorite(std::nullopt, QStringLiteral("blue"), QString()));
    QVERIFY(!service->favorites()->isFavorite(std::nullopt, QStringLiteral("Blue"), QStringLiteral("C")));
    QVERIFY(!service->favorites()->isFavorite(QString(), QString(), QStringLiteral("A")));
    service->favorites()->setFavoriteIDs({QStringLiteral("9")});
    QVERIFY(service->favorites()->isFavorite(QStringLiteral("9"), std::nullopt, std::nullopt));
}

void MusicServiceStateTest::quickSearchCacheBounds() {
    auto service = makeService();
    // Fills the cache to its bound of 64 entries, q0 to q63, without any being dropped.
    for (int i = 0; i < 64; ++i)
        service->catalog()->storeQuickSearchResults({}, QStringLiteral("All|q%1").arg(i));
    QCOMPARE(service->catalog()->quickSearchCache().size(), 64);
    // Storing into a full cache empties it first and then inserts, hence 1 entry and not 64,
    // although q3 was already among them.
    service->catalog()->storeQuickSearchResults({}, QStringLiteral("All|q3")); // an existing key too
    QCOMPARE(service->catalog()->quickSearchCache().size(), 1);

    // A result list of 501 items is too long to be cached; with one removed, 500 still fits.
    QList<MusicItemSummary> many(501, item(QStringLiteral("x"), QStringLiteral("x")));
    service->catalog()->storeQuickSearchResults(many, QStringLiteral("big"));
    QVERIFY(!service->catalog()->quickSearchCache().contains(QStringLiteral("big")));
    many.removeLast();
    service->catalog()->storeQuickSearchResults(many, QStringLiteral("big"));
    QVERIFY(service->catalog()->quickSearchCache().contains(QStringLiteral("big")));
}

void MusicServiceStateTest::preferredEditions_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // Both editions reduce to the same key. The plain one is preferred and moves to position 0,
    // where the deluxe one stood, so it comes before "Night Drive" despite being listed last.
    QTest::newRow("plain edition takes the deluxe one's place")
        << QStringList{"Blue Road (Deluxe Edition)", "Night Drive", "Blue Road"} << QStringList{} << 10
        << QStringList{"Blue Road", "Night Drive"};
    // 14 characters against 9: the shorter title replaces the earlier one.
    QTest::newRow("equal penalty: shorter title wins")
        << QStringList{"Blue Road - EP", "Blue Road"} << QStringList{} << 10 << QStringList{"Blue Road"};
    // Both titles have 10 characters and their punctuation does not count towards the key, so they
    // are duplicates with nothing to choose between them.
    QTest::newRow("equal length: earlier stays")
        << QStringList{"Blue Road!", "Blue Road?"} << QStringList{} << 10 << QStringList{"Blue Road!"};
    // Excluded entries are given as keys, in lower case, not as titles.
    QTest::newRow("excluded key takes no place")
        << QStringList{"Blue Road", "Night Drive"} << QStringList{"blue road"} << 10
        << QStringList{"Night Drive"};
    // A title that is nothing but a bracketed edition note, and one in Cyrillic letters, both
    // leave an empty key and are dropped rather than treated as duplicates of each other.
    QTest::newRow("empty keys dropped")
        << QStringList{"(Deluxe Edition)", QString::fromUtf8("\u041f\u0435\u0441\u043d\u044f"), "Cafe"}
        << QStringList{} << 10 << QStringList{"Cafe"};
    // Merging the two "A" titles first leaves A, B, C, cut to A, B. Cutting to 2 first would have
    // left only "A".
    QTest::newRow("cut after de-duplication")
        << QStringList{"A (Live)", "A", "B", "C"} << QStringList{} << 2 << QStringList{"A", "B"};
    QTest::newRow("limit zero") << QStringList{"A"} << QStringList{} << 0 << QStringList{};
}

void MusicServiceStateTest::preferredEditions() {
    QFETCH(QStringList, titles);
    QFETCH(QStringList, excluded);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    auto service = makeService();
    QList<MusicCatalog::Candidate> candidates;
    // Each candidate gets its index as id and its own artwork address, so the cache checks below
    // can tell editions apart even when their titles share a key.
    for (int i = 0; i < titles.size(); ++i) {
        const auto artwork = applemusic::Artwork::fromJson(QJsonObject{
            {QStringLiteral("url"), QStringLiteral("https://img.example/%1/{w}x{h}bb.jpg").arg(i)}});
        candidates.append({item(QString::number(i), titles[i]), artwork});
    }
    const QList<MusicItemSummary> result = service->catalog()->preferredEditions(
        candidates, QSet<QString>(excluded.begin(), excluded.end()), limit);
    QStringList got;
    for (const MusicItemSummary &s : result) {
        got.append(s.title);
        QVERIFY(service->catalog()->artworkCache().contains(s.id));
    }
    QCOMPARE(got, expected);
    // Together with the check in the loop this shows that artwork of dropped editions is not kept:
    // the first row has three candidates but must leave two cache entries.
    QCOMPARE(service->catalog()->artworkCache().size(), result.size()); // only returned items
}

void MusicServiceStateTest::albumTracksCache() {
    auto service = makeService();
    // Cached tracks are handed out only while authorized, as the last check of this test shows, so
    // the status comes first.
    service->setAuthorizationStatus(MusicService::AuthorizationStatus::authorized);
    const QList<TrackPreviewItem> tracks = {
        TrackPreviewItem{QStringLiteral("t"), 1, QStringLiteral("T"), QStringLiteral("A"), {}, {}}};
    service->catalog()->cacheTrackPreviews(tracks, QStringLiteral("album"));
    // Entries live for one hour: at 3599.9 s the tracks are still found, at 3600 s they have
    // expired.
    Clock::advance(3599.9);
    QVERIFY(service->catalog()->cachedAlbumTracks(QStringLiteral("album")));
    Clock::advance(0.1);
    QVERIFY(!service->catalog()->cachedAlbumTracks(QStringLiteral("album")));

    // A full cache evicts exactly the oldest entry, also when the key is already present.
    service->catalog()->clearAlbumTracks();
    // One second between entries gives each a distinct age, so "0" is clearly the oldest. The 128
    // s in total stay far below the hour, so nothing expires meanwhile.
    for (int i = 0; i < 128; ++i) {
        service->catalog()->cacheTrackPreviews(tracks, QString::number(i));
        Clock::advance(1);
    }
    // The cache is full, so "0" is evicted before "5" is replaced in place: 128 - 1 = 127.
    service->catalog()->cacheTrackPreviews(tracks, QStringLiteral("5"));
    QCOMPARE(service->catalog()->albumTracks().size(), 127);
    QVERIFY(!service->catalog()->albumTracks().contains(QStringLiteral("0")));
    // One place is free after that, so this insert evicts nothing and "1" stays.
    service->catalog()->cacheTrackPreviews(tracks, QStringLiteral("new"));
    QCOMPARE(service->catalog()->albumTracks().size(), 128);
    QVERIFY(service->catalog()->albumTracks().contains(QStringLiteral("1")));
    // Full again at 128, and with "0" gone the oldest entry is now "1".
    service->catalog()->cacheTrackPreviews(tracks, QStringLiteral("newer"));
    QVERIFY(!service->catalog()->albumTracks().contains(QStringLiteral("1")));

    // "new" was stored moments ago and has not been evicted, so only the changed status can
    // explain the miss.
    service->setAuthorizationStatus(MusicService::AuthorizationStatus::denied);
    QVERIFY(!service->catalog()->cachedAlbumTracks(QStringLiteral("new")));
}

// The guiless main creates a QCoreApplication: no display is needed, yet there is an event loop
// for waitFor. The moc output is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(MusicServiceStateTest)
#include "tst_musicservice_state.moc"
