#pragma once

// The embedding service on a real bridge (its page a recording script runner that answers the
// manifest), real store files, the loopback embedding service and an encyclopedia that knows
// nothing.

#include "canvas/BridgeFixture.h"
#include "knowledge/WikipediaService.h"
#include "platform/network/SharedNetwork.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/EncyclopediaFake.h"
#include "support/GeminiEmbeddingFake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

namespace lirn::test {

inline const QString kTestKey = QStringLiteral("AIza-test&key");

inline WebCanvasManifestItem card(const QString &shape, const QString &kind, const QString &title,
                                  const QString &subtitle, const QString &musicKitID = QString()) {
    WebCanvasManifestItem item;
    item.shapeID = shape;
    item.kind = kind;
    item.title = title;
    item.subtitle = subtitle;
    item.musicKitID = musicKitID;
    item.w = 184;
    item.h = 232;
    return item;
}

struct SonicMapFixture {
    BridgeFixture page;
    std::unique_ptr<LirnStorage> storage;
    GeminiEmbeddingFake gemini;
    EncyclopediaFake encyclopedia;
    WikipediaService wikipedia;
    std::unique_ptr<EmbeddingService> service;
    QList<WebCanvasManifestItem> manifest;
    QString key = kTestKey;
    QStringList statuses;

    SonicMapFixture() {
        auto opened = LirnStorage::open(page.xdg.dataHome());
        Q_ASSERT(opened.ok());
        storage = std::move(opened.value());
        gemini.setExpectedKey(kTestKey);
        page.defaults->setValue(EmbeddingService::baseURLKey(), gemini.baseURL());
        wikipedia.setBaseURL(encyclopedia.baseURL());
        wikipedia.setEnvironmentSource([] {
            QProcessEnvironment environment;
            environment.insert(QStringLiteral("LIRN_KNOWLEDGE_DISABLE"), QStringLiteral("1"));
            return environment;
        });
        service = std::make_unique<EmbeddingService>(*page.defaults, wikipedia, SharedNetwork::application());
        service->setKeySource([this]() -> QCoro::Task<QString> { co_return key; });
        QObject::connect(service.get(), &EmbeddingService::statusMessageChanged, service.get(),
                         [this] { statuses.append(service->statusMessage()); });
        page.runner->answer = [this](const QString &script) {
            if (!script.contains(QLatin1String("getManifest")))
                return JavaScriptResult{};
            QJsonArray items;
            for (const WebCanvasManifestItem &item : manifest)
                items.append(item.toJson());
            return JavaScriptResult{false,
                                    QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))};
        };
    }

    StoreContext &knowledge() { return storage->knowledge(); }
    StoreContext &workspace() { return storage->workspace(); }

    EmbeddingService::MapRequest request(const QString &kind, const QStringList &axes = {}) const {
        EmbeddingService::MapRequest r;
        r.id = QStringLiteral("map-1");
        r.kind = kind;
        r.axes = axes;
        for (const WebCanvasManifestItem &item : manifest)
            r.ids.insert(item.shapeID);
        return r;
    }

    void map(const EmbeddingService::MapRequest &r) {
        QCoro::waitFor(service->handleMapRequest(r, page.bridge.get(), nullptr, &knowledge(), &workspace()));
    }

    /// The map replies the page was given, in order.
    QList<QJsonObject> replies() const { return calls(QStringLiteral("mapResult")); }

    QList<QJsonObject> calls(const QString &function) const {
        const QString prefix = QStringLiteral("window.lirnBridge?.") + function + QLatin1Char('(');
        QList<QJsonObject> found;
        for (const QString &script : page.runner->scripts)
            if (script.startsWith(prefix))
                found.append(QJsonDocument::fromJson(script.mid(prefix.size()).chopped(1).toUtf8()).object());
        return found;
    }
};

} // namespace lirn::test
