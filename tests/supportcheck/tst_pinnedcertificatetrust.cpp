// A page's trust in a loopback server's certificate made for the run, in a real web page against
// a real TLS server on loopback: that certificate is let through, any other is refused.

#include "support/AppleMusicFake.h"
#include "support/LoopbackCertificate.h"
#include "support/LoopbackHttpServer.h"
#include "support/PinnedCertificateTrust.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

#include <unistd.h>

using namespace lirn;
using lirn::test::AppleMusicFake;
using lirn::test::LoopbackCertificate;
using lirn::test::LoopbackHttpServer;
using lirn::test::PinnedCertificateTrust;
using lirn::test::RecordedRequest;

namespace {

/// "loaded:<width>" or "failed", as an <img> of a secure page saw the image at that address.
QString loadImage(QWebEnginePage &page, const QUrl &address) {
    // The spy is made before the script runs, so a title set early is still recorded.
    QSignalSpy titles(&page, &QWebEnginePage::titleChanged);
    page.runJavaScript(QStringLiteral("(function(){var i=new Image();"
                                      "i.onload=function(){document.title='loaded:'+i.naturalWidth;};"
                                      "i.onerror=function(){document.title='failed';};"
                                      "i.src='%1';})()")
                           .arg(address.toString()));
    // The script reports through the page title, so this waits until the title is neither empty
    // nor the starting "ready". Each wait ends at the next title change or after 20 seconds;
    // "timeout" matches no expected row and so fails the comparison.
    while (page.title().isEmpty() || page.title() == u"ready") {
        if (!titles.wait(20000))
            return QStringLiteral("timeout");
    }
    return page.title();
}

} // namespace

class PinnedCertificateTrustTest : public QObject {
    Q_OBJECT
private slots:
    void decidesByTheCertificateAlone_data();
    void decidesByTheCertificateAlone();
};

void PinnedCertificateTrustTest::decidesByTheCertificateAlone_data() {
    QTest::addColumn<bool>("serverHasThePinned");
    QTest::addColumn<bool>("pinSomething");
    QTest::addColumn<QString>("seen");
    QTest::newRow("the certificate made for the run loads") << true << true << "loaded:40";
    QTest::newRow("another certificate for the same address is refused") << false << true << "failed";
    // Here the server does present the pinned certificate, but the trust is given an empty
    // fingerprint.
    QTest::newRow("with nothing pinned every certificate is refused") << true << false << "failed";
}

void PinnedCertificateTrustTest::decidesByTheCertificateAlone() {
    QFETCH(bool, serverHasThePinned);
    QFETCH(bool, pinSomething);
    QFETCH(QString, seen);
    const LoopbackCertificate pinned;
    const LoopbackCertificate other;
    QVERIFY(pinned.isValid() && other.isValid());
    // With equal fingerprints the row for another certificate would prove nothing.
    QVERIFY(pinned.fingerprint() != other.fingerprint());
    LoopbackHttpServer server((serverHasThePinned ? pinned : other).serverConfiguration());
    QVERIFY(server.isListening());
    // Skipping empty parts drops the piece before the leading slash: "/image/thumb/1/40x30bb.jpg"
    // becomes "image", "thumb", "1", "40x30bb.jpg".
    server.setFallback([](const RecordedRequest &request) {
        return AppleMusicFake::artworkImage(request.path.split(u'/', Qt::SkipEmptyParts));
    });

    // A profile of its own per row: the engine remembers a certificate it was told to accept.
    QWebEngineProfile profile;
    // Declared after the profile so that it is destroyed first; a page must not outlive its
    // profile.
    QWebEnginePage page(&profile);
    PinnedCertificateTrust trust(pinSomething ? pinned.fingerprint() : QByteArray());
    trust.watch(&page);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    // The title "ready" is the value loadImage waits to see replaced. The https base address gives
    // the document a secure origin without being fetched itself.
    page.setHtml(QStringLiteral("<!doctype html><title>ready</title>"),
                 QUrl(QStringLiteral("https://canvas.lirn.invalid/")));
    QVERIFY(loaded.wait(20000));

    QCOMPARE(loadImage(page, server.url(QStringLiteral("/image/thumb/1/40x30bb.jpg"))), seen);
    // The counts tie the result to the certificate decision: a loaded row needs an acceptance and
    // no refusal, a failed row the reverse. An image that failed for some other reason would leave
    // the refused count at 0 and fail the row.
    QCOMPARE(trust.acceptedCount() > 0, seen.startsWith(u"loaded"));
    QCOMPARE(trust.refusedCount() > 0, !seen.startsWith(u"loaded"));
}

int main(int argc, char **argv) {
    // Set before the QApplication is constructed, since the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium will not start its sandbox as root, so a root run has to turn it off.
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    PinnedCertificateTrustTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pinnedcertificatetrust.moc"
