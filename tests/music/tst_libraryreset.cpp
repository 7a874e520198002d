// The log-out reset while a library import still waits on the service, over real HTTP against
// the loopback Apple Music fake: the answers that come after the reset keep nothing, write
// nothing and leave an import started afterwards alone.
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/PersistedLibraryCache.h"
#include "support/SignedInMusicService.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>

#include <chrono>

using namespace lirn;
using lirn::test::itemIDs;

namespace {

/// Everything the library and the favourites hold of an account, one list per line.
QStringList accountState(MusicService &music) {
    const MusicLibrary &library = *music.library();
    QStringList lines;
    const std::pair<const char *, const QList<MusicItemSummary> *> lists[] = {
        {"artists", &library.libraryArtists()},
        {"albums", &library.libraryAlbums()},
        {"songs", &library.librarySongs()},
        {"playlists", &library.libraryPlaylists()},
        {"played", &library.recentlyPlayed()},
        {"added", &library.recentlyAdded()},
        {"recent artists", &library.recentArtists()},
        {"previews", &library.previewAlbums()},
        {"favourites", &music.favorites()->favoriteSongs()}};
    for (const auto &[name, list] : lists) {
        if (!list->isEmpty())
            lines.append(QLatin1String(name) + QStringLiteral(": ") + itemIDs(*list).join(u','));
    }
    if (!music.favorites()->favoriteIDs().isEmpty())
        lines.append(QStringLiteral("favourite ids"));
    if (!library.localLibraryIndex().isEmpty())
        lines.append(QStringLiteral("index"));
    if (!library.failedLibraryRequests().isEmpty())
        lines.append(QStringLiteral("failed: ") + library.failedLibraryRequests().join(u','));
    if (library.hasImportedAlbums() || library.hasLoadedRecentActivity() || library.lastCompleteImport())
        lines.append(QStringLiteral("marks of an import"));
    return lines;
}

QString cachesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lirn");
}

/// What the import has brought in by the time its held answer keeps it waiting.
bool reached(const MusicService &music, const QString &stage) {
    const MusicLibrary &library = *music.library();
    if (stage == QLatin1String("playlists"))
        return !library.libraryPlaylists().isEmpty();
    if (stage == QLatin1String("every kind counted"))
        return library.importCounts().size() == 4;
    if (stage == QLatin1String("favourites"))
        return library.importStage().startsWith(QLatin1String("Loading favorites"));
    return !library.recentlyPlayed().isEmpty();
}

} // namespace

class LibraryResetTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_library = std::make_unique<test::SignedInLibrary>();
        m_library->start(QStringLiteral("lirn.test.libraryreset"));
    }
    void cleanup() { m_library.reset(); }

    void answersAfterTheResetKeepNothing_data();
    void answersAfterTheResetKeepNothing();
    void workBegunBeforeTheResetKeepsNothing_data();
    void workBegunBeforeTheResetKeepsNothing();

private:
    MusicService &service() { return *m_library->music.service; }
    test::AppleMusicFake &fake() { return *m_library->music.fake; }
    std::unique_ptr<test::SignedInLibrary> m_library;
};

void LibraryResetTest::answersAfterTheResetKeepNothing_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("importAgain");
    QTest::addColumn<bool>("oldTimesOut");
    const std::tuple<const char *, const char *, const char *> waits[] = {
        {"songs still on their way, the other kinds in", "/v1/me/library/songs", "playlists"},
        {"recently added still on its way, every kind read", "/v1/me/library/recently-added",
         "every kind counted"},
        {"the favourites' songs still on their way", "/v1/me/library/playlists/", "favourites"},
        {"the recent artists still looked up", "/v1/catalog/", "recent activity"}};
    for (const auto &[name, held, stage] : waits) {
        QTest::newRow(name) << QString::fromLatin1(held) << QString::fromLatin1(stage) << false << false;
        QTest::newRow(qPrintable(QLatin1String(name) + QStringLiteral(", then a new import")))
            << QString::fromLatin1(held) << QString::fromLatin1(stage) << true << false;
        QTest::newRow(qPrintable(QLatin1String(name) + QStringLiteral(", timing out in a new import")))
            << QString::fromLatin1(held) << QString::fromLatin1(stage) << true << true;
    }
}

