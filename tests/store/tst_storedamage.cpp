/*
 * Checks that a store refuses a file it did not write, or one cut short, without changing it, and
 * that a running store copes with losing a table or the write lock. Each test works in a data
 * directory of its own, made by init and dropped by cleanup. Damage is done from outside through
 * Probe, a second SQLite connection, or by resizing the file; then the store is opened or saved
 * and its error, staged changes and saved rows are compared. The last test races two opens from
 * two threads.
 */
#include "store/LirnStorage.h"
#include "store/StoreContext.h"

#include "support/TempXdg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <latch>
#include <thread>

using namespace lirn;

// Files a user's disk or another program may leave where a store belongs, and stores that fail
// under Lirn while it runs.
class StoreDamageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedFilesKeepEveryByte_data();
    void refusedFilesKeepEveryByte();
    void foreignWorkspaceEndsStartUp();
    void failingPrepareIsAFailedSave();
    void lockedStoreFailsTheSaveAndKeepsIt();
    void pairedOpensOfANewFileBothSucceed();

private:
    QString path() const { return m_xdg->dataHome() + QStringLiteral("/w.store"); }
    std::unique_ptr<test::TempXdg> m_xdg;
};

namespace {

// Runs statements on a file through a connection of its own, as another program would.
class Probe {
public:
    // The connection name is fixed, so one Probe may live at a time. If the file cannot be opened,
    // the first statement given to run fails and is reported.
    explicit Probe(const QString &path) {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        m_database.setDatabaseName(path);
        m_database.open();
    }
    ~Probe() {
        m_database.close();
        // removeDatabase wants no handle left on the connection, so the member is overwritten with
        // an empty one first; otherwise Qt warns that the connection is still in use.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }
    bool run(const QStringList &statements) {
        QSqlQuery query(m_database);
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                qWarning() << statement << query.lastError().text();
                return false;
            }
        }
        return true;
    }

private:
    QSqlDatabase m_database;
};

// An unreadable file gives an empty array, while an empty file still gives a 32-byte hash. The
// caller checks for the empty array, so two failed reads cannot pass as equal digests.
QByteArray digestOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

CanvasBoard board(const QString &name) {
    return CanvasBoard(name, QString(), QStringLiteral("music.note"));
}

} // namespace

void StoreDamageTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
}

void StoreDamageTest::cleanup() {
    m_xdg.reset();
}

// Rows with realStoreFirst damage a file Lirn itself saved; the others build the file from the
// statements alone.
void StoreDamageTest::refusedFilesKeepEveryByte_data() {
    QTest::addColumn<bool>("realStoreFirst"); // 400 boards saved by Lirn before the damage
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<int>("error");
    const auto foreign = int(StoreError::foreignFile);
    QTest::newRow("foreign table under our name and version")
        << false
        << QStringList{u"CREATE TABLE CanvasBoard(x)"_qs, u"INSERT INTO CanvasBoard VALUES (1)"_qs,
                       u"PRAGMA user_version = 10000"_qs}
        << false << foreign;
    QTest::newRow("our version, none of our tables")
        << false << QStringList{u"PRAGMA user_version = 10000"_qs} << false << foreign;
    QTest::newRow("another program's tables, no version")
        << false
        << QStringList{u"CREATE TABLE Notes(id, body)"_qs, u"INSERT INTO Notes VALUES (1, 'keep')"_qs}
        << false << foreign;
    QTest::newRow("a version no release wrote")
        << false << QStringList{u"CREATE TABLE Notes(id)"_qs, u"PRAGMA user_version = 5"_qs} << false
        << foreign;
    // ALTER TABLE leaves user_version and the other tables alone, so only the missing column can
    // give this file away.
    QTest::newRow("our table without one of its columns")
        << true << QStringList{u"ALTER TABLE CanvasBoard DROP COLUMN cachedItemCount"_qs} << false << foreign;
    QTest::newRow("truncated store") << true << QStringList() << true << int(StoreError::damaged);
}

void StoreDamageTest::refusedFilesKeepEveryByte() {
    QFETCH(bool, realStoreFirst);
    QFETCH(QStringList, statements);
    QFETCH(bool, truncate);
    QFETCH(int, error);
    if (realStoreFirst) {
        auto store = StoreContext::open(path(), StoreSchema::workspace());
        QVERIFY(store);
        for (int i = 0; i < 400; ++i) {
            CanvasBoard row = board(QStringLiteral("Board %1").arg(i));
            // 400 snapshots of 200 characters make at least 80,000 bytes, above the 65,536 (16 *
            // 4096) that the truncation step demands.
            row.tldrawSnapshotJSON = QString(200, QLatin1Char('x'));
            (*store)->insert(row);
        }
        QVERIFY((*store)->save());
    }
    if (!statements.isEmpty()) {
        Probe probe(path());
        QVERIFY(probe.run(statements));
    }
    if (truncate) {
        QFile file(path());
        // ReadWrite keeps the contents; WriteOnly alone would empty the file before its size is
        // read.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 16 * 4096);
        // The first half still holds SQLite's header, so the file is recognised as a database but
        // lacks pages the header counts.
        QVERIFY(file.resize(file.size() / 2));
    }
    const QByteArray before = digestOf(path());
    QVERIFY(!before.isEmpty());

    auto opened = StoreContext::open(path(), StoreSchema::workspace());
    QVERIFY(!opened);
    QCOMPARE(int(opened.error().error), error);
    QVERIFY(!opened.error().message().isEmpty());
    QCOMPARE(digestOf(path()), before);
    // The digest covers the main file alone, so a write-ahead log left next to it needs its own
    // check.
    QVERIFY(!QFileInfo::exists(path() + QStringLiteral("-wal")));
}

