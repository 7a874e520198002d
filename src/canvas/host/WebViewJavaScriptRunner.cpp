/*
 * Sends scripts to a view's page and resumes each awaiting caller at most once. The wrapped script
 * returns a small tagged object, which is read back as a value, an undefined result or a failure.
 * The record of a waiting call is shared by the runner's list and the page's callback, so the
 * page's answer or the runner's destruction, whichever comes first, completes it.
 */
#include "canvas/host/WebViewJavaScriptRunner.h"

#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace lirn {

struct WebViewJavaScriptRunner::Pending {
    Completion done;
    bool called = false;

    void finish(const JavaScriptResult &result) {
        if (called)
            return;
        // Set before the callback runs, so a second finish() reached from inside it does nothing.
        called = true;
        Completion callback = std::move(done);
        done = nullptr;
        if (callback)
            callback(result);
    }
};

WebViewJavaScriptRunner::WebViewJavaScriptRunner(QWebEngineView *view)
    : JavaScriptRunner(view), m_view(view) {}

WebViewJavaScriptRunner::~WebViewJavaScriptRunner() {
    // The page will not answer any more: each waiting caller resumes once, with a failure.
    auto pending = std::move(m_pending);
    for (const auto &entry : pending)
        entry->finish({true, {}});
}

void WebViewJavaScriptRunner::runScript(const QString &script) {
    if (!m_view)
        return;
    m_view->page()->runJavaScript(script, 0);
}

QString WebViewJavaScriptRunner::wrapAwaitedScript(const QString &expression) {
    // "u" marks an undefined value, which the web engine could not tell apart from a throw.
    return QStringLiteral("(function(){try{const v=(") + expression +
           QStringLiteral(");return v===undefined?{u:true}:{v:v};}catch(e){return {e:true};}})()");
}

JavaScriptResult WebViewJavaScriptRunner::unwrapAwaitedResult(const QVariant &answer) {
    // A script that does not parse never reaches the wrapper's catch and brings no map back, so it
    // counts as failed.
    if (answer.typeId() != QMetaType::QVariantMap)
        return {true, {}};
    const QVariantMap map = answer.toMap();
    if (map.contains(QStringLiteral("e")))
        return {true, {}};
    if (map.contains(QStringLiteral("u")))
        return {false, {}};
    if (!map.contains(QStringLiteral("v")))
        return {true, {}};
    QVariant value = map.value(QStringLiteral("v"));
    // Null gets a value of its own, so callers can tell it from undefined, which gives an empty
    // variant.
    if (!value.isValid() || value.isNull())
        value = QVariant::fromValue(nullptr);
    return {false, value};
}

void WebViewJavaScriptRunner::evaluateScript(const QString &script, Completion done) {
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    if (!m_view) {
        pending->finish({true, {}});
        return;
    }
    m_pending.push_back(pending);
    QPointer<WebViewJavaScriptRunner> self(this);
    m_view->page()->runJavaScript(wrapAwaitedScript(script), 0, [self, pending](const QVariant &answer) {
        // Once the runner is gone its list must not be touched; its destructor has already
        // finished this entry, so the call below does nothing.
        if (self) {
            auto &list = self->m_pending;
            list.erase(std::remove(list.begin(), list.end(), pending), list.end());
        }
        pending->finish(unwrapAwaitedResult(answer));
    });
}

QWidget *WebViewJavaScriptRunner::viewWidget() const {
    return m_view.data();
}

} // namespace lirn
