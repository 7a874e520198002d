#pragma once

#include <QWebEnginePage>

namespace lirn {

/// The canvas page's QWebEnginePage: it stays on the canvas (links and forms never navigate the
/// main frame away; the page opens links through its own message) and reports the page's
/// console lines.
class CanvasWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit CanvasWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

signals:
    void consoleMessage(int level, const QString &message, int lineNumber, const QString &sourceID);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
};

} // namespace lirn