void LibraryResetTest::answersAfterTheResetKeepNothing() {
    QFETCH(QString, held);
    QFETCH(QString, stage);
    QFETCH(bool, importAgain);
    QFETCH(bool, oldTimesOut);
    MusicLibrary *library = service().library();
    // Long enough for the old run to be cancelled and the new one begun before it runs out.
    if (oldTimesOut)
        m_library->music.client->setTimeout(std::chrono::seconds(3));
    fake().holdAnswers(held);
    QCoro::Task<void> oldRun = library->importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return fake().keptAnswerCount() > 0 && reached(service(), stage); }));
    QVERIFY(library->isLoadingLibrary());

    service().resetLocalData();
    // The first-start screen offers its button at once: nothing is loading any more.
    QVERIFY(!library->isLoadingLibrary());
    QVERIFY(!service().favorites()->isLoadingFavorites());
    QCOMPARE(accountState(service()), QStringList());
    const int revision = library->libraryRevision();
    int oldAnswers = fake().keptAnswerCount();

    if (!importAgain) {
        fake().clearRequests();
        fake().stopHoldingAnswers();
        QCoro::waitFor(std::move(oldRun));
        // The late answers changed nothing, asked for nothing more and wrote nothing.
        QCOMPARE(accountState(service()), QStringList());
        QCOMPARE(library->libraryRevision(), revision);
        QVERIFY(!library->isLoadingLibrary());
        QVERIFY(!service().lastError());
        library->cacheWrite().waitForFinished();
        QVERIFY(!QFile::exists(*MusicLibrary::libraryCacheURL()));
        QVERIFY(QDir(cachesFolder()).isEmpty());
        QCOMPARE(fake().requests().size(), 0);
        return;
    }

    // Someone signs in again at once, to an account with two more songs.
    QList<QJsonObject> songs = fake().libraryFixtures(QStringLiteral("songs"));
    QStringList newSongs;
    for (const QJsonObject &song : songs) {
        const QString catalogID = song.value(u"attributes")
                                      .toObject()
                                      .value(u"playParams")
                                      .toObject()
                                      .value(u"catalogId")
                                      .toString();
        if (!catalogID.isEmpty())
            newSongs.append(catalogID);
    }
    for (int number : {1, 2}) {
        newSongs.append(QString::number(7000 + number));
        songs.append(fake().generatedLibrarySong(number, newSongs.last()));
    }
    fake().setLibraryResources(QStringLiteral("songs"), songs);
    m_library->music.client->setTimeout(std::chrono::minutes(1));
    QCoro::Task<void> newRun = library->importLibrary();
    QVERIFY(library->isLoadingLibrary());
    if (oldTimesOut) {
        // The old run's requests give up on the service while the new run is under way.
        QCoro::waitFor(std::move(oldRun));
        oldAnswers = 0;
    }
    QVERIFY(
        QTest::qWaitFor([&] { return fake().keptAnswerCount() > oldAnswers && reached(service(), stage); }));
    const QString newStage = library->importStage();
    const QStringList before = accountState(service());

    // The old run's answers come in while the new one waits on its own: it stays as it was.
    if (!oldTimesOut) {
        fake().releaseKeptAnswers(oldAnswers);
        QCoro::waitFor(std::move(oldRun));
    }
    QVERIFY(library->isLoadingLibrary());
    QCOMPARE(library->importStage(), newStage);
    QCOMPARE(accountState(service()), before);

    fake().stopHoldingAnswers();
    QCoro::waitFor(std::move(newRun));
    QVERIFY(!library->isLoadingLibrary());
    QVERIFY(!service().lastError());
    QVERIFY(library->failedLibraryRequests().isEmpty());
    QVERIFY(library->lastCompleteImport());
    QCOMPARE(itemIDs(library->librarySongs()), newSongs);
    QCOMPARE(itemIDs(service().favorites()->favoriteSongs()), QStringList{QStringLiteral("1001")});
    QVERIFY(!library->recentlyPlayed().isEmpty());
    QVERIFY(!library->localLibraryIndex().isEmpty());
    library->cacheWrite().waitForFinished();
    const std::optional<PersistedLibraryCache> cache =
        PersistedLibraryCache::read(*MusicLibrary::libraryCacheURL());
    QVERIFY(cache);
    QCOMPARE(itemIDs(cache->librarySongs), newSongs);
}

void LibraryResetTest::workBegunBeforeTheResetKeepsNothing_data() {
    QTest::addColumn<QString>("work");
    QTest::newRow("the cache file being read") << "cache";
    QTest::newRow("the search index being built") << "index";
    QTest::newRow("the launch refresh reading the cache") << "launch";
    QTest::newRow("the launch refresh asking for the recently added") << "launch, recently added";
}

void LibraryResetTest::workBegunBeforeTheResetKeepsNothing() {
    QFETCH(QString, work);
    MusicLibrary *library = service().library();
    MusicItemSummary song;
    song.id = QStringLiteral("1001");
    song.kind = CanvasNodeKind::song;
    song.title = QStringLiteral("Harbour Lights");
    song.subtitle = QStringLiteral("Nova Quartet");
    PersistedLibraryCache cache;
    cache.updatedAt = QDateTime::currentDateTimeUtc();
    // Fresh: the launch refresh only asks whether anything was added since.
    cache.lastCompleteImport = cache.updatedAt;
    cache.librarySongs = {song};
    cache.favoriteIDs = {song.id};
    QVERIFY(PersistedLibraryCache::write(cache, *MusicLibrary::libraryCacheURL(), CancelToken(),
                                         PersistedLibraryCache::epoch()));
    // The worker threads are kept busy until the user has logged out, so that the file read or
    // the index build is surely still waiting for one then; on a fast machine it could otherwise
    // finish before the reset and the launch go on to ask the service before it.
    const bool onWorker = work != u"launch, recently added";
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore busy;
    if (onWorker) {
        pool->setMaxThreadCount(1);
        pool->start([&busy] { busy.acquire(); });
    }
    QCoro::Task<void> running;
    if (work == u"index") {
        library->setLibrarySongs({song});
        running = library->rebuildLocalIndex();
    } else if (work == u"cache") {
        running = library->loadLibraryCache();
    } else {
        fake().holdAnswers(QStringLiteral("/v1/me/library/recently-added"));
        running = service().refreshAuthorizationStatus();
    }
    // Waiting on the service, or the worker's result not yet back on the main thread.
    if (work == u"launch, recently added") {
        QVERIFY(QTest::qWaitFor([&] { return fake().keptAnswerCount() > 0; }));
        QCOMPARE(itemIDs(library->librarySongs()), QStringList{song.id});
    }
    service().resetLocalData();
    fake().clearRequests();
    fake().stopHoldingAnswers();
    if (onWorker) {
        busy.release();
        pool->setMaxThreadCount(threads);
    }
    QCoro::waitFor(std::move(running));
    QCOMPARE(accountState(service()), QStringList());
    QVERIFY(!library->isLoadingLibrary());
    QCOMPARE(fake().requests().size(), 0);
    library->cacheWrite().waitForFinished();
    QVERIFY(!QFile::exists(*MusicLibrary::libraryCacheURL()));
}

QTEST_GUILESS_MAIN(LibraryResetTest)
#include "tst_libraryreset.moc"
