/*
 * Registers the artwork and page schemes through one shared helper, so both get the same syntax
 * and flags.
 */
#include "canvas/host/CanvasUrlSchemes.h"

#include "canvas/host/CanvasPageSchemeHandler.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"

#include <QWebEngineUrlScheme>

namespace lirn {

void registerSecureHostScheme(const QByteArray &name) {
    // An unknown name yields a scheme with an empty name, so a non-empty one means it is already
    // registered.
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
