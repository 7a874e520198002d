#include "store/StoreContext.h"

#include "store/StorageValues.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <set>

namespace lirn {

namespace {

QAtomicInt connectionCounter;

// Grave accents, not double quotes: SQLite reads an unknown double-quoted name as a text
// literal, so a missing column would read back as its own name instead of failing.
QString quoted(const QString &name) {
    return u'`' + name + u'`';
}

// How long a statement waits for another connection's lock: long while a store is opened
// (a second copy may be creating the tables), short for saves on the main thread, where a
// store held by another process fails the save instead of freezing the window.
constexpr int kOpenBusyMilliseconds = 5000;
constexpr int kSaveBusyMilliseconds = 200;

QString columnList(const RecordTable &table) {
    QStringList names;
    for (const QString &column : table.columns)
        names.append(quoted(column));
    return names.join(QStringLiteral(", "));
}

QString writeStatement(const RecordTable &table, int kind) {
    // kind follows StoreContext::Staged: insert, update, delete, delete all.
    switch (kind) {
    case 0: {
        QStringList marks;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        return QStringLiteral("INSERT INTO ") + quoted(table.name) + QStringLiteral(" (") +
               columnList(table) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    }
    case 1: {
        QStringList sets;
        for (const QString &column : table.columns)
            sets.append(quoted(column) + QStringLiteral(" = ?"));
        return QStringLiteral("UPDATE ") + quoted(table.name) + QStringLiteral(" SET ") +
               sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE `id` = ?");
    }
    case 2:
        return QStringLiteral("DELETE FROM ") + quoted(table.name) + QStringLiteral(" WHERE `id` = ?");
    default:
        return QStringLiteral("DELETE FROM ") + quoted(table.name);
    }
}

QString comparison(Condition::Op op) {
    switch (op) {
    case Condition::Op::equal:
        return QStringLiteral(" = ?");
    case Condition::Op::notEqual:
        return QStringLiteral(" <> ?");
    case Condition::Op::less:
        return QStringLiteral(" < ?");
    case Condition::Op::lessOrEqual:
        return QStringLiteral(" <= ?");
    case Condition::Op::greater:
        return QStringLiteral(" > ?");
    case Condition::Op::greaterOrEqual:
        return QStringLiteral(" >= ?");
    case Condition::Op::isNull:
        return QStringLiteral(" IS NULL");
    case Condition::Op::isNotNull:
        return QStringLiteral(" IS NOT NULL");
    case Condition::Op::in:
        break;
    }
    return QString();
}

} // namespace

StoreContext::StoreContext(const QString &filePath, const StoreSchema &schema, const QString &connectionName)
    : m_filePath(filePath), m_schema(&schema), m_connectionName(connectionName) {}

StoreContext::~StoreContext() {
    m_writes.clear();
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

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
    return context;
}

StoreFailure StoreContext::failure(StoreError error, const QString &detail) const {
    return {error, QStringLiteral("(%1: %2)").arg(m_filePath, detail)};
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

StoreResult<void> StoreContext::verifyTables() {
    // A file can carry our version and still not hold our tables; every column that a record
    // is read from or written to must be there.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    for (RecordType type : m_schema->types) {
        const RecordTable &table = recordTable(type);
        // The name is one of our record types, never outside input.
        if (!query.exec(QStringLiteral("PRAGMA table_info(") + quoted(table.name) + u')'))
            return failure(StoreError::openFailed, query.lastError().text());
        QStringList present;
        while (query.next())
            present.append(query.value(1).toString());
        if (present.isEmpty())
            return failure(StoreError::foreignFile, QStringLiteral("no table %1").arg(table.name));
        for (const QString &column : table.columns) {
            if (!present.contains(column))
                return failure(StoreError::foreignFile,
                               QStringLiteral("no column %1.%2").arg(table.name, column));
        }
    }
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
    const QString pragmas[] = {QStringLiteral("PRAGMA synchronous = NORMAL"),
                               QStringLiteral("PRAGMA busy_timeout = %1").arg(kSaveBusyMilliseconds)};
    for (const QString &pragma : pragmas) {
        if (!query.exec(pragma))
            return failure(StoreError::openFailed, query.lastError().text());
    }
    return {};
}

void StoreContext::stageWrite(const RecordTable &table, Staged kind, const QUuid &id,
                              std::function<void(QSqlQuery &)> bind) {
    Q_ASSERT(QThread::currentThread() == thread());
    m_staged.push_back({&table, kind, id, std::move(bind)});
}

void StoreContext::discardChanges() {
    m_staged.clear();
}

void StoreContext::discardChangesAfter(qsizetype count) {
    if (count >= 0 && size_t(count) < m_staged.size())
        m_staged.erase(m_staged.begin() + count, m_staged.end());
}

QSqlQuery *StoreContext::preparedWrite(const RecordTable &table, Staged kind, StoreFailure *error) {
    const std::pair<RecordType, Staged> key{table.type, kind};
    if (const auto found = m_writes.find(key); found != m_writes.end())
        return found->second.get();
    // Kept only once prepared, so that every kept statement is a usable one.
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connectionName, false));
    if (!query->prepare(writeStatement(table, int(kind)))) {
        *error =
            failure(StoreError::saveFailed, table.name + QStringLiteral(": ") + query->lastError().text());
        return nullptr;
    }
    return m_writes.emplace(key, std::move(query)).first->second.get();
}

