/*
 * Plays a web sign-in over loopback with a script, a pop-up page and a reporting endpoint. The
 * page under test loads the script, whose authorize() opens the pop-up with the opener's origin in
 * the query and the developer token in the fragment. The pop-up posts that token to "/seen", then
 * messages its opener and closes. The handlers read the refusal flag and user token on each
 * request, so a change applies to the next pop-up.
 */
#include "support/WebSignInFake.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lirn::test {

namespace {

// Gets a quoted, escaped script literal by writing a one-element JSON array and cutting off its
// brackets: ["us"] becomes "us".
QByteArray jsString(const QString &text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

// SCRIPT_ORIGIN stands without quotes because the route puts a quoted literal in its place.
// authorize() rejects unless configure() ran first, and it ignores messages from other origins.
// The "musickitloaded" event comes last, when window.MusicKit is already there for its listeners.
const char *kitScript = R"JS(
(function () {
  'use strict';
  var config = null;
  var origin = window.location.origin;
  var instance = {
    isAuthorized: false,
    musicUserToken: '',
    authorize: function () {
      return new Promise(function (resolve, reject) {
        if (!config || !config.developerToken) { reject(new Error('MusicKit is not configured')); return; }
        var address = SCRIPT_ORIGIN + '/authorize?origin=' + encodeURIComponent(origin) +
                      '#developerToken=' + encodeURIComponent(config.developerToken);
        function receive(event) {
          if (event.origin !== SCRIPT_ORIGIN) { return; }
          window.removeEventListener('message', receive);
          var data = event.data || {};
          if (data.musicUserToken) {
            instance.musicUserToken = data.musicUserToken;
            instance.isAuthorized = true;
            resolve(data.musicUserToken);
          } else {
            reject(new Error(data.error || 'AUTHORIZATION_ERROR'));
          }
        }
        window.addEventListener('message', receive);
        var popup = window.open(address, 'applemusic-authorize', 'width=480,height=640');
        if (!popup) { window.removeEventListener('message', receive); reject(new Error('pop-up blocked')); }
      });
    }
  };
  window.MusicKit = {
    configure: function (options) { config = options; return Promise.resolve(instance); },
    getInstance: function () { return instance; }
  };
  document.dispatchEvent(new Event('musickitloaded'));
})();
)JS";

} // namespace

WebSignInFake::WebSignInFake(QObject *parent) : LoopbackHttpServer(parent) {
    route("GET", QStringLiteral("/musickit.js"), [this](const RecordedRequest &) {
        QByteArray script(kitScript);
        // The text must equal the browser's event.origin exactly, or the script drops the pop-up's
        // message.
        script.replace("SCRIPT_ORIGIN", jsString(baseURL().toString()));
        return CannedResponse::bytes(script, "text/javascript");
    });
    // The pop-up reads the developer token from its fragment (which the server never sees) and
    // reports it back through a second request, so a test can check what was configured.
    route("GET", QStringLiteral("/authorize"), [this](const RecordedRequest &request) {
        const QString opener = request.queryValue(QStringLiteral("origin"));
        // The refusal has no musicUserToken, so the script rejects with its error text.
        const QByteArray answer = m_refuse ? QByteArray("{error: 'USER_CANCELLED'}")
                                           : "{musicUserToken: " + jsString(m_musicUserToken) + "}";
        // The POST is synchronous, so the server has recorded the developer token before the
        // opener hears the result. The second postMessage argument limits delivery to the origin
        // that asked.
        const QByteArray page =
            "<!doctype html><html><body><p>Apple Music</p><script>"
            "var token = decodeURIComponent((location.hash.split('developerToken=')[1]) || '');"
            "var x = new XMLHttpRequest(); x.open('POST', '/seen', false); x.send(token);"
            "window.opener.postMessage(" +
            answer + ", " + jsString(opener) +
            ");"
            "window.close();"
            "</script></body></html>";
        return CannedResponse::bytes(page, "text/html; charset=utf-8");
    });
    route("POST", QStringLiteral("/seen"), [this](const RecordedRequest &request) {
        m_lastDeveloperToken = QString::fromUtf8(request.body);
        return CannedResponse::empty(204);
    });
}

} // namespace lirn::test
