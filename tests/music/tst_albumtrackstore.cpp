/*
 * Checks the on-disk store of album track lists: file names, time to live, handling of bad files,
 * order of saves, pruning and a folder that cannot be made. The slots share one store and one
 * temporary cache folder, so files and the write count carry over from slot to slot. Saves and
 * loads return futures, and a test waits for them before it looks at the disk. Ages are set
 * through file times and the time passed to load, so no test has to sleep.
 */
#include "core/CacheFileNames.h"
#include "core/Clock.h"
#include "music/AlbumTrackStore.h"
#include "support/TempXdg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace lirn;

namespace {

// JSON text written with single quotes, to keep the literals readable.
QByteArray json(const char *singleQuoted) {
    return QByteArray(singleQuoted).replace('\'', '"');
}

QList<TrackPreviewItem> tracks(const QString &title, int count = 2) {
    QList<TrackPreviewItem> list;
    for (int i = 1; i <= count; ++i)
        list << TrackPreviewItem{QStringLiteral("t%1").arg(i), i,         title,
                                 QStringLiteral("Artist"),     200.0 + i, {}};
    return list;
}

// Opened without truncation, so the content stays and just the time changes. A failed check
// returns from this helper, not from the calling test.
void setModified(const QString &path, const QDateTime &when) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

void writeFile(const QString &path, const QByteArray &content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A whole second, so that the file system keeps the time exactly.
QDateTime wholeSecondNow() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

int g_saveFailures = 0;
QtMessageHandler g_previousHandler = nullptr;

// Counts and swallows the store's save warning and hands other messages on. It matches the opening
// words, so rewording them in the store would leave the count at 0.
void countSaveFailures(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1StringView("Could not save album tracks: "))) {
        ++g_saveFailures;
        return;
    }
    g_previousHandler(type, context, message);
}

} // namespace

class AlbumTrackStoreTest : public QObject {
    Q_OBJECT

    // Set before the shared store is first used, so that it lives in the temporary cache home.
    test::TempXdg m_xdg;

    // Fetched by a call on each use, so that the store is not touched before m_xdg has redirected
    // the cache home.
    AlbumTrackStore &store() { return AlbumTrackStore::shared(); }

private slots:
    // Has to stay the first slot: it expects the folder to be missing, and the saves in later
    // slots make it.
    void folderAndFileNames() {
        QCOMPARE(store().directory(), m_xdg.cacheHome() + QStringLiteral("/Lirn/AlbumTracks-v1"));
        const QString key = QStringLiteral("l.abc");
        // A hash in hex is a valid file name whatever characters the key contains.
        const QString hex =
            QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(store().fileURL(key),
                 store().directory() + QLatin1Char('/') + hex + QStringLiteral(".json"));
        QVERIFY(!QFileInfo::exists(store().directory())); // not made before the first save
        QCOMPARE(&AlbumTrackStore::shared(), &store());
    }

