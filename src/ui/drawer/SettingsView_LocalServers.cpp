// The local servers of the AI provider group: which detected server the endpoint points at,
// switching to one, and the scans (on showing, on rescan, and after a switch to the local
// provider, when the found server fills an empty endpoint and an unoffered model).

#include "ai/AIProviderKind.h"
#include "ai/AISettingsStore.h"
#include "ai/LocalAIDetector.h"
#include "core/Defaults.h"
#include "ui/drawer/SettingsView.h"

namespace lirn {

std::optional<DetectedLocalServer> SettingsView::currentLocalServer() const {
    const QString endpoint = m_ai ? m_ai->customBaseURL() : QString();
    for (const DetectedLocalServer &server : m_detectedLocal) {
        const QString marker =
            server.id == QStringLiteral("ollama") ? QStringLiteral(":11434") : QStringLiteral(":1234");
        if (endpoint.contains(marker))
            return server;
    }
    if (m_detectedLocal.isEmpty())
        return std::nullopt;
    return m_detectedLocal.first();
}

void SettingsView::useLocalServer(const DetectedLocalServer &server) {
    if (!m_ai)
        return;
    m_ai->setProvider(AIProviderKind::customOpenAI);
    m_ai->setCustomBaseURL(server.endpointURL);
    if (!server.models.isEmpty())
        m_ai->setModel(server.models.first());
    m_editingModel = false;
    syncProvider();
}

void SettingsView::scanLocalServers() {
    startScan(false);
}

void SettingsView::startScan(bool adoptServer) {
    if (!m_defaults)
        return;
    m_scanningLocal = true;
    syncProvider();
    const int generation = ++m_scanGeneration;
    QCoro::connect(LocalAIDetector::detect(*m_defaults), this,
                   [this, generation, adoptServer](const QList<DetectedLocalServer> &servers) {
                       // Scans are not serialised: the list stored last wins.
                       m_detectedLocal = servers;
                       if (generation == m_scanGeneration)
                           m_scanningLocal = false;
                       // After a switch to the local provider: an empty endpoint takes the
                       // server's, and a model it does not offer gives way to its first one.
                       if (adoptServer && m_ai) {
                           if (const std::optional<DetectedLocalServer> server = currentLocalServer()) {
                               if (m_ai->customBaseURL().isEmpty())
                                   m_ai->setCustomBaseURL(server->endpointURL);
                               if (!server->models.isEmpty() && !server->models.contains(m_ai->model()))
                                   m_ai->setModel(server->models.first());
                           }
                       }
                       syncProvider();
                       emit scanFinished();
                   });
}

void SettingsView::providerChanged() {
    m_editingKey = false;
    m_showKey = false;
    m_editingModel = false;
    syncProvider();
    if (m_ai && m_ai->provider() == AIProviderKind::customOpenAI)
        startScan(true);
}

} // namespace lirn
