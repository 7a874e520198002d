#pragma once

#include "canvas/host/JavaScriptRunner.h"

#include <QPointer>

#include <memory>
#include <vector>

class QWebEngineView;

namespace lirn {

/// Runs scripts in a QWebEngineView's page, in the page's main world. Created as a child of
/// the view, so it goes away with it. Awaited scripts are wrapped so that a throw is told
/// apart from an undefined result (the web engine reports both as an empty value), and every
/// completion still pending when the view goes is called with failed = true.
class WebViewJavaScriptRunner : public JavaScriptRunner {
    Q_OBJECT
public:
    explicit WebViewJavaScriptRunner(QWebEngineView *view);
    ~WebViewJavaScriptRunner() override;

    void runScript(const QString &script) override;
    void evaluateScript(const QString &script, Completion done) override;
    QWidget *viewWidget() const override;

    /// The script actually evaluated for an awaited call of the given expression.
    static QString wrapAwaitedScript(const QString &expression);
    /// Reads the wrapper's answer back into an outcome.
    static JavaScriptResult unwrapAwaitedResult(const QVariant &answer);

private:
    struct Pending;
    QPointer<QWebEngineView> m_view;
    std::vector<std::shared_ptr<Pending>> m_pending;
};

} // namespace lirn