void StoreDamageTest::foreignWorkspaceEndsStartUp() {
    // The workspace file holds another program's table under our name and version: start-up
    // fails with an error instead of reading boards named after the columns.
    const QString workspace = LirnStorage::workspaceStorePath(m_xdg->dataHome());
    // SQLite creates a missing file but not a missing directory.
    QVERIFY(QDir().mkpath(QFileInfo(workspace).path()));
    {
        Probe probe(workspace);
        QVERIFY(probe.run({u"CREATE TABLE CanvasBoard(x)"_qs, u"PRAGMA user_version = 10000"_qs}));
    }
    auto storage = LirnStorage::open(m_xdg->dataHome());
    QVERIFY(!storage);
    QCOMPARE(storage.error().error, StoreError::foreignFile);
}

void StoreDamageTest::failingPrepareIsAFailedSave() {
    auto opened = StoreContext::open(path(), StoreSchema::workspace());
    QVERIFY(opened);
    StoreContext &store = **opened;
    // Another program drops a table under the running store: the write cannot be prepared.
    {
        Probe probe(path());
        QVERIFY(probe.run({u"DROP TABLE CanvasZone"_qs}));
    }
    const CanvasBoard saved = board(QStringLiteral("Saved"));
    store.insert(saved);
    CanvasZone zone(QStringLiteral("Zone"), QString(), QStringLiteral("#FFFFFF"), 0, 0, 10, 10);
    store.insert(zone);
    // The second attempt shows that a failed save leaves nothing behind that changes the next one:
    // the same error, and still 2 staged changes, neither lost nor doubled.
    for (int attempt = 0; attempt < 2; ++attempt) {
        StoreResult<void> result = store.save();
        QVERIFY(!result);
        QCOMPARE(result.error().error, StoreError::saveFailed);
        QVERIFY(result.error().message().contains(QLatin1String("CanvasZone")));
        QCOMPARE(store.stagedCount(), 2);
    }
    // The board could have been written by itself. A count of 0 shows that the save is all or
    // nothing, and that staged rows are not counted.
    QCOMPARE(store.count<CanvasBoard>().value(), 0);
    // Without this the zone stays staged and the next save fails as well.
    store.discardChanges();
    store.insert(saved);
    QVERIFY(store.save());
    QCOMPARE(store.count<CanvasBoard>().value(), 1);
}

void StoreDamageTest::lockedStoreFailsTheSaveAndKeepsIt() {
    auto opened = StoreContext::open(path(), StoreSchema::workspace());
    QVERIFY(opened);
    StoreContext &store = **opened;
    CanvasBoard row = board(QStringLiteral("Before"));
    store.insert(row);
    QVERIFY(store.save());

    row.name = QStringLiteral("After");
    {
        // Another process holds the write lock for as long as it likes.
        Probe holder(path());
        // BEGIN IMMEDIATE takes SQLite's write lock at once. The rollback further down releases it
        // and undoes the held subtitle.
        QVERIFY(holder.run({u"BEGIN IMMEDIATE"_qs, u"UPDATE CanvasBoard SET subtitle = 'held'"_qs}));
        store.update(row);
        StoreResult<void> result = store.save();
        QVERIFY(!result);
        QCOMPARE(result.error().error, StoreError::saveFailed);
        QCOMPARE(store.stagedCount(), 1);
        QVERIFY(holder.run({u"ROLLBACK"_qs}));
    }
    // Once the lock is gone the kept change goes through.
    QVERIFY(store.save());
    QCOMPARE(store.fetchOne<CanvasBoard>(row.id).value()->name, QStringLiteral("After"));
}

void StoreDamageTest::pairedOpensOfANewFileBothSucceed() {
    // Two copies opening one new file at the same moment (as two first starts do) must not
    // both create the tables, nor fail on each other's half-made schema.
    for (int round = 0; round < 10; ++round) {
        const QString file = m_xdg->dataHome() + QStringLiteral("/paired-%1.store").arg(round);
        std::latch start(2);
        QString errors[2];
        // Runs on both threads. The latch holds each until the other has arrived, and each writes
        // only its own slot of errors. The message is carried out because QVERIFY here would
        // return only from the lambda.
        const auto openOnce = [&](int which) {
            start.arrive_and_wait();
            auto opened = StoreContext::open(file, StoreSchema::workspace());
            if (!opened)
                errors[which] = opened.error().message();
        };
        std::thread first(openOnce, 0);
        std::thread second(openOnce, 1);
        // Both are joined before any check, since a failing check returns and destroying a
        // joinable thread ends the program.
        first.join();
        second.join();
        QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0]));
        QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1]));
    }
}

QTEST_GUILESS_MAIN(StoreDamageTest)
#include "tst_storedamage.moc"
