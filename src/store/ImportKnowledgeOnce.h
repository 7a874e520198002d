#pragma once

#include "store/InfluenceEvidence.h"
#include "store/StoreResult.h"

namespace lirn {

class StoreContext;

/// The knowledge-store copy of an older evidence row: same id, research id, relation text,
/// kind, authors, locator, media type and directness; texts trimmed, empty works and date
/// dropped, name keys and link forms derived again.
InfluenceEvidence copyEvidenceForImport(const InfluenceEvidence &row);

/// Copies the evidence and card embeddings of `source` into `target` and records the import
/// with one KnowledgeImport marker, all in one save. Rows whose id the target already holds are
/// skipped, so running it again never duplicates a row. Nothing in `source` changes.
StoreResult<void> importKnowledgeOnce(StoreContext &source, StoreContext &target);

} // namespace lirn
