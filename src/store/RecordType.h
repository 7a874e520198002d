#pragma once

#include <QMetaType>

namespace lirn {

/// The kinds of records the two stores keep; change signals name them.
enum class RecordType {
    canvasBoard,
    canvasNode,
    canvasZone,
    canvasEdge,
    influenceEvidence,
    musicEmbedding,
    axisPoleEmbedding,
    knowledgeImport,
    findingOrigin,
};

} // namespace lirn

Q_DECLARE_METATYPE(lirn::RecordType)
