// Listening state and research activity on the page.

#include "canvas/ListeningStore.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/PageScriptEncoding.h"
#include "core/IDText.h"

namespace lirn {

// Hands the store a complete new history object on each call: the heard list carries over from
// earlier calls, while "last" and "remaining" hold only this call's values.
void TldrawCanvasBridge::recordListening(const QUuid &boardID, const QString &shapeID,
                                         const QList<QMap<QString, QString>> &remaining) {
    ListeningStore store(*m_defaults);
    QStringList heard = store.heard(boardID);
    // Keeps the order of first hearing without duplicates: with [a, b] stored, hearing a again
    // leaves [a, b] and sets "last" to a, while hearing c gives [a, b, c].
    if (!heard.contains(shapeID))
        heard.append(shapeID);

    QJsonArray remainingArray;
    for (const auto &entry : remaining) {
        QJsonObject object;
        for (auto it = entry.begin(); it != entry.end(); ++it)
            object.insert(it.key(), it.value());
        remainingArray.append(object);
    }
    store.setHistory(boardID, QJsonObject{{QStringLiteral("heard"), QJsonArray::fromStringList(heard)},
                                          {QStringLiteral("last"), shapeID},
                                          {QStringLiteral("remaining"), remainingArray}});

    // A queue can play on after its board was left; its progress is then only stored, and
    // loadBoard() sends it when that board is shown again.
    if (m_currentBoardID == boardID)
        sendListeningState(boardID);
}

QStringList TldrawCanvasBridge::heardShapeIDs(const QUuid &boardID) const {
    return ListeningStore(*m_defaults).heard(boardID);
}

void TldrawCanvasBridge::sendListeningState(const QUuid &boardID) {
    // Each stored value is read on its own and bad entries are skipped, so one value the page
    // cannot take never keeps the rest from it.
    const ListeningStore store(*m_defaults);
    const QJsonObject state{{QStringLiteral("board"), idText(boardID)},
                            {QStringLiteral("history"), store.history(boardID)},
                            {QStringLiteral("views"), store.views(boardID)},
                            {QStringLiteral("later"), store.listenLater()}};
    const auto json = pagescript::jsonValueText(state);
    if (!json)
        return;
    evaluateFireAndForget(QStringLiteral("window.lirnBridge?.listeningState(") + *json + QLatin1Char(')'));
}

void TldrawCanvasBridge::saveListening(const std::optional<QJsonValue> &payload) {
    if (!payload || !payload->isObject() || !m_currentBoardID)
        return;
    const QJsonObject object = payload->toObject();
    const QJsonValue board = object.value(QStringLiteral("board"));
    // A late message from a board just left must not overwrite the current board's views.
    if (!board.isString() || board.toString() != idText(*m_currentBoardID))
        return;

    // Only lists that can be sent back unchanged are stored; a bad list leaves the stored one.
    ListeningStore store(*m_defaults);
    // An absent key leaves its stored list alone, so the page may report either list by itself.
    // Views are kept per board, "later" is one list for all boards.
    if (object.contains(QStringLiteral("views")))
        store.setViews(*m_currentBoardID, object.value(QStringLiteral("views")));
    if (object.contains(QStringLiteral("later")))
        store.setListenLater(object.value(QStringLiteral("later")));
}

// The signal depends on a changed list, the script does not: loadBoard() passes m_canvasJobs back
// in to mark the jobs of the board it has just shown.
void TldrawCanvasBridge::setCanvasJobs(const QList<ResearchJob> &jobs) {
    if (m_canvasJobs != jobs) {
        m_canvasJobs = jobs;
        emit canvasJobsChanged();
    }
    if (!m_isReady)
        return;

    QJsonArray activity;
    for (const ResearchJob &job : m_canvasJobs) {
        if (job.boardID != m_currentBoardID)
            continue;
        QJsonObject entry{{QStringLiteral("nodes"), QJsonArray::fromStringList(job.nodeIDs)}};
        if (job.edgeID)
            entry.insert(QStringLiteral("edge"), *job.edgeID);
        activity.append(entry);
    }
    // An empty array is sent too, so the page learns that the board's last job is gone.
    if (const auto json = pagescript::jsonValueText(activity))
        evaluateFireAndForget(QStringLiteral("window.lirnBridge?.setActivity(") + *json + QLatin1Char(')'));
}

} // namespace lirn
