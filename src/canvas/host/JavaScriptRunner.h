#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace lirn {

/// The outcome of one awaited script evaluation.
struct JavaScriptResult {
    /// The script threw, or the evaluation could not be completed (the page went away).
    bool failed = false;
    /// The script's value as the web view converts it (text, number, bool, list, map);
    /// invalid when the script gave nothing (undefined); a null QVariant of type
    /// std::nullptr_t when it gave null.
    QVariant value;
};

/// Evaluates scripts in the page. The bridge reaches the page only through this, so the
/// scripts it sends can be read back in tests. The web view's own runner is
/// WebViewJavaScriptRunner; it lives as a child of its view, so a bridge that holds it weakly
/// loses it when the view goes.
class JavaScriptRunner : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const JavaScriptResult &)>;

    explicit JavaScriptRunner(QObject *parent = nullptr);
    ~JavaScriptRunner() override;

    /// Starts evaluating the script; nothing waits for it and its result is never looked at.
    virtual void runScript(const QString &script) = 0;
    /// Evaluates the script and calls done exactly once with its outcome, also when the page
    /// goes away first (then failed is true).
    virtual void evaluateScript(const QString &script, Completion done) = 0;
    /// The widget that shows the page: where native menus pop up and where the keyboard focus
    /// goes. Null when there is none (a runner without a view).
    virtual QWidget *viewWidget() const = 0;
};

} // namespace lirn
