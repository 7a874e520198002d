#pragma once

#include "canvas/host/JavaScriptRunner.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <functional>

namespace lirn::test {

/// A script runner without a page: keeps every script it is given and answers awaited ones
/// from a function, on the next turn of the event loop as a web view would.
class RecordingJavaScriptRunner : public JavaScriptRunner {
public:
    using Answer = std::function<JavaScriptResult(const QString &script)>;

    explicit RecordingJavaScriptRunner(QWidget *view = nullptr, QObject *parent = nullptr)
        : JavaScriptRunner(parent), m_view(view) {}

    QStringList scripts;
    Answer answer = [](const QString &) { return JavaScriptResult{}; };

    void runScript(const QString &script) override { scripts.append(script); }
    void evaluateScript(const QString &script, Completion done) override {
        scripts.append(script);
        const JavaScriptResult result = answer(script);
        QTimer::singleShot(0, this, [done, result] { done(result); });
    }
    QWidget *viewWidget() const override { return m_view.data(); }

    /// The scripts given since the last call, then forgets them.
    QStringList take() {
        QStringList taken = scripts;
        scripts.clear();
        return taken;
    }

private:
    QPointer<QWidget> m_view;
};

/// Sets what a web engine test needs before the application object exists.
inline void prepareWebEngineEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_UNIX
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

} // namespace lirn::test
