#pragma once

#include <QString>
#include <QWebEngineScript>

namespace lirn {

/// The script that gives the canvas page its message channel to the application: it defines
/// window.webkit.messageHandlers.lirn.postMessage(body) at document creation, copies each body
/// as JSON when it is posted, queues the messages until the web channel is connected, then
/// delivers them, in order, to the channel object "lirn".
class PageMessageShim {
public:
    /// The name of the channel object and of the message handler.
    static QString handlerName();
    /// The shim's own part (without the web channel library).
    static QString shimSource();
    /// The web channel library followed by the shim, for the page's main world at document
    /// creation, main frame only.
    static QWebEngineScript script();
};

} // namespace lirn
