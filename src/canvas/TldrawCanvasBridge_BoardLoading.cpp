// Board loading: the stored document or the seed layout, the pending load and the theme.

#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasBridge_Private.h"
#include "canvas/page/BoardDocumentCheck.h"
#include "canvas/page/PageScriptEncoding.h"
#include "core/IDText.h"

namespace lirn {

void TldrawCanvasBridge::loadBoard(const CanvasBoard &board, std::optional<bool> isDark) {
    // A document that cannot be written into the script would reach the page as null, and the
    // empty board the page then shows would be saved over the real one. Refuse it up front.
    // The same for a document nested deeper than the page can write back: it could be shown
    // and edited, but no edit would ever be reported.
    std::optional<QString> document;
    if (board.tldrawSnapshotJSON) {
        if (BoardDocumentCheck::nestingDepth(*board.tldrawSnapshotJSON) > BoardDocumentCheck::maximumDepth) {
            refuseBoardLoad(board.id);
            return;
        }
        document = pagescript::stringLiteral(*board.tldrawSnapshotJSON);
        if (!document) {
            refuseBoardLoad(board.id);
            return;
        }
    }

    if (m_mapTask)
        m_mapTask->cancel();
    setMapVisible(false);
    if (m_currentBoardID && *m_currentBoardID != board.id) {
        // The page posts what it still holds of the board it leaves; that may arrive later.
        m_leavingBoardID = m_currentBoardID;
        m_pendingDropScripts.clear();
    }
    setCurrentBoard(board.id);
    m_shownBoard = std::make_unique<CanvasBoard>(board);

    if (!m_isReady || !m_runner) {
        auto pending = std::make_unique<PendingBoardLoad>();
        pending->board = board;
        pending->isDark = isDark.value_or(false);
        setPendingBoardLoad(std::move(pending));
        return;
    }

    if (isDark)
        setTheme(*isDark);
    stopPreview();

    const bool hadError = !m_boardLoadError.isEmpty();
    m_failedBoardID.reset();
    setBoardLoadError(QString());
    if (hadError)
        syncBoardInert();

    const QString id = pagescript::stringLiteral(idText(board.id)).value_or(QStringLiteral("\"\""));
    QString documentArgument = QStringLiteral("null");
    QString seedArgument = QStringLiteral("undefined");
    if (document) {
        documentArgument = *document;
    } else if (nativeRecords) {
        const BoardNativeRecords records = nativeRecords(board.id);
        if (!records.nodes.isEmpty()) {
            if (const auto layout = SeedLayout::build(records)) {
                if (const auto seed = pagescript::jsonValueText(*layout))
                    seedArgument = *seed;
            }
        }
    }

    evaluateFireAndForget(QStringLiteral("window.lirnBridge?.loadBoard(") + id + QStringLiteral(", ") +
                          documentArgument + QStringLiteral(", ") + seedArgument + QLatin1Char(')'));
    sendListeningState(board.id);
    setCanvasJobs(m_canvasJobs);
}

void TldrawCanvasBridge::refuseBoardLoad(const QUuid &boardID) {
    const QString message = canvasBridgeErrorText(CanvasBridgeError::boardDocumentUnreadable);
    m_failedBoardID = boardID;
    if (!m_isReady || !m_runner) {
        // Nothing is on the page yet: drop what was waiting, so no other board appears in
        // place of this one.
        if (m_pendingBoardLoad)
            setPendingBoardLoad(nullptr);
        setCurrentBoard(std::nullopt);
    }
    // Otherwise the page keeps the board it shows, with its own id, and stays inert while the
    // error is up, so nothing is edited under the wrong tab.
    setBoardLoadError(message);
    syncBoardInert();
    emit boardLoadFailed(boardID, message);
}

void TldrawCanvasBridge::forgetBoard(const QUuid &boardID) {
    if (m_leavingBoardID == boardID)
        m_leavingBoardID.reset();
    if (m_failedBoardID == boardID) {
        m_failedBoardID.reset();
        setBoardLoadError(QString());
        syncBoardInert();
    }
    if (m_currentBoardID != boardID)
        return;
    if (m_pendingBoardLoad)
        setPendingBoardLoad(nullptr);
    m_shownBoard.reset();
    m_pendingDropScripts.clear();
    // The page still shows the board and may report it once more (its view as the home comes
    // over it): that report is the board's, taken as from a board being left.
    m_leavingBoardID = boardID;
    setCurrentBoard(std::nullopt);
}

void TldrawCanvasBridge::restoreShownBoard(bool isDark) {
    if (!m_shownBoard || m_pendingBoardLoad || m_isReady)
        return;
    const CanvasBoard board = *m_shownBoard;
    loadBoard(board, isDark);
}

void TldrawCanvasBridge::setTheme(bool isDark) {
    if (!m_isReady)
        return;
    evaluateFireAndForget(isDark ? QStringLiteral("window.lirnBridge?.setTheme('dark')")
                                 : QStringLiteral("window.lirnBridge?.setTheme('light')"));
}

void TldrawCanvasBridge::setReduceMotion(bool reduce) {
    m_reduceMotion = reduce;
    if (!m_isReady)
        return;
    evaluateFireAndForget(reduce ? QStringLiteral("window.lirnBridge?.setReduceMotion(true)")
                                 : QStringLiteral("window.lirnBridge?.setReduceMotion(false)"));
}

void TldrawCanvasBridge::setCurrentBoard(std::optional<QUuid> boardID) {
    if (m_researchBoardID != boardID) {
        m_researchBoardID = boardID;
        emit researchBoardIDChanged();
    }
    if (m_currentBoardID != boardID) {
        m_currentBoardID = boardID;
        emit currentBoardIDChanged();
    }
}

void TldrawCanvasBridge::setPendingBoardLoad(std::unique_ptr<PendingBoardLoad> pending) {
    m_pendingBoardLoad = std::move(pending);
    emit pendingBoardLoadChanged();
}

void TldrawCanvasBridge::setBoardLoadError(const QString &text) {
    if (m_boardLoadError == text)
        return;
    m_boardLoadError = text;
    emit boardLoadErrorChanged();
}

} // namespace lirn
