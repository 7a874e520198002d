/*
 * Keeps the native side of the canvas page: the runner that evaluates scripts in it, the state
 * that goes with it, and the helpers that play previews. attachView() or attachRunner() connects a
 * page; without one, scripts are dropped or answered as failed. Most setters ignore an unchanged
 * value and store a new one before emitting, so a slot that reads back sees the new state. The
 * result mix is also kept in the defaults and restored on construction.
 */
#include "canvas/TldrawCanvasBridge.h"

#include "canvas/CanvasMusicSource.h"
#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge_Private.h"
#include "canvas/host/WebViewJavaScriptRunner.h"
#include "canvas/page/PageScriptEncoding.h"
#include "canvas/preview/CanvasPairedRecordings.h"
#include "canvas/preview/CanvasPreviewPlayer.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QWebEngineView>

#include <coroutine>

namespace lirn {

namespace {

const QString kResultMixKey = QStringLiteral("lirn.resultMix");

/// Awaits one evaluation through a runner; resumes exactly once, also when the runner answers
/// at once, and also when the runner or the owner goes first (then as a failed evaluation), so
/// no caller is left suspended for the life of the process.
class ScriptAwaiter {
public:
    ScriptAwaiter(QObject *owner, JavaScriptRunner *runner, QString script)
        : m_owner(owner), m_runner(runner), m_script(std::move(script)) {}

    // Without a runner there is nothing to wait for; await_resume() then reports the failure.
    bool await_ready() const noexcept { return !m_runner; }

    bool await_suspend(std::coroutine_handle<> handle) {
        // The callbacks hold the state, not the awaiter, so an answer that arrives after the
        // awaiter has gone still finds valid memory.
        auto state = m_state;
        state->handle = handle;
        const auto gone = [state] { state->finish({true, {}}); };
        // Each side is its own context: the connection lasts exactly as long as that side.
        state->runnerGone = QObject::connect(m_runner.data(), &QObject::destroyed, m_runner.data(), gone);
        if (m_owner)
            state->ownerGone = QObject::connect(m_owner.data(), &QObject::destroyed, m_owner.data(), gone);
        m_runner->evaluateScript(m_script,
                                 [state](const JavaScriptResult &result) { state->finish(result); });
        // The runner answered during the call. finish() did not resume, because suspended was
        // still false; returning false lets the coroutine carry on at once with the stored result.
        if (state->done)
            return false;
        // Set only after the check above; from here on finish() has to resume the coroutine
        // itself.
        state->suspended = true;
        return true;
    }

    JavaScriptResult await_resume() const {
        // Reached when await_ready() skipped the suspension for want of a runner; the true marks a
        // failed evaluation.
        if (!m_state->done)
            return {true, {}};
        return m_state->result;
    }

private:
    struct State {
        std::coroutine_handle<> handle;
        JavaScriptResult result;
        QMetaObject::Connection runnerGone;
        QMetaObject::Connection ownerGone;
        bool done = false;
        bool suspended = false;

        void finish(const JavaScriptResult &outcome) {
            // The first outcome wins: the answer, the end of the runner or the end of the owner.
            // Later ones are ignored, so the handle is resumed at most once.
            if (done)
                return;
            done = true;
            result = outcome;
            QObject::disconnect(runnerGone);
            QObject::disconnect(ownerGone);
            // Comes last, because the resumed coroutine reads the result and may then destroy the
            // awaiter.
            if (suspended)
                handle.resume();
        }
    };

