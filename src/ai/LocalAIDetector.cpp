#include "ai/LocalAIDetector.h"

#include "ai/AISettingsKeys.h"
#include "core/Defaults.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Every entry must carry its name for the listing to count; empty names are left out.
QStringList names(const QByteArray &body, const QString &listKey, const QString &nameKey) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue list = document.object().value(listKey);
    if (!list.isArray())
        return {};
    QStringList result;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonValue name = entry.toObject().value(nameKey);
        if (!entry.isObject() || !name.isString())
            return {};
        if (!name.toString().isEmpty())
            result.append(name.toString());
    }
    return result;
}

// The body of a 2xx answer, or nothing.
QCoro::Task<std::optional<QByteArray>> probe(QString address) {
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
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() < 200 ||
        status.toInt() >= 300)
        co_return std::nullopt;
    co_return reply->readAll();
}

} // namespace

QCoro::Task<std::optional<DetectedLocalServer>> LocalAIDetector::probeOllama(int port) {
    const int p = port;
    auto bodyTask = probe(loopback(p, QStringLiteral("/api/tags")));
    auto body = co_await bodyTask;
    if (!body)
        co_return std::nullopt;
    co_return DetectedLocalServer{QStringLiteral("ollama"), QStringLiteral("Ollama"),
                                  loopback(p, QStringLiteral("/v1/chat/completions")),
                                  names(*body, QStringLiteral("models"), QStringLiteral("name"))};
}

QCoro::Task<std::optional<DetectedLocalServer>> LocalAIDetector::probeLMStudio(int port) {
    const int p = port;
    auto bodyTask = probe(loopback(p, QStringLiteral("/v1/models")));
    auto body = co_await bodyTask;
    if (!body)
        co_return std::nullopt;
    co_return DetectedLocalServer{QStringLiteral("lmstudio"), QStringLiteral("LM Studio"),
                                  loopback(p, QStringLiteral("/v1/chat/completions")),
                                  names(*body, QStringLiteral("data"), QStringLiteral("id"))};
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
