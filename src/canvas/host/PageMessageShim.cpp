#include "canvas/host/PageMessageShim.h"

#include <QFile>

namespace lirn {

QString PageMessageShim::handlerName() {
    return QStringLiteral("lirn");
}

QString PageMessageShim::shimSource() {
    // Bodies are copied as JSON at the moment they are posted, as a structured clone would
    // keep them; a body that cannot be copied (a cycle, a BigInt) is dropped like one the
    // platform could not deliver. The transport may appear a moment after document creation,
    // so the channel is opened as soon as it is there.
    return QStringLiteral(R"JS(
(function () {
  'use strict';
  var existing = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lirn;
  if (existing) { return; }
  var queue = [];
  var target = null;
  function deliver(body) { target.postMessage(body); }
  function flush() { while (target && queue.length > 0) { deliver(queue.shift()); } }
  var handler = Object.freeze({
    postMessage: function (body) {
      var copy;
      try {
        var text = JSON.stringify(body === undefined ? null : body);
        copy = JSON.parse(text === undefined ? 'null' : text);
      } catch (e) {
        return;
      }
      queue.push(copy);
      flush();
    }
  });
  var webkit = window.webkit || {};
  var handlers = webkit.messageHandlers || {};
  Object.defineProperty(handlers, 'lirn', { value: handler, enumerable: true });
  webkit.messageHandlers = handlers;
  window.webkit = webkit;
  var attempts = 0;
  function connect() {
    var transport = window.qt && window.qt.webChannelTransport;
    if (!transport || typeof QWebChannel !== 'function') {
      attempts += 1;
      if (attempts < 2000) { setTimeout(connect, attempts < 100 ? 1 : 20); }
      return;
    }
    new QWebChannel(transport, function (channel) {
      target = channel.objects.lirn || null;
      flush();
    });
  }
  connect();
})();
)JS");
}

QWebEngineScript PageMessageShim::script() {
    QString library;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (file.open(QIODevice::ReadOnly))
        library = QString::fromUtf8(file.readAll());
    QWebEngineScript script;
    script.setName(QStringLiteral("lirn-message-shim"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(library + QStringLiteral("\n") + shimSource());
    return script;
}

} // namespace lirn