    void saveThenLoad() {
        const QString key = QStringLiteral("1440857781");
        store().save(tracks(QStringLiteral("Angel")), key).waitForFinished();
        QFile file(store().fileURL(key));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), encodeTrackPreviewItems(tracks(QStringLiteral("Angel"))));
        QCOMPARE(store().load(key, QDateTime::currentDateTimeUtc()).result(),
                 std::optional<QList<TrackPreviewItem>>(tracks(QStringLiteral("Angel"))));
        QVERIFY(!store().load(QStringLiteral("never-saved"), QDateTime::currentDateTimeUtc()).result());
    }

    // Keys that begin with l. live for an hour, others for a day, and exactly at the limit a list
    // is stale. The prefix is case-sensitive: L.123 is still fresh after 7200 seconds. A file
    // dated 600 seconds after the load time counts as fresh.
    void timeToLive_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("library just under an hour") << "l.123" << 3599 << true;
        QTest::newRow("library at an hour") << "l.123" << 3600 << false;
        QTest::newRow("catalog at an hour") << "123" << 3600 << true;
        QTest::newRow("catalog just under a day") << "123" << 86399 << true;
        QTest::newRow("catalog at a day") << "123" << 86400 << false;
        QTest::newRow("lookalike key is a catalog key") << "L.123" << 7200 << true;
        QTest::newRow("dated in the future") << "l.9" << -600 << true;
    }

    void timeToLive() {
        QFETCH(QString, key);
        QFETCH(int, ageSeconds);
        QFETCH(bool, fresh);
        store().save(tracks(key), key).waitForFinished();
        // Three days back, so that the time given to load decides and not the system clock, by
        // which even the fresh rows would be too old. The date is set after the save, which stamps
        // the file with the present.
        const QDateTime saved = wholeSecondNow().addDays(-3);
        setModified(store().fileURL(key), saved);
        const std::optional<QList<TrackPreviewItem>> loaded =
            store().load(key, saved.addSecs(ageSeconds)).result();
        QCOMPARE(loaded.has_value(), fresh);
        if (fresh)
            QCOMPARE(*loaded, tracks(key));
        QVERIFY(QFileInfo::exists(store().fileURL(key))); // a stale file stays on disk
    }

    void unreadableFilesAreMisses_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{{{");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("an object") << json("{'id':'1','title':'t','artistName':'a'}");
        QTest::newRow("a track without its title") << json("[{'id':'1','artistName':'a'}]");
    }

    // The file is written just now, so the miss comes from its content and not from its age.
    // Loading leaves the file in place.
    void unreadableFilesAreMisses() {
        QFETCH(QByteArray, content);
        const QString key = QStringLiteral("corrupt");
        writeFile(store().fileURL(key), content);
        QVERIFY(!store().load(key, QDateTime::currentDateTimeUtc()).result());
        QVERIFY(QFileInfo::exists(store().fileURL(key)));
    }

    void emptyListWritesNothing() {
        const int before = store().writes();
        store().save({}, QStringLiteral("empty")).waitForFinished();
        QCOMPARE(store().writes(), before);
        QVERIFY(!QFileInfo::exists(store().fileURL(QStringLiteral("empty"))));
    }

    // Saves take effect in the order of the calls, and the load sees the last one: i = 19 gives
    // the title 19 and 1 + 19 % 3 = 2 tracks.
    void savesOfOneKeyLandInOrder() {
        const QString key = QStringLiteral("l.order");
        for (int i = 0; i < 20; ++i)
            store().save(tracks(QString::number(i), 1 + i % 3), key); // not awaited
        QCOMPARE(store().load(key, QDateTime::currentDateTimeUtc()).result(),
                 std::optional<QList<TrackPreviewItem>>(tracks(QStringLiteral("19"), 2)));
    }

    // The save that finds the count at a multiple of 32 does the pruning. From a count of 32, p0
    // is write 33 and prunes, p1 to p31 bring the count to 64 without pruning, and p32 prunes
    // again.
    void prunesEvery32ndWrite() {
        const QString dir = store().directory();
        // Bring the count to the next prune.
        while (store().writes() % 32 != 0)
            store().save(tracks(QStringLiteral("filler")), QStringLiteral("filler")).waitForFinished();

        // Two minutes on either side of the one-day limit leave room for the time the test itself
        // takes.
        const QDateTime old = wholeSecondNow().addSecs(-86400 - 120);
        const auto plantOld = [&] {
            writeFile(dir + QStringLiteral("/old.json"), "[]");
            setModified(dir + QStringLiteral("/old.json"), old);
            // Qt's directory listings leave out dot files unless asked, so this one shows that
            // pruning covers them too.
            writeFile(dir + QStringLiteral("/.hidden.json"), "[]");
            setModified(dir + QStringLiteral("/.hidden.json"), old);
            writeFile(dir + QStringLiteral("/old.txt"), "x");
            setModified(dir + QStringLiteral("/old.txt"), old);
            writeFile(dir + QStringLiteral("/recent.json"), "[]");
            setModified(dir + QStringLiteral("/recent.json"), wholeSecondNow().addSecs(-86400 + 120));
        };
        plantOld();
        store().save(tracks(QStringLiteral("p")), QStringLiteral("p0")).waitForFinished();
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/old.json")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/.hidden.json")));
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/old.txt")));
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/recent.json")));
        QVERIFY(QFileInfo::exists(store().fileURL(QStringLiteral("p0"))));

        plantOld();
        for (int i = 1; i < 32; ++i)
            store().save(tracks(QStringLiteral("p")), QStringLiteral("p%1").arg(i)).waitForFinished();
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/old.json")));
        store().save(tracks(QStringLiteral("p")), QStringLiteral("p32")).waitForFinished();
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/old.json")));
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/old.txt")));
    }

    void pruningGoesByTheApplicationClock() {
        const QString dir = store().directory();
        while (store().writes() % 32 != 0)
            store().save(tracks(QStringLiteral("filler")), QStringLiteral("filler")).waitForFinished();
        // A file written just now is more than a day old once the clock has moved on two days.
        writeFile(dir + QStringLiteral("/today.json"), "[]");
        setModified(dir + QStringLiteral("/today.json"), wholeSecondNow());
        Clock::setFixed(wholeSecondNow().addDays(2));
        store().save(tracks(QStringLiteral("later")), QStringLiteral("later")).waitForFinished();
        // Reset before the check, because a failed check returns at once and would leave the clock
        // fixed for the next slot.
        Clock::reset();
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/today.json")));
    }

    void failedFolderCreationIsLoggedOnce() {
        const QString dir = store().directory();
        QVERIFY(QDir(dir).removeRecursively());
        // With a plain file in its place the folder cannot be made, so the save has nowhere to
        // write.
        writeFile(dir, "a file where the folder should be");
        const int before = store().writes();
        g_saveFailures = 0;
        g_previousHandler = qInstallMessageHandler(countSaveFailures);
        store().save(tracks(QStringLiteral("x")), QStringLiteral("x")).waitForFinished();
        qInstallMessageHandler(g_previousHandler);
        QCOMPARE(g_saveFailures, 1);
        // A failed save does not count as a write, so it does not bring the next prune closer.
        QCOMPARE(store().writes(), before);
        QVERIFY(!store().load(QStringLiteral("x"), QDateTime::currentDateTimeUtc()).result());
        QVERIFY(QFile::remove(dir));

        // The next save makes the folder again.
        store().save(tracks(QStringLiteral("x")), QStringLiteral("x")).waitForFinished();
        QCOMPARE(store().writes(), before + 1);
        QVERIFY(store().load(QStringLiteral("x"), QDateTime::currentDateTimeUtc()).result());
    }
};

QTEST_GUILESS_MAIN(AlbumTrackStoreTest)
#include "tst_albumtrackstore.moc"
