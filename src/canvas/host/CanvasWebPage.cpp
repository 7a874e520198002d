/*
 * Filters main-frame navigation and turns console output into a signal.
 */
#include "canvas/host/CanvasWebPage.h"

namespace lirn {

CanvasWebPage::CanvasWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

bool CanvasWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) {
    // Only clicked links and submitted forms in the main frame are refused; subframes, reloads and
    // navigation started by script get the base class's decision.
    if (isMainFrame && (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void CanvasWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int lineNumber, const QString &sourceID) {
    emit consoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}

} // namespace lirn