    QPointer<QObject> m_owner;
    QPointer<JavaScriptRunner> m_runner;
    QString m_script;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

// A value outside the two cases gives an empty text.
QString canvasBridgeErrorText(CanvasBridgeError error) {
    switch (error) {
    case CanvasBridgeError::boardDocumentUnreadable:
        return QStringLiteral("This board's saved canvas could not be opened. It has been kept unchanged.");
    case CanvasBridgeError::snapshotRefused:
        return QStringLiteral(
            "The canvas sent a board that could not be stored. The saved board is kept unchanged.");
    }
    return {};
}

TldrawCanvasBridge::TldrawCanvasBridge(Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(&defaults) {
    // A missing or unknown stored name leaves the mix at its initial value and is not overwritten
    // here.
    if (auto stored = curateEntityMixFromRawValue(m_defaults->string(kResultMixKey)))
        m_resultMix = *stored;
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    copyToClipboard = [](const QString &text) {
        // The clipboard pointer can be null, and the copy is then skipped.
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
        }
    };
}

TldrawCanvasBridge::~TldrawCanvasBridge() {
    // A map task waiting for its turn ends now instead of staying suspended for good.
    if (m_mapTask)
        m_mapTask->cancel();
    // The playback helpers hold the bridge; let them go while it is still whole.
    m_previewPlayer.reset();
    m_pairedRecordings.reset();
}

// ---- The page connection ------------------------------------------------------------------

void TldrawCanvasBridge::attachView(QWebEngineView *view) {
    if (!view) {
        attachRunner(nullptr);
        return;
    }
    // A runner is looked for among the view's direct children first, so attaching the same view
    // again reuses it, and attachRunner() then sees no change and emits nothing.
    auto *runner = view->findChild<WebViewJavaScriptRunner *>(QString(), Qt::FindDirectChildrenOnly);
    if (!runner)
        runner = new WebViewJavaScriptRunner(view);
    attachRunner(runner);
}

void TldrawCanvasBridge::attachRunner(JavaScriptRunner *runner) {
    if (m_runner.data() == runner)
        return;
    m_runner = runner;
    emit webViewChanged();
}

JavaScriptRunner *TldrawCanvasBridge::javaScriptRunner() const {
    return m_runner.data();
}

QWidget *TldrawCanvasBridge::webView() const {
    return m_runner ? m_runner->viewWidget() : nullptr;
}

void TldrawCanvasBridge::setIsReady(bool ready) {
    if (m_isReady == ready)
        return;
    m_isReady = ready;
    emit isReadyChanged();
}

void TldrawCanvasBridge::runScript(const QString &script) {
    evaluateFireAndForget(script);
}

// True means only that the script was handed to a runner; whether it ran without error is not
// reported.
bool TldrawCanvasBridge::evaluateFireAndForget(const QString &script) {
    if (!m_runner)
        return false;
    m_runner->runScript(script);
    return true;
}

QCoro::Task<JavaScriptResult> TldrawCanvasBridge::evaluateScript(QString script) {
    // The bridge is passed as owner, so a caller still waiting when it is destroyed resumes with a
    // failed result. That happens from QObject's destructor, when the bridge's own members are
    // already gone, so such a caller must not use the bridge after a failure without checking that
    // it still exists.
    co_return co_await ScriptAwaiter(this, m_runner.data(), std::move(script));
}

// ---- State --------------------------------------------------------------------------------

void TldrawCanvasBridge::setResultMix(CurateEntityMix mix) {
    // Stored on every write, changed or not.
    m_defaults->setValue(kResultMixKey, curateEntityMixRawValue(mix));
    if (m_resultMix == mix)
        return;
    m_resultMix = mix;
    emit resultMixChanged();
}

void TldrawCanvasBridge::setSelectedCards(const QList<WebCanvasCard> &cards) {
    // The comparison includes order, so the same cards in another order count as a change.
    if (m_selectedCards == cards)
        return;
    m_selectedCards = cards;
    emit selectedCardsChanged();
}

void TldrawCanvasBridge::setSelectedEdge(const std::optional<WebCanvasEdgeSelection> &edge) {
    if (m_selectedEdge == edge)
        return;
    m_selectedEdge = edge;
    emit selectedEdgeChanged();
}

std::optional<QUuid> TldrawCanvasBridge::pendingBoardLoadID() const {
    // None here means that no load is pending, which differs from a pending load with a false
    // value in pendingBoardLoadIsDark().
    if (!m_pendingBoardLoad)
        return std::nullopt;
    return m_pendingBoardLoad->board.id;
}

std::optional<bool> TldrawCanvasBridge::pendingBoardLoadIsDark() const {
    if (!m_pendingBoardLoad)
        return std::nullopt;
    return m_pendingBoardLoad->isDark;
}

void TldrawCanvasBridge::setMapVisible(bool visible) {
    if (m_mapVisible == visible)
        return;
    m_mapVisible = visible;
    emit mapVisibleChanged();
}

void TldrawCanvasBridge::setSidePanels(const PageSidePanels &panels) {
    if (m_sidePanels == panels)
        return;
    m_sidePanels = panels;
    emit sidePanelsChanged();
}

void TldrawCanvasBridge::setMapTask(std::shared_ptr<CanvasTask> task) {
    if (m_mapTask == task)
        return;
    // The task replaced here is not cancelled; whoever wants it stopped has to call cancel() on
    // it.
    m_mapTask = std::move(task);
    emit mapTaskChanged();
}

void TldrawCanvasBridge::setBrowseVisible(bool visible) {
    if (m_browseVisible == visible)
        return;
    m_browseVisible = visible;
    emit browseVisibleChanged();
}

void TldrawCanvasBridge::setBoardVisible(bool visible) {
    if (m_boardVisible != visible) {
        m_boardVisible = visible;
        emit boardVisibleChanged();
    }
    // Runs even when the flag did not change, so calling the setter again with the same value
    // repeats the sync.
    syncBoardInert();
}

CanvasMusicSource *TldrawCanvasBridge::previewService() const {
    return m_previewService.data();
}

void TldrawCanvasBridge::setPreviewService(CanvasMusicSource *service) {
    m_previewService = service;
    // Emitted on every call, also when the same service is set again.
    emit previewServiceChanged();
}

void TldrawCanvasBridge::setPreviewPlayer(std::unique_ptr<CanvasPreviewPlayer> player) {
    // The old player is stopped before the assignment below destroys it. A null player is
    // accepted, and previews then do nothing.
    if (m_previewPlayer)
        m_previewPlayer->stopPreview();
    m_previewPlayer = std::move(player);
}

void TldrawCanvasBridge::setPairedRecordings(std::unique_ptr<CanvasPairedRecordings> matcher) {
    // Takes ownership and destroys the previous matcher; unlike the state setters, it emits no
    // signal.
    m_pairedRecordings = std::move(matcher);
}

void TldrawCanvasBridge::startPreview(const WebCanvasCard &card) {
    // Without a player the request is dropped, not kept for a player set later.
    if (m_previewPlayer)
        m_previewPlayer->startPreview(card);
}

void TldrawCanvasBridge::stopPreview() {
    if (m_previewPlayer)
        m_previewPlayer->stopPreview();
}

} // namespace lirn
