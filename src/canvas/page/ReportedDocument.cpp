/*
 * Copies a reported document's text and card count onto the board record in memory, leaving the
 * saving to the caller.
 */
#include "canvas/page/ReportedDocument.h"

#include "store/CanvasBoard.h"

namespace lirn {

void applyReportedDocument(CanvasBoard &board, const QString &snapshotJSON, qint64 itemCount, bool edited,
                           const QDateTime &now) {
    board.tldrawSnapshotJSON = snapshotJSON;
    board.cachedItemCount = itemCount;
    if (edited)
        board.updatedAt = now;
}

} // namespace lirn
