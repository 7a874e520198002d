// Opening a store file: the checks that refuse a file which is not ours or not usable, the
// numbered migrations, the journal settings, and the rebuild that wipes deleted records.
#include "store/StoreContext.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace lirn {

namespace {

QAtomicInt connectionCounter;

// How long a statement waits for another connection's lock: long while a store is opened
// (a second copy may be creating the tables), short for saves on the main thread, where a
// store held by another process fails the save instead of freezing the window.
constexpr int kOpenBusyMilliseconds = 5000;
constexpr int kSaveBusyMilliseconds = 200;

} // namespace

StoreResult<std::unique_ptr<StoreContext>> StoreContext::open(const QString &filePath,
                                                              const StoreSchema &schema) {
    const QString name = QStringLiteral("lirn-store-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<StoreContext> context(new StoreContext(filePath, schema, name));
    // Nothing is written before the file has been found to be ours (or empty): a refused
    // file keeps every byte.
    if (StoreResult<void> opened = context->openDatabase(); !opened)
        return opened.error();
    if (StoreResult<void> checked = context->checkIntegrity(); !checked)
        return checked.error();
    if (StoreResult<void> migrated = context->migrate(); !migrated)
        return migrated.error();
    if (StoreResult<void> verified = context->verifyTables(); !verified)
        return verified.error();
    if (StoreResult<void> tuned = context->useWriteAheadLog(); !tuned)
        return tuned.error();
    if (StoreResult<void> writable = context->checkWritable(); !writable)
        return writable.error();
    return context;
}

StoreResult<void> StoreContext::openDatabase() {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    database.setDatabaseName(m_filePath);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kOpenBusyMilliseconds));
    if (!database.open())
        return failure(StoreError::openFailed, database.lastError().text());
    // A setting of this connection only; the file is not touched.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return failure(StoreError::openFailed, query.lastError().text());
    return {};
}

StoreResult<void> StoreContext::checkIntegrity() {
    // The first read of the header: a file that is no database fails here, a damaged one
    // (cut short, overwritten pages) reports its faults.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        // SQLITE_CORRUPT: a database whose pages do not hold together; anything else (no
        // database at all, no access) is a file that cannot be opened.
        const bool corrupt = query.lastError().nativeErrorCode() == QLatin1String("11");
        return failure(corrupt ? StoreError::damaged : StoreError::openFailed, query.lastError().text());
    }
    QStringList faults;
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != QLatin1String("ok") && faults.size() < 3)
            faults.append(line);
    }
    if (query.lastError().isValid())
        return failure(StoreError::damaged, query.lastError().text());
    if (!faults.isEmpty())
        return failure(StoreError::damaged, faults.join(QStringLiteral("; ")));
    return {};
}

StoreResult<int> StoreContext::readVersion() {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return failure(StoreError::openFailed, query.lastError().text());
    return query.value(0).toInt();
}

StoreResult<bool> StoreContext::holdsAnyTable() {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                   "LIMIT 1")))
        return failure(StoreError::openFailed, query.lastError().text());
    return query.next();
}

