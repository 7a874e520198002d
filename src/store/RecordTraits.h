#pragma once

#include "store/RecordType.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace lirn {

/// The table that holds one record type; its column names are the record's field names, "id" first.
struct RecordTable {
    RecordType type;
    QString name;
    QStringList columns;
    /// Record types whose rows go when a row of this table is deleted (foreign-key cascade).
    QList<RecordType> cascades;
};

/// What the store needs of a record type: its table, and how a value is bound and read back.
/// bind() binds every column in table order from position 0; read() reads them from column 0.
template <class T> struct RecordTraits;

} // namespace lirn
