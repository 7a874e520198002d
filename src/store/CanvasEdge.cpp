/*
 * Builds a new connection with its own id and creation time, taking both end ids as given without
 * looking the cards up.
 */
#include "store/CanvasEdge.h"

#include "core/Clock.h"

namespace lirn {

CanvasEdge::CanvasEdge(const QUuid &sourceNodeID, const QUuid &targetNodeID, const QString &label,
                       bool isAIGenerated, std::optional<QUuid> boardID)
    : id(QUuid::createUuid()), sourceNodeID(sourceNodeID), targetNodeID(targetNodeID), label(label),
      isAIGenerated(isAIGenerated), createdAt(Clock::now()), boardID(boardID) {}

} // namespace lirn
