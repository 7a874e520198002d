#pragma once

#include "store/RecordType.h"

#include <QList>
#include <QString>

namespace lirn {

struct RecordTable;

/// A schema version as kept in the file's user_version: major * 10000 + minor * 100 + patch.
constexpr int schemaVersionCode(int major, int minor, int patch) {
    return major * 10000 + minor * 100 + patch;
}

/// One numbered step of a store's schema; the pending steps run in order inside one write transaction.
struct StoreMigration {
    int number;
    int version; ///< the schema version the step brings the file to
    QList<const char *> statements;
};

/// The record types a store keeps and the numbered steps that build its tables.
struct StoreSchema {
    QString name;
    QList<RecordType> types;
    QList<StoreMigration> migrations;

    bool holds(RecordType type) const { return types.contains(type); }
    int currentVersion() const { return migrations.isEmpty() ? 0 : migrations.last().version; }

    /// Boards, their native records, legacy evidence and embeddings, lens-pole embeddings.
    static const StoreSchema &workspace();
    /// Evidence, card embeddings, the import marker and finding provenance.
    static const StoreSchema &knowledge();
};

/// The table of a record type (shared by both stores where both keep it).
const RecordTable &recordTable(RecordType type);

} // namespace lirn
