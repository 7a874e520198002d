/*
 * Stages record writes in memory, applies them to one SQLite connection in a single transaction,
 * and reads rows back through descriptors. Calls to stageWrite only queue work; save() runs the
 * queue in order through cached prepared statements, and after the commit announces which record
 * types and ids were touched. Reads go straight to the database, so they do not see staged writes
 * until save() has succeeded. Staging, saving and selecting must happen on the thread the context
 * lives in.
 */
#include "store/StoreContext.h"

#include "store/StorageValues.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <map>

namespace lirn {

namespace {

// Grave accents, not double quotes: SQLite reads an unknown double-quoted name as a text
// literal, so a missing column would read back as its own name instead of failing.
QString quoted(const QString &name) {
    return u'`' + name + u'`';
}

// The order of this list is the order of the placeholders in an insert and of the values in a
// selected row, so binders and row readers must follow table.columns.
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
        // The id comes after the columns: with three columns, the values take positions 0 to 2 and
        // the id position 3.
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
    // Has no fixed text, as its number of placeholders depends on the values; select() builds it
    // before getting here.
    case Condition::Op::in:
        break;
    }
    return QString();
}

} // namespace

StoreContext::StoreContext(const QString &filePath, const StoreSchema &schema, const QString &connectionName)
    : m_filePath(filePath), m_schema(&schema), m_connectionName(connectionName) {}

StoreContext::~StoreContext() {
    // Prepared statements belong to the connection and have to be gone before it is closed.
    m_writes.clear();
    {
        // The handle lives in its own block because Qt expects no QSqlDatabase copy to be left
        // when removeDatabase runs.
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

StoreFailure StoreContext::failure(StoreError error, const QString &detail) const {
    return {error, QStringLiteral("(%1: %2)").arg(m_filePath, detail)};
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
        // Column 1 of table_info is the column's name.
        while (query.next())
            present.append(query.value(1).toString());
        // SQLite answers table_info for an unknown table with no rows instead of an error, so an
        // empty list means the table is missing.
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

// Only the table's address is kept, so the table must outlive the staged write. The bind function
// runs later, inside save(), and anything it refers to must still be alive then.
void StoreContext::stageWrite(const RecordTable &table, Staged kind, const QUuid &id,
                              std::function<void(QSqlQuery &)> bind) {
    Q_ASSERT(QThread::currentThread() == thread());
    m_staged.push_back({&table, kind, id, std::move(bind)});
}

void StoreContext::discardChanges() {
    m_staged.clear();
}

// Keeps the first count staged writes: with five staged and a count of 2, the last three go. A
// negative count, or one not below the number staged, changes nothing.
void StoreContext::discardChangesAfter(qsizetype count) {
    if (count >= 0 && size_t(count) < m_staged.size())
        m_staged.erase(m_staged.begin() + count, m_staged.end());
}

// One statement is kept per record type and kind, so a save with many inserts of one type prepares
// its SQL once. On failure it returns null and fills error; the context keeps ownership of the
// statement.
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

// Runs inside the transaction opened by save() and stops at the first failure, leaving earlier
// writes applied but uncommitted; the caller has to roll them back.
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
            // The bind function fills the column positions, counted from 0, so the id's position
            // equals the number of columns.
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
    // Resets the statements before the caller commits, so that none is still active then.
    finishWrites();
    return {};
}

// Ends the current execution of each cached statement but keeps it prepared for the next save.
void StoreContext::finishWrites() {
    for (auto &entry : m_writes)
        entry.second->finish();
}

StoreResult<void> StoreContext::save() {
    Q_ASSERT(QThread::currentThread() == thread());
    // With nothing staged no transaction is opened and no signal is sent, not even saved().
    if (m_staged.empty())
        return {};
    QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    if (!database.transaction())
        return failure(StoreError::saveFailed, database.lastError().text());
    StoreResult<void> applied = applyStaged();
    if (applied && !database.commit())
        applied = failure(StoreError::saveFailed, database.lastError().text());
    // The staged writes stay queued after a failure, so the caller can save again or discard them.
    // Statements are finished first so that none is active during the rollback.
    if (!applied) {
        finishWrites();
        database.rollback();
        return applied;
    }

    // The ids written of each type touched; none where any row of the type may have changed.
    std::map<RecordType, std::optional<QSet<QUuid>>> touched;
    for (const StagedWrite &write : m_staged) {
        // An entry starts as an empty set, and try_emplace leaves an existing one alone. Once
        // reset to "none" it therefore stays so: an insert after a removeAll of the same type does
        // not bring back a list of ids.
        std::optional<QSet<QUuid>> &ids = touched.try_emplace(write.table->type, QSet<QUuid>()).first->second;
        if (write.kind == Staged::removeAll)
            ids.reset();
        else if (ids)
            ids->insert(write.id);
        // Cascades may delete rows of other types whose ids are not known here, so those types are
        // reported without ids.
        if (write.kind == Staged::remove || write.kind == Staged::removeAll) {
            for (RecordType cascaded : write.table->cascades)
                touched[cascaded].reset();
        }
    }
    // Cleared before any signal, so that a slot which stages or saves again starts from an empty
    // queue and does not repeat these writes.
    m_staged.clear();
    for (const auto &[type, ids] : touched) {
        emit recordsWritten(type, ids);
        emit recordsChanged(type);
    }
    emit saved();
    return {};
}

// Builds the SQL text and the bound values side by side; each placeholder must be appended in the
// same order as its value. Rows go to the callback one at a time.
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
        // Column names cannot be bound as values and go into the SQL text, so only the table's own
        // columns are accepted.
        if (!table.columns.contains(condition.field))
            return failure(StoreError::unknownField, table.name + u'.' + condition.field);
        if (condition.op == Condition::Op::in) {
            if (condition.values.isEmpty()) {
                // No value can be in an empty list, and a constant 0 is false in SQLite. As the
                // tests are joined by AND, the whole query then matches nothing.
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
        // The two null tests have no placeholder; binding a value for them would shift all later
        // ones.
        if (condition.op != Condition::Op::isNull && condition.op != Condition::Op::isNotNull)
            bound.append(storage::fromCondition(condition.values.value(0)));
    }
    if (!tests.isEmpty())
        sql += QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" AND "));
    // Sorting and paging are left out of a count, which covers every matching row whatever the
    // descriptor's limit.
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
            // SQLite takes OFFSET only together with LIMIT, and a negative limit means no limit.
            // An offset of 5 without a limit thus becomes LIMIT -1 OFFSET 5.
            bound.append(descriptor.limit >= 0 ? descriptor.limit : -1);
            bound.append(qMax(0, descriptor.offset));
        }
    }

    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Rows are read once from first to last, so Qt need not cache those already passed.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return failure(StoreError::readFailed, query.lastError().text());
    for (qsizetype i = 0; i < bound.size(); ++i)
        query.bindValue(int(i), bound.at(i));
    if (!query.exec())
        return failure(StoreError::readFailed, query.lastError().text());
    while (query.next())
        row(query);
    // next() returns false both at the end and on an error; only the error text tells them apart.
    // The callback may already have received some rows when this fails.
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
