#include "ai/LocalAIDetector.h"

#include "ai/AISettingsKeys.h"
#include "ai/LocalServerListing.h"
#include "core/Defaults.h"
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"

namespace lirn {

namespace {

QString loopback(int port, const QString &path) {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

// The status and body of an HTTP answer, or nothing. Short limits: a server on this computer
// answers at once or not at all.
QCoro::Task<std::optional<LocalServerAnswer>> probe(QString address) {
    const QUrl url(address);
    const std::unique_ptr<NetworkAccess> network = NetworkAccess::onApplicationNetwork();
    auto fetching = network->get(QNetworkRequest(url), ServiceLimits::localServerProbe);
    const NetworkResult reply = co_await std::move(fetching);
    // An HTTP error status still came from a server; the error for it is no failure here.
    if (!reply || !reply->status || (reply->error != QNetworkReply::NoError && *reply->status < 400))
        co_return std::nullopt;
    co_return LocalServerAnswer{*reply->status, reply->body};
}

} // namespace

QCoro::Task<std::optional<DetectedLocalServer>> LocalAIDetector::probeOllama(int port) {
    const int p = port;
    auto answerTask = probe(loopback(p, QStringLiteral("/api/tags")));
    auto answer = co_await answerTask;
    co_return localServerFound(answer, LocalServerListing::ollama,
                               DetectedLocalServer{QStringLiteral("ollama"), QStringLiteral("Ollama"),
                                                   loopback(p, QStringLiteral("/v1/chat/completions"))});
}

QCoro::Task<std::optional<DetectedLocalServer>> LocalAIDetector::probeLMStudio(int port) {
    const int p = port;
    auto answerTask = probe(loopback(p, QStringLiteral("/v1/models")));
    auto answer = co_await answerTask;
    co_return localServerFound(answer, LocalServerListing::lmStudio,
                               DetectedLocalServer{QStringLiteral("lmstudio"), QStringLiteral("LM Studio"),
                                                   loopback(p, QStringLiteral("/v1/chat/completions"))});
}

QCoro::Task<QList<DetectedLocalServer>> LocalAIDetector::detect(const Defaults &defaults) {
    const int ollamaPort =
        int(defaults.integer(AISettingsKeys::ollamaProbePort(), AISettingsDefaults::ollamaProbePort()));
    const int lmStudioPort =
        int(defaults.integer(AISettingsKeys::lmStudioProbePort(), AISettingsDefaults::lmStudioProbePort()));
    // Both probes start before either is awaited, so they run side by side.
    auto ollamaTask = probeOllama(ollamaPort);
    auto lmStudioTask = probeLMStudio(lmStudioPort);
    QList<DetectedLocalServer> found;
    auto ollama = co_await ollamaTask;
    if (ollama)
        found.append(*ollama);
    auto lmStudio = co_await lmStudioTask;
    if (lmStudio)
        found.append(*lmStudio);
    co_return found;
}

} // namespace lirn
