/*
 * Answers requests for one fixed address with the HTML held in memory, and fails the others as not
 * found.
 */
#include "canvas/host/CanvasPageSchemeHandler.h"

#include "canvas/host/CanvasUrlSchemes.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace lirn {

QByteArray CanvasPageSchemeHandler::schemeName() {
    return QByteArrayLiteral("lirn-page");
}

QUrl CanvasPageSchemeHandler::pageURL() {
    return QUrl(QStringLiteral("lirn-page://canvas/index.html"));
}

void CanvasPageSchemeHandler::registerScheme() {
    registerSecureHostScheme(schemeName());
}

CanvasPageSchemeHandler::CanvasPageSchemeHandler(QByteArray html, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_html(std::move(html)) {}

void CanvasPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    const QUrl url = job->requestUrl();
    // Only host and path are compared, so an address with a query or fragment still gets the page.
    if (url.host() != pageURL().host() || url.path() != pageURL().path()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Owned by the job, so the buffer stays alive while the reply is being read.
    auto *body = new QBuffer(job);
    body->setData(m_html);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=UTF-8"), body);
}

} // namespace lirn
