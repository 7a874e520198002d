#include "store/StoreSchema.h"

#include "store/StoredRecords.h"
#include "store/migrations/StoreMigrations.h"

namespace lirn {

const StoreSchema &StoreSchema::workspace() {
    static const StoreSchema schema{QStringLiteral("workspace"),
                                    {RecordType::CanvasBoard, RecordType::CanvasNode, RecordType::CanvasZone,
                                     RecordType::CanvasEdge, RecordType::InfluenceEvidence,
                                     RecordType::MusicEmbedding, RecordType::AxisPoleEmbedding},
                                    migrations::workspace()};
    return schema;
}

const StoreSchema &StoreSchema::knowledge() {
    static const StoreSchema schema{QStringLiteral("knowledge"),
                                    {RecordType::InfluenceEvidence, RecordType::MusicEmbedding,
                                     RecordType::KnowledgeImport, RecordType::FindingOrigin},
                                    migrations::knowledge()};
    return schema;
}

const RecordTable &recordTable(RecordType type) {
    switch (type) {
    case RecordType::CanvasBoard:
        return RecordTraits<CanvasBoard>::table();
    case RecordType::CanvasNode:
        return RecordTraits<CanvasNode>::table();
    case RecordType::CanvasZone:
        return RecordTraits<CanvasZone>::table();
    case RecordType::CanvasEdge:
        return RecordTraits<CanvasEdge>::table();
    case RecordType::InfluenceEvidence:
        return RecordTraits<InfluenceEvidence>::table();
    case RecordType::MusicEmbedding:
        return RecordTraits<MusicEmbedding>::table();
    case RecordType::AxisPoleEmbedding:
        return RecordTraits<AxisPoleEmbedding>::table();
    case RecordType::KnowledgeImport:
        return RecordTraits<KnowledgeImport>::table();
    case RecordType::FindingOrigin:
        return RecordTraits<FindingOrigin>::table();
    }
    return RecordTraits<CanvasBoard>::table();
}

} // namespace lirn
