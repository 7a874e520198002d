#pragma once

#include "ai/ResearchHistoryError.h"
#include "core/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace lirn {

class StoreContext;

/// The research history kept on each board (a compact JSON array of research payloads, newest
/// first, never trimmed or rewritten) and the queries the page's history view uses. Main thread
/// only.
class ResearchHistory {
public:
    /// The board's history, newest first; empty when it has none. Fails when the stored bytes
    /// are not a JSON array of objects (they are then left as they are).
    static Result<QJsonArray, ResearchHistoryFailure> entries(StoreContext &store, const QUuid &boardID);
    /// Puts the payload at the front of the board's history and saves; on failure nothing
    /// changes.
    static Result<void, ResearchHistoryFailure> store(StoreContext &store, const QUuid &boardID,
                                                      const QJsonObject &payload);
    /// The research board's entries, then every other board's entries that carry a run record,
    /// with the run's passes emptied and "otherBoard" naming that board.
    static Result<QJsonArray, ResearchHistoryFailure> rows(StoreContext &store, const QUuid &researchBoardID);
    /// The sources other boards' histories list, each with "boards": the names of those boards.
    static Result<QJsonArray, ResearchHistoryFailure> sharedSources(StoreContext &store,
                                                                    const QUuid &researchBoardID);
};

} // namespace lirn
