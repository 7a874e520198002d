/*
 * Exercises the opening, migrating, importing and resetting of the two store files below a data
 * home: Lirn/default.store for the workspace and Lirn/Knowledge/Knowledge.store for the knowledge.
 * Most tests first prepare files or rows, close them, and then call LirnStorage::open(), which
 * moves a legacy folder and runs the import. A KnowledgeImport row in the knowledge store marks
 * the import as done, and many checks turn on whether it is present. Stores are closed by leaving
 * a scope or by reset() before the next start is played through. The last test covers a separate
 * decision made from saved settings.
 */
#include "store/ImportKnowledgeOnce.h"
#include "store/LirnStorage.h"
#include "store/StartupFlags.h"
#include "store/StoreContext.h"

#include "core/Defaults.h"
#include "support/EnforcedPermissions.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace lirn;

// Holds one temporary data home, replaced around each test, so that no store file or import marker
// is left over from an earlier one.
class LirnStorageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after every test function, and for a test with a
    // data table around each row.
    void init();
    void cleanup();
    void firstStartCreatesBothStores();
    void legacyFolderIsMovedOnce();
    void legacyFolderLeftAloneWhenKnowledgeExists();
    void importCopiesEvidenceAndEmbeddingsOnce();
    void importAfterPartialResetDoesNotDuplicate();
    void resetEmptiesBothStoresAndImportRunsAgain();
    void resetLeavesNothingReadableInTheFiles();
    void failedImportLeavesNothingAndRunsAgain();
    void unusableStoresAreErrors_data();
    void unusableStoresAreErrors();
    void readOnlyStoreFilesAreRefused_data();
    void readOnlyStoreFilesAreRefused();
    void musicAuthorizationQuery_data();
    void musicAuthorizationQuery();

private:
    QString home() const { return m_xdg->dataHome(); }
    // Opens both stores as a program start would, and returns null on failure after logging the
    // error.
    std::unique_ptr<LirnStorage> openStorage();
    std::unique_ptr<test::TempXdg> m_xdg;
};

void LirnStorageTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
}
void LirnStorageTest::cleanup() {
    // The storage objects are locals of the tests, so they have closed their files by the time the
    // folder goes.
    m_xdg.reset();
}

std::unique_ptr<LirnStorage> LirnStorageTest::openStorage() {
    auto opened = LirnStorage::open(home());
    // The error would be lost once null is returned, so it is logged here. Tests that examine an
    // error call LirnStorage::open() themselves.
    if (!opened)
        qWarning() << opened.error().message();
    return opened ? std::move(*opened) : nullptr;
}

static InfluenceEvidence evidence(const QString &influence) {
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral("Subject");
    init.influencedArtist = influence;
    init.sourceURL = QStringLiteral("https://example.com/") + influence;
    // A fixed time with 250 milliseconds: comparing a copied row with it shows whether a store or
    // the import drops the fraction of a second.
    init.discoveredAt = QDateTime::fromMSecsSinceEpoch(1'500'000'000'250, Qt::UTC);
    return InfluenceEvidence(init);
}

static MusicEmbedding embedding(const QString &key) {
    return MusicEmbedding(key, QString(), QStringLiteral("song"), QStringLiteral("t"), QStringLiteral("s"),
                          QStringLiteral("model"), {1, 2, 3}, false, true);
}

