#pragma once

#include "store/FetchDescriptor.h"
#include "store/StoreResult.h"
#include "store/StoreSchema.h"
#include "store/StoredRecords.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

namespace lirn {

/// One SQLite store file and its main context: inserts, changes and deletes are staged and
/// save() writes them in one transaction, or none of them. Fetches and counts read what has
/// been saved (staged changes are not visible until save() succeeds). Used on the main thread.
/// Opening and checking the file is in StoreContext_File.cpp, the records in StoreContext.cpp.
class StoreContext : public QObject {
    Q_OBJECT
public:
    /// Opens (creating when missing) the file and brings its schema up to date. Refuses, without
    /// changing a byte, a damaged file, a newer one and one that is not a store of this schema
    /// (another program's tables, or our version without our tables and columns).
    static StoreResult<std::unique_ptr<StoreContext>> open(const QString &filePath,
                                                           const StoreSchema &schema);
    ~StoreContext() override;

    QString filePath() const { return m_filePath; }
    const StoreSchema &schema() const { return *m_schema; }

    /// Stages a new record.
    template <class T> void insert(const T &record) {
        stageWrite(RecordTraits<T>::table(), Staged::insert, record.id,
                   [record](QSqlQuery &query) { RecordTraits<T>::bind(query, record); });
    }

    /// Stages the replacement of the stored record with the same id by this value; a record
    /// that is no longer stored by then is left alone.
    template <class T> void update(const T &record) {
        stageWrite(RecordTraits<T>::table(), Staged::update, record.id,
                   [record](QSqlQuery &query) { RecordTraits<T>::bind(query, record); });
    }

    /// Stages the deletion of the record with this id (and of what cascades from it).
    template <class T> void remove(const QUuid &id) {
        stageWrite(RecordTraits<T>::table(), Staged::remove, id, {});
    }
    template <class T> void remove(const T &record) { remove<T>(record.id); }

    /// Stages the deletion of every record of this type.
    template <class T> void removeAll() {
        stageWrite(RecordTraits<T>::table(), Staged::removeAll, QUuid(), {});
    }

    /// Writes everything staged in one transaction. On failure (SaveFailed, also when another
    /// process holds the store's write lock beyond a short wait) nothing is written, the staged
    /// changes stay staged (retry or discardChanges()) and earlier saves are untouched.
    StoreResult<void> save();
    /// Drops every staged change.
    void discardChanges();
    /// Rebuilds the file and empties its write-ahead log, so that nothing of the records
    /// deleted so far can be read from the store's files any more. Staged changes stay staged.
    StoreResult<void> eraseDeletedRecords();
    /// Drops the changes staged after the first `count` (a stagedCount() taken earlier), so one
    /// piece of work can take back its own writes and leave those of others staged.
    void discardChangesAfter(qsizetype count);
    bool hasChanges() const { return !m_staged.empty(); }
    qsizetype stagedCount() const { return qsizetype(m_staged.size()); }

    /// The saved records that match, in the requested order.
    template <class T> StoreResult<QList<T>> fetch(const FetchDescriptor &descriptor = {}) {
        QList<T> rows;
        StoreResult<void> result =
            select(RecordTraits<T>::table(), descriptor, false,
                   [&rows](const QSqlQuery &query) { rows.append(RecordTraits<T>::read(query)); });
        if (!result)
            return result.error();
        return rows;
    }

    /// The saved record with this id, or none.
    template <class T> StoreResult<std::optional<T>> fetchOne(const QUuid &id) {
        FetchDescriptor descriptor;
        descriptor.where.append(Condition::equal(QStringLiteral("id"), id));
        descriptor.limit = 1;
        StoreResult<QList<T>> rows = fetch<T>(descriptor);
        if (!rows)
            return rows.error();
        if (rows->isEmpty())
            return std::optional<T>();
        return std::optional<T>(rows->first());
    }

    /// How many saved records match.
    template <class T> StoreResult<qint64> count(const QList<Condition> &where = {}) {
        return countRows(RecordTraits<T>::table(), where);
    }

signals:
    /// After a successful save, once for each record type whose rows it touched.
    void recordsChanged(lirn::RecordType type);
    /// Just before each recordsChanged, the ids of the records of that type the save wrote, so
    /// that an observer can read back only those; none when it may have touched any of them
    /// (all of the type deleted, or rows deleted along with the record they belong to).
    void recordsWritten(lirn::RecordType type, const std::optional<QSet<QUuid>> &ids);
    /// After every successful save that wrote anything.
    void saved();

private:
    enum class Staged { insert, update, remove, removeAll };
    struct StagedWrite {
        const RecordTable *table;
        Staged kind;
        QUuid id;
        std::function<void(QSqlQuery &)> bind;
    };

    StoreContext(const QString &filePath, const StoreSchema &schema, const QString &connectionName);
    StoreResult<void> openDatabase();
    StoreResult<void> checkIntegrity();
    StoreResult<int> readVersion();
    StoreResult<bool> holdsAnyTable();
    StoreResult<void> migrate();
    StoreResult<void> verifyTables();
    StoreResult<void> useWriteAheadLog();
    StoreResult<void> checkWritable();
    void finishWrites();
    void stageWrite(const RecordTable &table, Staged kind, const QUuid &id,
                    std::function<void(QSqlQuery &)> bind);
    StoreResult<void> applyStaged();
    QSqlQuery *preparedWrite(const RecordTable &table, Staged kind, StoreFailure *failure);
    StoreResult<void> select(const RecordTable &table, const FetchDescriptor &descriptor, bool countOnly,
                             const std::function<void(const QSqlQuery &)> &row);
    StoreResult<qint64> countRows(const RecordTable &table, const QList<Condition> &where);
    StoreFailure failure(StoreError error, const QString &detail) const;

    QString m_filePath;
    const StoreSchema *m_schema;
    QString m_connectionName;
    std::vector<StagedWrite> m_staged;
    // Prepared once and reused for every save; keyed by record type and kind of write.
    std::map<std::pair<RecordType, Staged>, std::unique_ptr<QSqlQuery>> m_writes;
};

} // namespace lirn
