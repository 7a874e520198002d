#pragma once

#include "store/CanvasBoard.h"
#include "store/StoreResult.h"

namespace lirn {

class StoreContext;

/// How many saved native cards, zones and connections name this board.
StoreResult<NativeContentCounts> nativeContentCounts(StoreContext &workspace, const QUuid &boardID);

/// CanvasBoard::isUntouched with the board's native records counted from the store; a board
/// whose records cannot be counted counts as touched.
bool isBoardUntouched(StoreContext &workspace, const CanvasBoard &board, const QString &createdName);

} // namespace lirn
