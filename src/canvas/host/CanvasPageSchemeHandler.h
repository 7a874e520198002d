#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace lirn {

/// Serves the canvas page itself under "lirn-page://canvas/index.html", for a page too large
/// to be loaded from a string (the web engine turns such a string into a data address, which
/// is limited to 2 MB).
class CanvasPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static QByteArray schemeName();
    /// The page's address under the scheme.
    static QUrl pageURL();
    /// Declares the scheme to the web engine; must run before the QApplication is constructed.
    static void registerScheme();

    explicit CanvasPageSchemeHandler(QByteArray html, QObject *parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QByteArray m_html;
};

} // namespace lirn
