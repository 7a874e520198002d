/*
 * Runs BrowseAlbumCache on real temporary folders: what is stored must come back equal, from the
 * same object and from a second one opened on the same folder. The tests wait on the returned
 * futures, so a step sees the finished effect of the one before it. A store carries a generation
 * read from the cache earlier, which is how a store begun before a clear is told from one begun
 * after it.
 */
#include "BrowseFixtures.h"
#include "browse/BrowseAlbumCache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

BrowseAlbums sampleAlbums() {
    MusicItemSummary saved = album(u"1"_s, u"Saved"_s, u"Mara"_s, 2001);
    saved.isLibraryItem = true;
    return BrowseAlbums{
        {saved}, {album(u"2"_s, u"Cat"_s, u"Mara"_s)}, QDateTime(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC)};
}

// Blocks until the future is done. The overload below is needed because a QFuture<void> has no
// result to return.
template <typename T> T await(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

void await(QFuture<void> future) {
    future.waitForFinished();
}

// A file that cannot be opened reads as empty, so the content checks on it fail.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBrowseAlbumCache : public QObject {
    Q_OBJECT

private slots:
    void storedValuesSurviveARestart();
    void missingOrBrokenLibraryFileGivesNoSavedAlbums();
    void legacyFileIsUpgraded();
    void missesReadTheDiskAgain();
    void unwritableFolderKeepsTheValueInMemory();
    void clearForgetsAndRefusesLateStores();
};

void TestBrowseAlbumCache::storedValuesSurviveARestart() {
    QTemporaryDir folder;
    // Neither folder level exists yet, so the store has to create the path.
    const QString directory = folder.filePath(u"Lirn/ArtistAlbums-v1"_s);
    {
        BrowseAlbumCache cache(directory);
        await(cache.store(sampleAlbums(), u"mara"_s, cache.generation()));
        QCOMPARE(await(cache.load(u"mara"_s)), sampleAlbums());
        QVERIFY(cache.fileURL(u"Mara"_s) != cache.fileURL(u"mara"_s));
        // The sample has one saved album, yet the catalog file holds an empty saved list: saved
        // albums go to the separate library file.
        const QByteArray catalog = readAll(cache.fileURL(u"catalog:mara"_s));
        QVERIFY(catalog.startsWith(R"({"saved":[],"catalog":[)"));
        QVERIFY(catalog.contains(R"("refreshed":)"));
    }
    BrowseAlbumCache restarted(directory);
    QCOMPARE(await(restarted.load(u"mara"_s)), sampleAlbums());
    const QRegularExpression name(u"^[0-9a-f]{64}\\.json$"_s);
    const QStringList files = QDir(directory).entryList(QDir::Files);
    // One stored key makes two files, one for the catalog and one for the library.
    QCOMPARE(files.size(), 2);
    for (const QString &file : files)
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
}

void TestBrowseAlbumCache::missingOrBrokenLibraryFileGivesNoSavedAlbums() {
    QTemporaryDir folder;
    {
        BrowseAlbumCache cache(folder.path());
        await(cache.store(sampleAlbums(), u"a"_s, cache.generation()));
        await(cache.store(sampleAlbums(), u"b"_s, cache.generation()));
        QFile::remove(cache.fileURL(u"library:a"_s));
        // Closed and flushed at the end of this scope, before the second cache reads it.
        QFile broken(cache.fileURL(u"library:b"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("{not json");
    }
    // A new object is needed: the one that stored the values could answer from memory and hide the
    // damage.
    BrowseAlbumCache cache(folder.path());
    for (const QString &key : {u"a"_s, u"b"_s}) {
        const std::optional<BrowseAlbums> value = await(cache.load(key));
        QVERIFY(value.has_value());
        QVERIFY(value->saved.isEmpty());
        QCOMPARE(value->catalog, sampleAlbums().catalog);
        QCOMPARE(value->refreshed, sampleAlbums().refreshed);
    }
}

void TestBrowseAlbumCache::legacyFileIsUpgraded() {
    QTemporaryDir folder;
    BrowseAlbumCache cache(folder.path());
    // The legacy form is one file under the bare key that holds both lists. Loading it adds the
    // two split files and leaves it in place.
    QFile legacy(cache.fileURL(u"old"_s));
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    legacy.write(sampleAlbums().toJson());
    legacy.close();
    QCOMPARE(await(cache.load(u"old"_s)), sampleAlbums());
    QVERIFY(QFile::exists(cache.fileURL(u"old"_s)));
    QVERIFY(QFile::exists(cache.fileURL(u"catalog:old"_s)));
    QVERIFY(QFile::exists(cache.fileURL(u"library:old"_s)));
}

void TestBrowseAlbumCache::missesReadTheDiskAgain() {
    QTemporaryDir folder;
    BrowseAlbumCache cache(folder.path());
    QCOMPARE(await(cache.load(u"later"_s)), std::nullopt);
    {
        // A separate object writes the file, so the first cache can find it only by looking at the
        // disk again after its miss.
        BrowseAlbumCache writer(folder.path());
        await(writer.store(sampleAlbums(), u"later"_s, writer.generation()));
    }
    QCOMPARE(await(cache.load(u"later"_s)), sampleAlbums());
}

void TestBrowseAlbumCache::unwritableFolderKeepsTheValueInMemory() {
    QTemporaryDir folder;
    // A plain file where a folder is needed makes creating the path fail, whatever the user's
    // permissions.
    QFile blocker(folder.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BrowseAlbumCache cache(folder.filePath(u"file/ArtistAlbums-v1"_s));
    // Must come before the store. The test also fails if the warning does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Could not cache artist albums: "_s));
    await(cache.store(sampleAlbums(), u"k"_s, cache.generation()));
    QCOMPARE(await(cache.load(u"k"_s)), sampleAlbums());
}

void TestBrowseAlbumCache::clearForgetsAndRefusesLateStores() {
    QTemporaryDir folder;
    BrowseAlbumCache cache(folder.path());
    await(cache.store(sampleAlbums(), u"mara"_s, cache.generation()));

    // A refresh under way: it read the generation and its load, then the account logs out.
    const quint64 started = cache.generation();
    const std::optional<BrowseAlbums> loaded = await(cache.load(u"mara"_s));
    QVERIFY(loaded.has_value());
    // Not awaited yet, so the late store runs against a clear that may still be at work.
    QFuture<void> cleared = cache.clear();
    await(cache.store(*loaded, u"mara"_s, started));
    await(cleared);

    QCOMPARE(await(cache.load(u"mara"_s)), std::nullopt);
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // With a generation read after the clear, the same key can be stored again.
    await(cache.store(sampleAlbums(), u"mara"_s, cache.generation()));
    QCOMPARE(await(cache.load(u"mara"_s)), sampleAlbums());
}

QTEST_GUILESS_MAIN(TestBrowseAlbumCache)
#include "tst_browsealbumcache.moc"