StoreResult<void> StoreContext::migrate() {
    StoreResult<int> before = readVersion();
    if (!before)
        return before.error();
    if (*before == m_schema->currentVersion())
        return {};

    // The version is read again inside a write transaction: a second copy starting at the same
    // moment waits here and then finds the steps done, instead of running them twice.
    QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(StoreError::migrationFailed, query.lastError().text());
    const auto rollback = [&query](const StoreFailure &failure) {
        query.exec(QStringLiteral("ROLLBACK"));
        return failure;
    };
    StoreResult<int> version = readVersion();
    if (!version)
        return rollback(version.error());
    const int fileVersion = *version;
    if (fileVersion > m_schema->currentVersion())
        return rollback(failure(StoreError::newerSchema, QStringLiteral("schema %1").arg(fileVersion)));
    if (fileVersion == 0) {
        // A new file is empty; a file without a version that already holds tables is another
        // program's, and ours are never added to it.
        StoreResult<bool> occupied = holdsAnyTable();
        if (!occupied)
            return rollback(occupied.error());
        if (*occupied)
            return rollback(failure(StoreError::foreignFile, QStringLiteral("tables of another program")));
    } else {
        bool known = false;
        for (const StoreMigration &migration : m_schema->migrations)
            known = known || migration.version == fileVersion;
        if (!known)
            return rollback(failure(StoreError::foreignFile, QStringLiteral("schema %1").arg(fileVersion)));
    }

    for (const StoreMigration &migration : m_schema->migrations) {
        if (migration.version <= fileVersion)
            continue;
        QString error;
        for (const char *statement : migration.statements) {
            if (!query.exec(QString::fromUtf8(statement))) {
                error = query.lastError().text();
                break;
            }
        }
        // The version is ours, never outside input; PRAGMA takes no bound values.
        if (error.isEmpty() && !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(migration.version)))
            error = query.lastError().text();
        if (!error.isEmpty())
            return rollback(failure(StoreError::migrationFailed,
                                    QStringLiteral("step %1: %2").arg(migration.number).arg(error)));
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollback(failure(StoreError::migrationFailed, query.lastError().text()));
    return {};
}

StoreResult<void> StoreContext::useWriteAheadLog() {
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Changing the journal needs the file to itself and does not wait for a lock by itself:
    // while a second copy is still reading the new file, try again for a moment.
    constexpr int retryMs = 50;
    for (int waited = 0;; waited += retryMs) {
        if (query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            break;
        const bool busy = query.lastError().nativeErrorCode() == QLatin1String("5");
        if (!busy || waited >= kOpenBusyMilliseconds)
            return failure(StoreError::openFailed, query.lastError().text());
        QThread::msleep(retryMs);
    }
    query.finish();
    // Deleted records are overwritten in the file, not only unlinked from it.
    const QString pragmas[] = {QStringLiteral("PRAGMA synchronous = NORMAL"),
                               QStringLiteral("PRAGMA secure_delete = ON"),
                               QStringLiteral("PRAGMA busy_timeout = %1").arg(kSaveBusyMilliseconds)};
    for (const QString &pragma : pragmas) {
        if (!query.exec(pragma))
            return failure(StoreError::openFailed, query.lastError().text());
    }
    return {};
}

StoreResult<void> StoreContext::checkWritable() {
    // SQLite opens a file it may not write read-only without a word, and the first save would
    // fail. Writing the version it already has, in a transaction that is rolled back, asks the
    // file itself (which also holds where permissions do not: an immutable file, a read-only
    // mount) and changes no byte. Taking the write lock alone does not tell in WAL mode.
    StoreResult<int> version = readVersion();
    if (!version)
        return version.error();
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // A store that another copy is writing just now is not refused.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return {};
    // The version is ours, never outside input; PRAGMA takes no bound values.
    const bool wrote = query.exec(QStringLiteral("PRAGMA user_version = %1").arg(*version));
    // SQLITE_READONLY.
    const bool readOnly = !wrote && query.lastError().nativeErrorCode() == QLatin1String("8");
    const QString detail = query.lastError().text();
    if (!query.exec(QStringLiteral("ROLLBACK")))
        return failure(StoreError::openFailed, query.lastError().text());
    if (readOnly)
        return failure(StoreError::readOnly, detail);
    return {};
}

StoreResult<void> StoreContext::eraseDeletedRecords() {
    Q_ASSERT(QThread::currentThread() == thread());
    // Statements of earlier saves must not be running while the file is rebuilt.
    finishWrites();
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // The rebuild leaves no free page behind; emptying the log drops the earlier versions of
    // every page it still holds.
    if (!query.exec(QStringLiteral("VACUUM")))
        return failure(StoreError::eraseFailed, query.lastError().text());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next())
        return failure(StoreError::eraseFailed, query.lastError().text());
    // The first column is 1 when a reader kept the log from being emptied.
    if (query.value(0).toInt() != 0)
        return failure(StoreError::eraseFailed, QStringLiteral("the write-ahead log is in use"));
    return {};
}

} // namespace lirn