// Runs one statement on a store file through a connection of its own.
static bool execOn(const QString &path, const QString &sql) {
    bool ok = false;
    {
        // A connection name of its own keeps this apart from the connections of open stores. It
        // can be used again on the next call because it is removed below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec(sql);
    }
    // Must come after the inner scope. Qt warns that a connection is still in use if a
    // QSqlDatabase or QSqlQuery built on it is alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

void LirnStorageTest::firstStartCreatesBothStores() {
    auto storage = openStorage();
    QVERIFY(storage);
    QVERIFY(QFileInfo(home() + QStringLiteral("/Lirn/Knowledge")).isDir());
    QVERIFY(QFileInfo::exists(home() + QStringLiteral("/Lirn/Knowledge/Knowledge.store")));
    QVERIFY(QFileInfo::exists(home() + QStringLiteral("/Lirn/default.store")));
    // The marker is written even though a fresh workspace had nothing to import.
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
    QCOMPARE(storage->workspace().count<CanvasBoard>().value(), 0);
    storage.reset();
    // A second start finds the marker and adds no other. The reset above closes the files first,
    // so this is a true reopening.
    QCOMPARE(openStorage()->knowledge().count<KnowledgeImport>().value(), 1);
}

void LirnStorageTest::legacyFolderIsMovedOnce() {
    // A legacy knowledge store that was filled and marked long ago.
    const QString legacy = LirnStorage::legacyKnowledgeFolder(home());
    QVERIFY(QDir().mkpath(legacy));
    const InfluenceEvidence old = evidence(QStringLiteral("Old"));
    {
        // The store is opened directly, without LirnStorage, so that it can be filled in the old
        // place. The scope closes it before the folder has to move.
        auto store =
            StoreContext::open(legacy + QStringLiteral("/Knowledge.store"), StoreSchema::knowledge());
        QVERIFY(store);
        (*store)->insert(old);
        (*store)->insert(KnowledgeImport{QUuid::createUuid(), QDateTime::currentDateTimeUtc()});
        QVERIFY((*store)->save());
    }
    // The workspace has evidence that must not be imported: the moved store is marked.
    {
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/Lirn")));
        auto workspace =
            StoreContext::open(LirnStorage::workspaceStorePath(home()), StoreSchema::workspace());
        QVERIFY(workspace);
        (*workspace)->insert(evidence(QStringLiteral("Workspace only")));
        QVERIFY((*workspace)->save());
    }
    auto storage = openStorage();
    QVERIFY(storage);
    // The old folder must be gone, which tells a move from a copy.
    QVERIFY(!QFileInfo::exists(legacy));
    auto rows = storage->knowledge().fetch<InfluenceEvidence>();
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    // The same row identifier shows that the old store itself is in use, and the count of one
    // shows that "Workspace only" was not imported. The marker travelled with the moved file.
    QCOMPARE(rows->first().id, old.id);
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
}

// An existing knowledge folder blocks the move even when it is empty. The legacy folder must then
// stay as it is, and nothing from it may be merged into the new one.
void LirnStorageTest::legacyFolderLeftAloneWhenKnowledgeExists() {
    const QString legacy = LirnStorage::legacyKnowledgeFolder(home());
    QVERIFY(QDir().mkpath(legacy));
    QFile marker(legacy + QStringLiteral("/keep.txt"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(QDir().mkpath(LirnStorage::knowledgeFolder(home())));
    QVERIFY(openStorage());
    QVERIFY(QFileInfo::exists(legacy + QStringLiteral("/keep.txt")));
    QVERIFY(!QFileInfo::exists(LirnStorage::knowledgeFolder(home()) + QStringLiteral("/keep.txt")));
}

void LirnStorageTest::importCopiesEvidenceAndEmbeddingsOnce() {
    InfluenceEvidence spaced = evidence(QStringLiteral("Spaced"));
    // Setting the fields after construction gets round the trimming in the constructor, so the
    // store receives untidy text for the import to deal with.
    spaced.artistWork = QStringLiteral("   ");
    spaced.quote = QStringLiteral("  said it  ");
    spaced.relationTypeRaw = QStringLiteral("not_a_relation");
    spaced.researchID = QStringLiteral("research-7");
    spaced.authors = QStringList{QStringLiteral("Writer")};
    spaced.subjectKind = QStringLiteral("artist");
    const InfluenceEvidence plain = evidence(QStringLiteral("Plain"));
    const MusicEmbedding vector = embedding(QStringLiteral("song|1"));
    {
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/Lirn")));
        auto workspace =
            StoreContext::open(LirnStorage::workspaceStorePath(home()), StoreSchema::workspace());
        QVERIFY(workspace);
        (*workspace)->insert(spaced);
        (*workspace)->insert(plain);
        (*workspace)->insert(vector);
        (*workspace)->insert(AxisPoleEmbedding(QStringLiteral("warm"), QStringLiteral("model"), {1}));
        QVERIFY((*workspace)->save());
    }

    auto storage = openStorage();
    QVERIFY(storage);
    StoreContext &knowledge = storage->knowledge();
    QCOMPARE(knowledge.count<KnowledgeImport>().value(), 1);
    QCOMPARE(knowledge.count<InfluenceEvidence>().value(), 2);
    // The copy is found by the identifier of the original row, so the import must keep it. The
    // first value() unwraps the query result, the second the optional row.
    const InfluenceEvidence copy = knowledge.fetchOne<InfluenceEvidence>(spaced.id).value().value();
    // The import tidies text: the blank work becomes absent and the quote loses its outer spaces.
    // The unknown relation text below is kept as it stands, not replaced by a known one.
    QVERIFY(!copy.artistWork);
    QCOMPARE(copy.quote, QStringLiteral("said it"));
    QCOMPARE(copy.relationTypeRaw, QStringLiteral("not_a_relation"));
    QCOMPARE(copy.researchID, spaced.researchID);
    QCOMPARE(copy.authors, spaced.authors);
    QCOMPARE(copy.subjectKind, spaced.subjectKind);
    QCOMPARE(copy.discoveredAt, spaced.discoveredAt);
    QCOMPARE(copy.canonicalSourceURL, spaced.canonicalSourceURL);
    // value(0) gives a default row when the list is empty, so a missing copy fails at the
    // comparison of identifiers instead of reading out of range.
    const MusicEmbedding copiedVector = knowledge.fetch<MusicEmbedding>().value().value(0);
    QCOMPARE(copiedVector.id, vector.id);
    QCOMPARE(copiedVector.cacheKey, vector.cacheKey);
    QCOMPARE(copiedVector.vectorData, vector.vectorData);
    QCOMPARE(copiedVector.dimensions, vector.dimensions);
    QCOMPARE(copiedVector.includedAudio, vector.includedAudio);
    QCOMPARE(copiedVector.updatedAt, vector.updatedAt);
    // The source keeps its rows.
    QCOMPARE(storage->workspace().count<InfluenceEvidence>().value(), 2);

    // Second start: the marker stops the import even though the workspace gained a row.
    storage->workspace().insert(evidence(QStringLiteral("Later")));
    QVERIFY(storage->workspace().save());
    // Closes the stores before the next start. Assigning the new storage directly would open the
    // second one while the first was still open.
    storage.reset();
    storage = openStorage();
    QVERIFY(storage);
    // The workspace now holds three rows, so a count of two shows that the import did not run
    // again.
    QCOMPARE(storage->knowledge().count<InfluenceEvidence>().value(), 2);
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
}

// Covers a knowledge store that has its rows but not its marker. The import has to run again, and
// must recognise the rows already there.
void LirnStorageTest::importAfterPartialResetDoesNotDuplicate() {
    const InfluenceEvidence shared = evidence(QStringLiteral("Shared"));
    const MusicEmbedding vector = embedding(QStringLiteral("song|2"));
    {
        auto storage = openStorage();
        QVERIFY(storage);
        storage->workspace().insert(shared);
        storage->workspace().insert(vector);
        QVERIFY(storage->workspace().save());
        // The knowledge store already holds the same rows but lost its marker.
        storage->knowledge().insert(copyEvidenceForImport(shared));
        storage->knowledge().insert(vector);
        // The first start wrote a marker, which is removed here in the same save that adds the
        // rows.
        storage->knowledge().removeAll<KnowledgeImport>();
        QVERIFY(storage->knowledge().save());
    }
    auto storage = openStorage();
    QVERIFY(storage);
    // One of each means that the import skipped the rows it found and still wrote a fresh marker.
    QCOMPARE(storage->knowledge().count<InfluenceEvidence>().value(), 1);
    QCOMPARE(storage->knowledge().count<MusicEmbedding>().value(), 1);
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
}

void LirnStorageTest::resetEmptiesBothStoresAndImportRunsAgain() {
    {
        auto storage = openStorage();
        QVERIFY(storage);
        const CanvasBoard board(QStringLiteral("b"), QString(), QString());
        CanvasNode card{CanvasNodeInit{}};
        // Ties the card to the board, so the reset meets rows that refer to each other. The
        // FindingOrigin below refers to its evidence in the same way.
        card.boardID = board.id;
        storage->workspace().insert(board);
        storage->workspace().insert(card);
        storage->workspace().insert(evidence(QStringLiteral("W")));
        QVERIFY(storage->workspace().save());
        const InfluenceEvidence found = evidence(QStringLiteral("K"));
        storage->knowledge().insert(found);
        storage->knowledge().insert(FindingOrigin(found.id, QStringLiteral("p"), QStringLiteral("m"),
                                                  QStringLiteral("influences-v1"), false));
        QVERIFY(storage->knowledge().save());

        // An empty list is the result for a reset without problems. The counts below are read
        // through the same open stores, which must show the change without a restart.
        QVERIFY(storage->resetLocalData().isEmpty());
        QCOMPARE(storage->workspace().count<CanvasBoard>().value(), 0);
        QCOMPARE(storage->workspace().count<CanvasNode>().value(), 0);
        QCOMPARE(storage->workspace().count<InfluenceEvidence>().value(), 0);
        QCOMPARE(storage->knowledge().count<InfluenceEvidence>().value(), 0);
        QCOMPARE(storage->knowledge().count<FindingOrigin>().value(), 0);
        // The marker goes as well, so the next start counts as a first one and imports again.
        QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 0);
    }
    // The next start imports again, over an emptied workspace, and marks the store once.
    auto storage = openStorage();
    QVERIFY(storage);
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
    // Were the workspace evidence "W" still stored, the new import would have brought it back
    // here.
    QCOMPARE(storage->knowledge().count<InfluenceEvidence>().value(), 0);
}

// The store files below the data home (with their write-ahead logs and shared-memory files)
// that hold these bytes.
static QStringList filesHolding(const QString &dataHome, const QByteArray &needle) {
    QStringList holding;
    // Going through subdirectories reaches the knowledge store as well. The files are not filtered
    // by name, so logs beside a store are searched too.
    QDirIterator files(dataHome + QStringLiteral("/Lirn"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Searches the raw bytes instead of asking the database, because deleted rows can remain
        // in free pages that no query returns.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            holding.append(file.fileName());
    }
    return holding;
}

// Checks a reset at the level of bytes: text that was stored must be gone from the files, not
// merely from query results.
void LirnStorageTest::resetLeavesNothingReadableInTheFiles() {
    const QString boardName = QStringLiteral("Quiet Harbour Sessions");
    const QString quote = QStringLiteral("She learned the open tunings from her uncle's tapes");
    const QString workspacePath = LirnStorage::workspaceStorePath(home());
    const QString knowledgePath = LirnStorage::knowledgeStorePath(home());
    auto storage = openStorage();
    QVERIFY(storage);
    CanvasBoard board(boardName, QStringLiteral("Subtitle"), QString());
    // The name is stored a second time inside the snapshot, so clearing just the name column would
    // not be enough.
    board.tldrawSnapshotJSON =
        QStringLiteral("{\"version\":\"reactflow-1\",\"title\":\"%1\"}").arg(boardName);
    storage->workspace().insert(board);
    QVERIFY(storage->workspace().save());
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral("Subject");
    init.influencedArtist = QStringLiteral("Influence");
    init.quote = quote;
    init.sourceURL = QStringLiteral("https://example.com/interview");
    const InfluenceEvidence found{init};
    storage->knowledge().insert(found);
    QVERIFY(storage->knowledge().save());
    // Puts the same quote into the workspace too, so the search for it covers both stores.
    storage->workspace().insert(InfluenceEvidence(init));
    QVERIFY(storage->workspace().save());
    // Some versions of the pages reach the main files, later ones stay in the logs.
    QVERIFY(execOn(workspacePath, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    QVERIFY(execOn(knowledgePath, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    for (int edit = 0; edit < 5; ++edit) {
        board.subtitle = QStringLiteral("Edit %1").arg(edit);
        storage->workspace().update(board);
        QVERIFY(storage->workspace().save());
    }
    // Shows that the search can find both texts before the reset. Without this, the empty results
    // below could just mean that the search never matches.
    QVERIFY(!filesHolding(home(), boardName.toUtf8()).isEmpty());
    QVERIFY(!filesHolding(home(), quote.toUtf8()).isEmpty());

    QCOMPARE(storage->resetLocalData(), QStringList());
    // Nothing of either is left in any file, while the stores stay open and after they close.
    QCOMPARE(filesHolding(home(), boardName.toUtf8()), QStringList());
    QCOMPARE(filesHolding(home(), quote.toUtf8()), QStringList());
    // The stores go on working after the rebuild.
    storage->workspace().insert(CanvasBoard(QStringLiteral("After"), QString(), QString()));
    QVERIFY(storage->workspace().save());
    QCOMPARE(storage->workspace().count<CanvasBoard>().value(), 1);
    // Closing can move pages from the log into the main file, so the files are searched again
    // afterwards.
    storage.reset();
    QCOMPARE(filesHolding(home(), boardName.toUtf8()), QStringList());
    QCOMPARE(filesHolding(home(), quote.toUtf8()), QStringList());
}

// Makes the import fail at its last step and checks that nothing of it stays. After the cause is
// removed, the next start must import everything once.
void LirnStorageTest::failedImportLeavesNothingAndRunsAgain() {
    const InfluenceEvidence row = evidence(QStringLiteral("Row"));
    const QString knowledgePath = LirnStorage::knowledgeStorePath(home());
    {
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/Lirn/Knowledge")));
        auto workspace =
            StoreContext::open(LirnStorage::workspaceStorePath(home()), StoreSchema::workspace());
        QVERIFY(workspace);
        (*workspace)->insert(row);
        (*workspace)->insert(embedding(QStringLiteral("song|3")));
        QVERIFY((*workspace)->save());
        // Opening the knowledge store on its own creates its tables but runs no import. The
        // trigger below needs the KnowledgeImport table to exist already.
        QVERIFY(StoreContext::open(knowledgePath, StoreSchema::knowledge()));
    }
    // The marker insert, last in the save, fails after the copies were written.
    QVERIFY(execOn(knowledgePath, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"KnowledgeImport\" "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Calls open() directly because the error object itself is examined; openStorage() would
    // reduce it to null.
    auto failed = LirnStorage::open(home());
    QVERIFY(!failed);
    QCOMPARE(failed.error().error, StoreError::saveFailed);
    // The text raised by the trigger must reach the message, so that the cause is not hidden
    // behind a general error.
    QVERIFY(failed.error().message().contains(QLatin1String("refused")));
    {
        auto knowledge = StoreContext::open(knowledgePath, StoreSchema::knowledge());
        QVERIFY(knowledge);
        // RAISE(ABORT) undoes just the failing statement. The copies written before it disappear
        // only if the whole save is one transaction that is rolled back.
        QCOMPARE((*knowledge)->count<InfluenceEvidence>().value(), 0);
        QCOMPARE((*knowledge)->count<MusicEmbedding>().value(), 0);
    }

    QVERIFY(execOn(knowledgePath, QStringLiteral("DROP TRIGGER refuse")));
    auto storage = openStorage();
    QVERIFY(storage);
    QCOMPARE(storage->knowledge().count<InfluenceEvidence>().value(), 1);
    QCOMPARE(storage->knowledge().count<MusicEmbedding>().value(), 1);
    QCOMPARE(storage->knowledge().count<KnowledgeImport>().value(), 1);
    QCOMPARE(storage->workspace().count<InfluenceEvidence>().value(), 1);
}

void LirnStorageTest::unusableStoresAreErrors_data() {
    QTest::addColumn<QString>("damage");
    // Held as an int, so the table needs no metatype for the error enum; the test casts the real
    // error in the same way.
    QTest::addColumn<int>("error");
    QTest::newRow("garbage knowledge store")
        << "Lirn/Knowledge/Knowledge.store" << int(StoreError::openFailed);
    QTest::newRow("garbage workspace store") << "Lirn/default.store" << int(StoreError::openFailed);
    QTest::newRow("Lirn folder is a file") << "Lirn" << int(StoreError::folderUnavailable);
    QTest::newRow("knowledge folder is a file") << "Lirn/Knowledge" << int(StoreError::folderUnavailable);
    // The slash at the end tells the test to create a folder at this path instead of a file.
    QTest::newRow("workspace store is a folder") << "Lirn/default.store/" << int(StoreError::openFailed);
}

void LirnStorageTest::unusableStoresAreErrors() {
    QFETCH(QString, damage);
    QFETCH(int, error);
    const QString path = home() + u'/' + damage;
    if (damage.endsWith(u'/')) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Creates just the parent folder, so that the last part of the path is free to become the
        // damaged file. For "Lirn" the parent is the data home itself.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content matters: SQLite takes an empty file for a new database and would open it.
        // Random bytes will practically never match its file header. The loop fills the whole
        // array, so no uninitialised byte is written.
        QByteArray garbage(8192, Qt::Uninitialized);
        for (char &byte : garbage)
            byte = char(QRandomGenerator::global()->bounded(256));
        file.write(garbage);
    }
    auto opened = LirnStorage::open(home());
    QVERIFY(!opened);
    QCOMPARE(int(opened.error().error), error);
    QVERIFY(!opened.error().message().isEmpty());
}

void LirnStorageTest::readOnlyStoreFilesAreRefused_data() {
    QTest::addColumn<QString>("file");
    // The rows hold only the part of the path below the data home. The table is filled before
    // init() creates the temporary folder, so home() cannot be called here.
    QTest::newRow("read-only workspace store") << LirnStorage::workspaceStorePath(QString());
    QTest::newRow("read-only knowledge store") << LirnStorage::knowledgeStorePath(QString());
}

// Creates good stores, takes away the write permission of one file, and expects open() to refuse
// it. Afterwards the bytes must be the same, and the store must open again once it is writable.
void LirnStorageTest::readOnlyStoreFilesAreRefused() {
    QFETCH(QString, file);
    const QString path = home() + file;
    {
        auto storage = openStorage();
        QVERIFY(storage);
        storage->workspace().insert(CanvasBoard(QStringLiteral("Kept"), QString(), QString()));
        QVERIFY(storage->workspace().save());
    }
    // The folder stays writable; only the file is not.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Taken after the permissions change and before the refused start, for the comparison of the
    // bytes below.
    const QByteArray before = [&] {
        QFile bytes(path);
        return bytes.open(QIODevice::ReadOnly) ? bytes.readAll() : QByteArray();
    }();
    {
        test::EnforcedPermissions enforced;
        // Permission bits do not stop a process running as root, so the test first makes sure that
        // they count here. The probe confirms it on the actual file; otherwise a successful open()
        // would prove nothing.
        QVERIFY(enforced.holds());
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadWrite));
        auto opened = LirnStorage::open(home());
        QVERIFY2(!opened, "a store that cannot be written was opened");
        QCOMPARE(opened.error().error, StoreError::readOnly);
        // The message names the file, which tells the two stores apart for whoever reads it.
        QVERIFY(opened.error().message().contains(path));
    }
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // With the write permission back the same files open, so the refusal left no lasting mark.
    QVERIFY(openStorage());
}

void LirnStorageTest::musicAuthorizationQuery_data() {
    QTest::addColumn<QVariant>("connected");
    QTest::addColumn<QVariant>("setupComplete");
    QTest::addColumn<bool>("expected");
    // An invalid QVariant stands for a setting that was never saved, which is not the same as one
    // saved as false.
    QTest::newRow("fresh installation") << QVariant() << QVariant() << true;
    // In this row and the next the two settings pull in opposite directions. An unfinished setup
    // alone would give true, and a finished one alone would give false, so the result must come
    // from music.connected.
    QTest::newRow("connected false wins") << QVariant(false) << QVariant(false) << false;
    QTest::newRow("connected true") << QVariant(true) << QVariant(true) << true;
    QTest::newRow("setup done, never connected") << QVariant() << QVariant(true) << false;
    QTest::newRow("setup not done") << QVariant() << QVariant(false) << true;
}

void LirnStorageTest::musicAuthorizationQuery() {
    QFETCH(QVariant, connected);
    QFETCH(QVariant, setupComplete);
    QFETCH(bool, expected);
    Defaults defaults(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Writes only the settings that the row gives, so an absent one is really missing from the
    // file.
    if (connected.isValid())
        defaults.setValue(QStringLiteral("music.connected"), connected);
    if (setupComplete.isValid())
        defaults.setValue(QStringLiteral("setup.complete"), setupComplete);
    // With music.connected absent, the answer is the reverse of setup.complete: a finished setup
    // gives false, while an unfinished or unsaved one gives true.
    QCOMPARE(shouldQueryMusicAuthorization(defaults), expected);
}

// The application object created here is also what Qt needs to load the SQLite driver plugin.
QTEST_GUILESS_MAIN(LirnStorageTest)
#include "tst_lirnstorage.moc"
