// The log-out reset of the composition root.
#include "app/LirnApp.h"

#include "ai/AISettingsStore.h"
#include "ai/APIKeyStore.h"
#include "ai/CloudLLMClient.h"
#include "app/LirnMainWindow.h"
#include "app/MainMenuBar.h"
#include "app/QuitController.h"
#include "browse/BrowseCaches.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/CanvasTask.h"
#include "canvas/MusicServiceCanvasSource.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/window/PlainText.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace lirn {

void LirnApp::resetLocalData() {
    if (m_resetting || !m_window)
        return;
    auto *confirm =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Log Out & Reset Local Data?"),
                        QStringLiteral("Log Out & Reset Local Data?"), QMessageBox::NoButton, m_window.get());
    confirm->setInformativeText(QStringLiteral(
        "This removes all local boards, cached library data, research cache, preferences, and saved API "
        "keys from this computer, then returns to the initial setup screen."));
    QPushButton *logOut = confirm->addButton(QStringLiteral("Log Out"), QMessageBox::DestructiveRole);
    confirm->addButton(QMessageBox::Cancel);
    confirm->setDefaultButton(QMessageBox::Cancel);
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without a nested event loop; only "Log Out" goes on.
    connect(confirm, &QMessageBox::buttonClicked, this, [this, logOut](QAbstractButton *button) {
        if (button == logOut && !m_resetting)
            m_resetTask.emplace(performReset());
    });
    confirm->open();
}

QCoro::Task<QStringList> LirnApp::performReset() {
    QPointer<LirnApp> self(this);
    m_resetting = true;
    QStringList failures;

    // Everything that could still write is stopped first: the research jobs and the map task,
    // then the quit path lets go of the content, the main content (with its pending saves)
    // leaves, the bridge goes with its previews, and the music service cancels its play, cache
    // and album work. A play request still on its way would otherwise start the previous
    // account's music after the reset.
    m_music->playback()->cancelPlayRequest();
    m_research->cancelAll();
    if (CanvasTask *map = m_bridge->mapTask())
        map->cancel();
    m_quit->setContent(nullptr);
    if (m_menus)
        m_menus->setBridge(nullptr);
    m_window->setContent(nullptr);
    m_bridge.reset();
    m_musicSource.reset();
    m_embedding.reset();
    m_mapPage.reset();
    m_research.reset();
    m_llmClient.reset();
    failures += m_music->resetLocalData();
    m_client->resetStorefront();

    failures += m_storage->resetLocalData();
    // The browse screens' albums, pictures and citation links belong to the account too; loads
    // still under way keep nothing of what they bring.
    resetBrowseCaches();

    m_aiSettings.reset();
    const auto keysDeleted = co_await APIKeyStore::deleteAllAPIKeys();
    if (!self)
        co_return failures;
    if (!keysDeleted)
        failures.append(QStringLiteral("Your AI provider keys in the keychain (%1)")
                            .arg(keychainErrorText(keysDeleted.error())));

    // The Apple Music sign-in is the user's account on this computer: it goes too.
    applemusic::AppleMusicTokenStore *tokens = m_tokens.get();
    const auto cleared = co_await tokens->clear();
    if (!self)
        co_return failures;
    if (!cleared)
        failures.append(QStringLiteral("Your Apple Music sign-in in the keychain (%1)")
                            .arg(keychainErrorText(cleared.error())));

    for (const QString &key : m_defaults->allKeys())
        m_defaults->remove(key);
    m_defaults->setValue(statekeys::setupComplete(), false);
    m_defaults->setValue(statekeys::musicConnected(), false);
    if (!m_defaults->sync() || !m_defaults->removeKeptCopies())
        failures.append(QStringLiteral("Your preferences (%1)").arg(Defaults::standardPath()));

    // Website data of the web views (the sign-in's profile keeps nothing on disk).
    QWebEngineProfile *web = QWebEngineProfile::defaultProfile();
    web->clearHttpCache();
    web->cookieStore()->deleteAllCookies();
    web->clearAllVisitedLinks();

    // The old onboarding state is left to a request it may still be running.
    if (LibrarySetup *old = m_setup) {
        if (old->busy())
            connect(old, &LibrarySetup::busyChanged, old, &QObject::deleteLater);
        else
            old->deleteLater();
    }
    createReplaceableServices();
    showSetup();
    m_resetting = false;
    if (!failures.isEmpty())
        showResetFailures(failures);
    emit resetFinished(failures);
    co_return failures;
}

void LirnApp::showResetFailures(const QStringList &failures) {
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"),
                                  QStringLiteral("Some local data could not be removed."), QMessageBox::Ok,
                                  m_window.get());
    alert->setInformativeText(
        QStringLiteral("Lirn removed everything else. These are still on this computer:\n• ") +
        failures.join(QStringLiteral("\n• ")));
    alert->setObjectName(QStringLiteral("resetFailures"));
    showPlainTexts(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

} // namespace lirn
