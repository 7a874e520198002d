/*
 * Registers the canvas's URL schemes with the web engine, through one helper that gives a scheme
 * host syntax and marks it secure and open to cross-origin requests.
 */
#include "canvas/CanvasUrlSchemes.h"

#include "canvas/CanvasPageSchemeHandler.h"
#include "canvas/LirnArtworkSchemeHandler.h"

#include <QWebEngineUrlScheme>

namespace lirn {

void registerSecureHostScheme(const QByteArray &name) {
    // An unknown name yields a default scheme with an empty name, so a second registration stops
    // here.
    if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void registerCanvasUrlSchemes() {
    LirnArtworkSchemeHandler::registerScheme();
    CanvasPageSchemeHandler::registerScheme();
}

} // namespace lirn
