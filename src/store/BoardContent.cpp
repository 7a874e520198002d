/*
 * Counts or loads the cards, zones and connections saved for one board, and uses the counts to
 * decide whether the board is still untouched. Each kind is queried in turn by the same board
 * condition, and the first query to fail ends the call with its error, so callers never get a
 * partial result.
 */
#include "store/BoardContent.h"

#include "store/StoreContext.h"

namespace lirn {

StoreResult<NativeContentCounts> nativeContentCounts(StoreContext &workspace, const QUuid &boardID) {
    const QList<Condition> onBoard{Condition::equal(QStringLiteral("boardID"), boardID)};
    NativeContentCounts counts;
    StoreResult<qint64> nodes = workspace.count<CanvasNode>(onBoard);
    if (!nodes)
        return nodes.error();
    StoreResult<qint64> zones = workspace.count<CanvasZone>(onBoard);
    if (!zones)
        return zones.error();
    StoreResult<qint64> edges = workspace.count<CanvasEdge>(onBoard);
    if (!edges)
        return edges.error();
    return NativeContentCounts{*nodes, *zones, *edges};
}

StoreResult<NativeContent> fetchNativeContent(StoreContext &workspace, const QUuid &boardID) {
    FetchDescriptor onBoard;
    onBoard.where = {Condition::equal(QStringLiteral("boardID"), boardID)};
    // Sorts ascending by creation time; the one descriptor serves all three queries, so each of
    // the record types needs both fields.
    onBoard.sortBy = {{QStringLiteral("createdAt"), true}};
    NativeContent content;
    StoreResult<QList<CanvasNode>> nodes = workspace.fetch<CanvasNode>(onBoard);
    if (!nodes)
        return nodes.error();
    StoreResult<QList<CanvasZone>> zones = workspace.fetch<CanvasZone>(onBoard);
    if (!zones)
        return zones.error();
    StoreResult<QList<CanvasEdge>> edges = workspace.fetch<CanvasEdge>(onBoard);
    if (!edges)
        return edges.error();
    // The lists are moved out of their results, which are not read again.
    return NativeContent{std::move(*nodes), std::move(*zones), std::move(*edges)};
}

bool isBoardUntouched(StoreContext &workspace, const CanvasBoard &board, const QString &createdName) {
    // The record's own tests first; the store is asked only when they all pass.
    if (!board.isUntouched(createdName, {}))
        return false;
    StoreResult<NativeContentCounts> counts = nativeContentCounts(workspace, board.id);
    // A failed count must not pass for an empty board, so the answer is the cautious one.
    if (!counts)
        return false;
    // A single record of any kind is enough: counts of 0, 0 and 1 make the board touched.
    return counts->nodes == 0 && counts->zones == 0 && counts->edges == 0;
}

} // namespace lirn
