/*
 * Defines which record types the two stores keep and the migrations that build their tables, and
 * finds the table of a record type.
 */
#include "store/StoreSchema.h"

#include "store/StoredRecords.h"
#include "store/migrations/StoreMigrations.h"

namespace lirn {

const StoreSchema &StoreSchema::workspace() {
    // Built on the first call and kept until the program ends, so a StoreContext can hold its
    // schema by pointer. The migrations must be in ascending order: currentVersion() takes the
    // version of the last.
    static const StoreSchema schema{QStringLiteral("workspace"),
                                    {RecordType::canvasBoard, RecordType::canvasNode, RecordType::canvasZone,
                                     RecordType::canvasEdge, RecordType::influenceEvidence,
                                     RecordType::musicEmbedding, RecordType::axisPoleEmbedding},
                                    migrations::workspace()};
    return schema;
}

const StoreSchema &StoreSchema::knowledge() {
    // Evidence and music embeddings are in both stores and share one RecordTable each, so a change
    // to their columns concerns the migrations of both.
    static const StoreSchema schema{QStringLiteral("knowledge"),
                                    {RecordType::influenceEvidence, RecordType::musicEmbedding,
                                     RecordType::knowledgeImport, RecordType::findingOrigin},
                                    migrations::knowledge()};
    return schema;
}

const RecordTable &recordTable(RecordType type) {
    switch (type) {
    case RecordType::canvasBoard:
        return RecordTraits<CanvasBoard>::table();
    case RecordType::canvasNode:
        return RecordTraits<CanvasNode>::table();
    case RecordType::canvasZone:
        return RecordTraits<CanvasZone>::table();
    case RecordType::canvasEdge:
        return RecordTraits<CanvasEdge>::table();
    case RecordType::influenceEvidence:
        return RecordTraits<InfluenceEvidence>::table();
    case RecordType::musicEmbedding:
        return RecordTraits<MusicEmbedding>::table();
    case RecordType::axisPoleEmbedding:
        return RecordTraits<AxisPoleEmbedding>::table();
    case RecordType::knowledgeImport:
        return RecordTraits<KnowledgeImport>::table();
    case RecordType::findingOrigin:
        return RecordTraits<FindingOrigin>::table();
    }
    // A reference has no empty value, so a type without a case above gets the table of
    // CanvasBoard; a new record type needs its own case.
    return RecordTraits<CanvasBoard>::table();
}

} // namespace lirn
