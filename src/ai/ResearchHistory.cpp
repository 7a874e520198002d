/*
 * Reads, extends and queries the research payloads that each board keeps as JSON bytes in its
 * researchHistory. Bytes are decoded through parseHistory, so the methods after it can take a
 * successful result to be an array of objects. entries and store work on one board and report its
 * damaged history as a failure, while rows and sharedSources also walk the other boards and skip a
 * history that doesn't parse. Nothing is cached between calls: each one fetches from the
 * StoreContext it is given, and only store writes.
 */
#include "ai/ResearchHistory.h"

#include "store/CanvasBoard.h"
#include "store/StoreContext.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace lirn {

namespace {

// The stored bytes as an array of objects, or the reason they are not one.
const ResearchHistoryFailure damagedHistory{ResearchHistoryError::damaged, QString(), std::nullopt};

// Keeping the StoreFailure inside matters for the text shown: message() prefers it to the fixed
// text of storeFailed.
ResearchHistoryFailure storeFailure(const StoreFailure &failure) {
    return ResearchHistoryFailure{ResearchHistoryError::storeFailed, QString(), failure};
}

Result<QJsonArray, ResearchHistoryFailure> parseHistory(const std::optional<QByteArray> &bytes) {
    // A board without bytes has an empty history, which is no failure. Bytes that are present but
    // empty go on to the parser and come back as unreadable.
    if (!bytes)
        return QJsonArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return ResearchHistoryFailure{ResearchHistoryError::unreadable, error.errorString(), std::nullopt};
    if (!document.isArray())
        return damagedHistory;
    const QJsonArray array = document.array();
    // One entry that is not an object fails the whole history, so callers may use toObject() on
    // the entries without checking.
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            return damagedHistory;
    }
    return array;
}

Result<QList<CanvasBoard>, ResearchHistoryFailure> allBoards(StoreContext &store) {
    auto boards = store.fetch<CanvasBoard>();
    if (!boards)
        return storeFailure(boards.error());
    return boards.value();
}

} // namespace

Result<QJsonArray, ResearchHistoryFailure> ResearchHistory::entries(StoreContext &store,
                                                                    const QUuid &boardID) {
    auto board = store.fetchOne<CanvasBoard>(boardID);
    if (!board)
        return storeFailure(board.error());
    // A missing board reads as an empty history here, whereas store() reports boardGone, because a
    // payload would then have nowhere to go.
    if (!board.value())
        return QJsonArray();
    return parseHistory(board.value()->researchHistory);
}

Result<void, ResearchHistoryFailure> ResearchHistory::store(StoreContext &store, const QUuid &boardID,
                                                            const QJsonObject &payload) {
    auto fetched = store.fetchOne<CanvasBoard>(boardID);
    if (!fetched)
        return storeFailure(fetched.error());
    if (!fetched.value())
        return ResearchHistoryFailure{ResearchHistoryError::boardGone, QString(), std::nullopt};
    const CanvasBoard original = *fetched.value();
    // Parsing comes before anything is staged, so a history that can't be read is returned as a
    // failure and its bytes are not overwritten.
    auto history = parseHistory(original.researchHistory);
    if (!history)
        return history.error();
    QJsonArray updated = history.value();
    updated.prepend(payload);

    // The change is made on a copy, since the untouched original is needed again if the save
    // fails.
    CanvasBoard changed = original;
    changed.researchHistory = QJsonDocument(updated).toJson(QJsonDocument::Compact);
    store.update(changed);
    auto saved = store.save();
    if (!saved) {
        // A failed save keeps its changes staged: stage the kept history after them, so no
        // later save writes the result that was reported as not stored.
        store.update(original);
        return storeFailure(saved.error());
    }
    return Result<void, ResearchHistoryFailure>();
}

Result<QJsonArray, ResearchHistoryFailure> ResearchHistory::rows(StoreContext &store,
                                                                 const QUuid &researchBoardID) {
    auto own = entries(store, researchBoardID);
    if (!own)
        return own.error();
    QJsonArray rows = own.value();
    auto boards = allBoards(store);
    if (!boards)
        return boards.error();
    for (const CanvasBoard &board : boards.value()) {
        if (board.id == researchBoardID)
            continue;
        auto history = parseHistory(board.researchHistory);
        if (!history) // another board's unreadable history is left out
            continue;
        for (const QJsonValue &value : history.value()) {
            QJsonObject entry = value.toObject();
            if (!entry.value(QStringLiteral("run")).isObject())
                continue;
            QJsonObject run = entry.value(QStringLiteral("run")).toObject();
            // The insert replaces the run's passes, or adds an empty array where the run had none;
            // the stored history keeps its own.
            run.insert(QStringLiteral("passes"), QJsonArray());
            entry.insert(QStringLiteral("run"), run);
            entry.insert(QStringLiteral("otherBoard"), board.name);
            rows.append(entry);
        }
    }
    return rows;
}

Result<QJsonArray, ResearchHistoryFailure> ResearchHistory::sharedSources(StoreContext &store,
                                                                          const QUuid &researchBoardID) {
    auto boards = allBoards(store);
    if (!boards)
        return boards.error();
    // The hash finds a source by its ID, and the list beside it keeps the order of first sight,
    // which a QHash does not.
    QHash<QString, QJsonObject> sources;
    QStringList order;
    for (const CanvasBoard &board : boards.value()) {
        if (board.id == researchBoardID)
            continue;
        auto history = parseHistory(board.researchHistory);
        if (!history)
            continue;
        for (const QJsonValue &entry : history.value()) {
            const QJsonValue list = entry.toObject().value(QStringLiteral("sources"));
            for (const QJsonValue &value : list.toArray()) {
                const QJsonObject source = value.toObject();
                const QJsonValue sourceID = source.value(QStringLiteral("sourceID"));
                if (!sourceID.isString())
                    continue;
                const QString key = sourceID.toString();
                if (!sources.contains(key))
                    order.append(key);
                // The first object seen for an ID supplies the fields, and later ones add only
                // their board's name. If boards A and B both list s1, the result is A's object
                // with boards [A, B].
                QJsonObject merged = sources.value(key, source);
                QJsonArray names = merged.value(QStringLiteral("boards")).toArray();
                // A board that lists the source in several entries is named once.
                if (!names.contains(board.name))
                    names.append(board.name);
                merged.insert(QStringLiteral("boards"), names);
                sources.insert(key, merged);
            }
        }
    }
    QJsonArray result;
    for (const QString &key : order)
        result.append(sources.value(key));
    return result;
}

} // namespace lirn
