#pragma once

#include "store/CanvasBoard.h"
#include "store/CanvasEdge.h"
#include "store/CanvasNode.h"
#include "store/CanvasZone.h"
#include "store/StoreResult.h"

namespace lirn {

class StoreContext;

/// A board's native cards, zones and connections.
struct NativeContent {
    QList<CanvasNode> nodes;
    QList<CanvasZone> zones;
    QList<CanvasEdge> edges;
};

/// The saved native records of a board (for its seed layout), each list oldest first.
StoreResult<NativeContent> fetchNativeContent(StoreContext &workspace, const QUuid &boardID);

/// How many saved native cards, zones and connections name this board.
StoreResult<NativeContentCounts> nativeContentCounts(StoreContext &workspace, const QUuid &boardID);

/// CanvasBoard::isUntouched with the board's native records counted from the store; a board
/// whose records cannot be counted counts as touched.
bool isBoardUntouched(StoreContext &workspace, const CanvasBoard &board, const QString &createdName);

} // namespace lirn