StoreResult<void> StoreContext::applyStaged() {
    for (const StagedWrite &write : m_staged) {
        if (!m_schema->holds(write.table->type))
            return failure(StoreError::notInSchema, write.table->name);
        StoreFailure error;
        QSqlQuery *prepared = preparedWrite(*write.table, write.kind, &error);
        if (!prepared)
            return error;
        QSqlQuery &query = *prepared;
        switch (write.kind) {
        case Staged::insert:
            write.bind(query);
            break;
        case Staged::update:
            write.bind(query);
            query.bindValue(int(write.table->columns.size()), storage::uuid(write.id));
            break;
        case Staged::remove:
            query.bindValue(0, storage::uuid(write.id));
            break;
        case Staged::removeAll:
            break;
        }
        if (!query.exec())
            return failure(StoreError::saveFailed,
                           write.table->name + QStringLiteral(": ") + query.lastError().text());
    }
    finishWrites();
    return {};
}

void StoreContext::finishWrites() {
    for (auto &entry : m_writes)
        entry.second->finish();
}

StoreResult<void> StoreContext::save() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_staged.empty())
        return {};
    QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    if (!database.transaction())
        return failure(StoreError::saveFailed, database.lastError().text());
    StoreResult<void> applied = applyStaged();
    if (applied && !database.commit())
        applied = failure(StoreError::saveFailed, database.lastError().text());
    if (!applied) {
        finishWrites();
        database.rollback();
        return applied;
    }

    std::set<RecordType> touched;
    for (const StagedWrite &write : m_staged) {
        touched.insert(write.table->type);
        if (write.kind == Staged::remove || write.kind == Staged::removeAll) {
            for (RecordType cascaded : write.table->cascades)
                touched.insert(cascaded);
        }
    }
    m_staged.clear();
    for (RecordType type : touched)
        emit recordsChanged(type);
    emit saved();
    return {};
}

StoreResult<void> StoreContext::select(const RecordTable &table, const FetchDescriptor &descriptor,
                                       bool countOnly, const std::function<void(const QSqlQuery &)> &row) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_schema->holds(table.type))
        return failure(StoreError::notInSchema, table.name);

    QString sql = QStringLiteral("SELECT ") + (countOnly ? QStringLiteral("COUNT(*)") : columnList(table)) +
                  QStringLiteral(" FROM ") + quoted(table.name);
    QVariantList bound;
    QStringList tests;
    for (const Condition &condition : descriptor.where) {
        if (!table.columns.contains(condition.field))
            return failure(StoreError::unknownField, table.name + u'.' + condition.field);
        if (condition.op == Condition::Op::in) {
            if (condition.values.isEmpty()) {
                tests.append(QStringLiteral("0"));
                continue;
            }
            QStringList marks;
            for (const QVariant &value : condition.values) {
                marks.append(QStringLiteral("?"));
                bound.append(storage::fromCondition(value));
            }
            tests.append(quoted(condition.field) + QStringLiteral(" IN (") +
                         marks.join(QStringLiteral(", ")) + u')');
            continue;
        }
        tests.append(quoted(condition.field) + comparison(condition.op));
        if (condition.op != Condition::Op::isNull && condition.op != Condition::Op::isNotNull)
            bound.append(storage::fromCondition(condition.values.value(0)));
    }
    if (!tests.isEmpty())
        sql += QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" AND "));
    if (!countOnly) {
        QStringList orders;
        for (const SortOrder &order : descriptor.sortBy) {
            if (!table.columns.contains(order.field))
                return failure(StoreError::unknownField, table.name + u'.' + order.field);
            orders.append(quoted(order.field) +
                          (order.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        }
        if (!orders.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + orders.join(QStringLiteral(", "));
        if (descriptor.limit >= 0 || descriptor.offset > 0) {
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            bound.append(descriptor.limit >= 0 ? descriptor.limit : -1);
            bound.append(qMax(0, descriptor.offset));
        }
    }

    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return failure(StoreError::readFailed, query.lastError().text());
    for (qsizetype i = 0; i < bound.size(); ++i)
        query.bindValue(int(i), bound.at(i));
    if (!query.exec())
        return failure(StoreError::readFailed, query.lastError().text());
    while (query.next())
        row(query);
    if (query.lastError().isValid())
        return failure(StoreError::readFailed, query.lastError().text());
    return {};
}

StoreResult<qint64> StoreContext::countRows(const RecordTable &table, const QList<Condition> &where) {
    qint64 total = 0;
    FetchDescriptor descriptor;
    descriptor.where = where;
    StoreResult<void> result = select(
        table, descriptor, true, [&total](const QSqlQuery &query) { total = query.value(0).toLongLong(); });
    if (!result)
        return result.error();
    return total;
}

} // namespace lirn
