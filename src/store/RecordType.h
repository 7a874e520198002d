#pragma once

#include <QMetaType>

namespace lirn {

/// The kinds of records the two stores keep; change signals name them.
enum class RecordType {
    CanvasBoard,
    CanvasNode,
    CanvasZone,
    CanvasEdge,
    InfluenceEvidence,
    MusicEmbedding,
    AxisPoleEmbedding,
    KnowledgeImport,
    FindingOrigin,
};

} // namespace lirn

Q_DECLARE_METATYPE(lirn::RecordType)
