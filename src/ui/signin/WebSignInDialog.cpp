#include "ui/signin/WebSignInDialog.h"

#include "ui/signin/WebSignInReceiver.h"
#include "ui/window/WindowPlacement.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace lirn::signin {

namespace {

QString webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// A text as a JavaScript string literal that cannot end the script element.
QString scriptString(const QString &text) {
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    return json.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

void allowSignInPopups(QWebEnginePage *page) {
    // The sign-in opens its own window and talks back to its opener.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

} // namespace

QString WebSignInDialog::pageSource(const QUrl &scriptURL, const QPalette &colors) {
    const bool dark =
        colors.color(QPalette::Window).lightness() < colors.color(QPalette::WindowText).lightness();
    return QStringLiteral(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Apple Music sign-in</title>
<style>:root{color-scheme:%3}body{font:14px sans-serif;margin:24px;color:%2;background:%4}</style></head>
<body><p id="status">Connecting to Apple Music…</p>
<script>
(function () {
  'use strict';
  var host = null;
  function say(text) { document.getElementById('status').textContent = text; }
  function fail(text) { say(text); if (host) { host.failed(String(text)); } }
  function start() {
    var kit = window.MusicKit;
    if (!kit || typeof kit.configure !== 'function') { fail('The Apple Music sign-in did not load.'); return; }
    Promise.resolve(kit.configure({ developerToken: host.developerToken, app: { name: 'Lirn', build: '1' } }))
      .then(function () { say('Waiting for the Apple Music sign-in window…'); return kit.getInstance().authorize(); })
      .then(function (token) {
        if (!token) { fail('Apple Music did not hand over a sign-in.'); return; }
        say('Signed in.');
        host.authorized(String(token));
      })
      .catch(function (error) {
        fail('The Apple Music sign-in failed: ' + (error && error.message ? error.message : String(error)));
      });
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.signIn;
    var script = document.createElement('script');
    script.src = %1;
    script.onload = start;
    script.onerror = function () { fail('The Apple Music sign-in could not be reached.'); };
    document.head.appendChild(script);
  });
})();
</script></body></html>)HTML")
        .arg(scriptString(scriptURL.toString(QUrl::FullyEncoded)), colors.color(QPalette::WindowText).name(),
             dark ? QStringLiteral("dark") : QStringLiteral("light"), colors.color(QPalette::Window).name());
}

WebSignInDialog::WebSignInDialog(QUrl scriptURL, QString developerToken, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sign In to Apple Music"));
    resize(520, 420);
    // Takes the app's palette now (a window opened over a themed one gets it when polished), so
    // the page below is drawn in the app's colours rather than the platform's.
    ensurePolished();
    m_profile = new QWebEngineProfile(this); // off the record: nothing stays on disk
    m_view = new QWebEngineView(this);
    auto *page = new QWebEnginePage(m_profile, m_view);
    allowSignInPopups(page);
    m_view->setPage(page);

    QWebEngineScript channelLibrary;
    channelLibrary.setName(QStringLiteral("qwebchannel"));
    channelLibrary.setSourceCode(webChannelLibrary());
    channelLibrary.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelLibrary.setWorldId(QWebEngineScript::MainWorld);
    page->scripts().insert(channelLibrary);

    m_receiver = new WebSignInReceiver(std::move(developerToken), this);
    auto *channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("signIn"), m_receiver);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    connect(page, &QWebEnginePage::newWindowRequested, this, &WebSignInDialog::openPopup);
    connect(m_receiver, &WebSignInReceiver::tokenReceived, this, [this](const QString &token) {
        m_musicUserToken = token;
        if (m_popup)
            m_popup->close();
        emit musicUserTokenReceived();
        accept();
    });
    connect(m_receiver, &WebSignInReceiver::signInFailed, this, &WebSignInDialog::showFailure);

    // Our page takes the script's origin, so the script and its pop-up see one origin.
    const QUrl base = scriptURL.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    page->setBackgroundColor(palette().color(QPalette::Window));
    page->setHtml(pageSource(scriptURL, palette()), base);
}

WebSignInDialog::~WebSignInDialog() {
    // Pages must go before the profile they use.
    delete m_popup;
    delete m_view;
}

QString WebSignInDialog::errorText() const {
    return m_status->isVisible() || !m_status->text().isEmpty() ? m_status->text() : QString();
}

void WebSignInDialog::showFailure(const QString &message) {
    m_status->setText(message.isEmpty() ? QStringLiteral("The Apple Music sign-in failed.") : message);
    m_status->show();
}

void WebSignInDialog::openPopup(QWebEngineNewWindowRequest &request) {
    if (m_popup) {
        // One sign-in window at a time: reuse it.
        request.openIn(m_popup->page());
        m_popup->raise();
        return;
    }
    // A window of the dialog's own, so it takes the app's palette and stays over the dialog.
    auto *popup = new QWebEngineView(this);
    popup->setWindowFlag(Qt::Window);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->ensurePolished();
    popup->setWindowTitle(QStringLiteral("Apple Music"));
    auto *page = new QWebEnginePage(m_profile, popup);
    allowSignInPopups(page);
    // What shows until the sign-in page paints its own.
    page->setBackgroundColor(popup->palette().color(QPalette::Window));
    popup->setPage(page);
    connect(page, &QWebEnginePage::windowCloseRequested, popup, &QWidget::close);
    const QRect geometry = request.requestedGeometry();
    popup->resize(geometry.isValid() && !geometry.isEmpty() ? geometry.size() : QSize(480, 640));
    // Centred on the main window and kept on its screen: where the page asks for it, the
    // window may lie partly off the screen.
    centreOnMainWindow(popup, this);
    m_popup = popup;
    request.openIn(page);
    popup->show();
    emit popupOpened();
}

} // namespace lirn::signin
