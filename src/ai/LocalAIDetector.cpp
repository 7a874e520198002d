#include "ai/LocalAIDetector.h"

#include "ai/AISettingsKeys.h"
#include "ai/LocalServerListing.h"
#include "core/Defaults.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace lirn {

namespace {

constexpr int requestTimeoutMs = 1200;
constexpr int resourceTimeoutMs = 1800;

QString loopback(int port, const QString &path) {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

// The status and body of an HTTP answer, or nothing.
QCoro::Task<std::optional<LocalServerAnswer>> probe(QString address) {
    const QUrl url(address);
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    QTimer limit;
    limit.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    QObject::connect(&limit, &QTimer::timeout, raw, [raw] { raw->abort(); });
    limit.start(resourceTimeoutMs);
    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status still came from a server; the error for it is no failure here.
    if (!status.isValid() || (reply->error() != QNetworkReply::NoError && status.toInt() < 400))
        co_return std::nullopt;
    co_return LocalServerAnswer{status.toInt(), reply->readAll()};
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
