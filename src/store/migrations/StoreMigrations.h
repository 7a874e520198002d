#pragma once

#include "store/StoreSchema.h"

namespace lirn::migrations {

/// The numbered schema steps of each store.
QList<StoreMigration> workspace();
QList<StoreMigration> knowledge();

// Tables both stores declare, written once so that the two copies cannot drift apart.
const char *evidenceTable();
const char *evidenceSubjectIndex();
const char *evidenceInfluencedIndex();
const char *musicEmbeddingTable();
const char *musicEmbeddingKeyIndex();

} // namespace lirn::migrations
