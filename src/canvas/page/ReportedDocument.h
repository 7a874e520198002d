#pragma once

#include <QDateTime>
#include <QString>

namespace lirn {

struct CanvasBoard;

/// Puts a document the page reported on its board record: the text verbatim and the card
/// count; the board counts as changed (updatedAt = now) only when the user edited it, so a
/// board that was merely opened keeps its place among the boards.
void applyReportedDocument(CanvasBoard &board, const QString &snapshotJSON, qint64 itemCount, bool edited,
                           const QDateTime &now);

} // namespace lirn
