#pragma once

#include "support/AppleMusicFake.h"
#include "support/LoopbackCertificate.h"
#include "support/OpenAIChatFake.h"
#include "support/PinnedCertificateTrust.h"
#include "support/TempXdg.h"

#include <QUuid>

#include <functional>
#include <memory>

class QWebEnginePage;

namespace lirn {
class ContentView;
class LirnApp;
class TldrawCanvasBridge;
} // namespace lirn

namespace lirn::bench {

/// The real application on throwaway folders: signed in against the loopback Apple Music fake,
/// its research provider pointed at the loopback chat fake, the shared knowledge server off,
/// launched into its main window (offscreen). Needs a QApplication and a private keyring. The
/// fake's artwork comes over TLS, as the service's does, from a certificate made for the run
/// that this program alone trusts (the page through its certificate errors, the app's own
/// downloads as an authority of this process).
class SoakWorld {
public:
    SoakWorld();
    ~SoakWorld();

    /// Stores the tokens and settings, launches the app and waits until the window shows the
    /// page of a first board; false (and why, on stderr) when a step fails.
    bool launch();

    LirnApp &app() const { return *m_app; }
    ContentView &view() const;
    TldrawCanvasBridge &bridge() const;
    QWebEnginePage *page() const;
    test::AppleMusicFake &music() { return *m_music; }
    test::OpenAIChatFake &chat() { return m_chat; }
    /// The server of the artwork, and what the page decided about its certificate.
    test::LoopbackHttpServer &artwork() { return *m_music->artworkServer(); }
    const test::PinnedCertificateTrust &artworkTrust() const { return m_trust; }

    /// Whether the board is the one the page shows, drawn, with no switch under way.
    bool isShowing(const QUuid &boardID) const;
    /// Waits until the board shows; false (reported as work not done) after a minute.
    bool waitUntilShowing(const QUuid &boardID, const QString &step) const;
    /// The number of cards and notes on the page's board; -1 when the page does not answer.
    int pageItemCount() const;

private:
    test::TempXdg m_xdg;
    test::LoopbackCertificate m_certificate;
    test::PinnedCertificateTrust m_trust{m_certificate.fingerprint()};
    std::unique_ptr<test::AppleMusicFake> m_music;
    test::OpenAIChatFake m_chat{QStringLiteral("/api/v1/chat/completions")};
    std::unique_ptr<LirnApp> m_app;
};

/// What a benchmark in the real app does in main: runs this program again inside a private
/// session bus, and there sets up the web engine's environment, the canvas's schemes, the
/// application and a throwaway keyring, then calls run; answers the exit status.
int runInPrivateSession(int argc, char **argv, const std::function<int()> &run);

} // namespace lirn::bench
