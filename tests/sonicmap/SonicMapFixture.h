#pragma once

// The embedding service answering a recording page (it lists the fixture's cards and keeps
// what the map sends), on real store files, the loopback embedding service and an
// encyclopedia that knows nothing.

#include "RecordingMapPage.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "platform/network/SharedNetwork.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/EncyclopediaFake.h"
#include "support/GeminiEmbeddingFake.h"
#include "support/TempXdg.h"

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
    TempXdg xdg;
    std::unique_ptr<Defaults> defaults =
        std::make_unique<Defaults>(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    std::unique_ptr<LirnStorage> storage;
    GeminiEmbeddingFake gemini;
    EncyclopediaFake encyclopedia;
    WikipediaService wikipedia;
    RecordingMapPage page;
    /// The cards the page lists.
    QList<WebCanvasManifestItem> &manifest = page.cards;
    std::unique_ptr<EmbeddingService> service;
    QString key = kTestKey;
    QStringList statuses;

    SonicMapFixture() {
        auto opened = LirnStorage::open(xdg.dataHome());
        Q_ASSERT(opened.ok());
        storage = std::move(opened.value());
        gemini.setExpectedKey(kTestKey);
        defaults->setValue(EmbeddingService::baseURLKey(), gemini.baseURL());
        wikipedia.setBaseURL(encyclopedia.baseURL());
        wikipedia.setEnvironmentSource([] {
            QProcessEnvironment environment;
            environment.insert(QStringLiteral("LIRN_KNOWLEDGE_DISABLE"), QStringLiteral("1"));
            return environment;
        });
        service = serviceFor(page);
        QObject::connect(service.get(), &EmbeddingService::statusMessageChanged, service.get(),
                         [this] { statuses.append(service->statusMessage()); });
    }

    /// A service like the fixture's own (its stores, the loopback services, the fixture's key)
    /// that answers another page.
    std::unique_ptr<EmbeddingService> serviceFor(MapPageContext &other) {
        auto made = std::make_unique<EmbeddingService>(other, nullptr, knowledge(), workspace(), *defaults,
                                                       wikipedia, SharedNetwork::application());
        made->setKeySource([this]() -> QCoro::Task<QString> { co_return key; });
        return made;
    }

    StoreContext &knowledge() { return storage->knowledge(); }
    StoreContext &workspace() { return storage->workspace(); }

    MapRequest request(const QString &kind, const QStringList &axes = {}) const {
        MapRequest r;
        r.id = QStringLiteral("map-1");
        r.kind = kind;
        r.axes = axes;
        for (const WebCanvasManifestItem &item : manifest)
            r.ids.insert(item.shapeID);
        return r;
    }

    void map(const MapRequest &r) { QCoro::waitFor(service->handleMapRequest(r)); }

    /// The map replies the page was given, in order.
    QList<QJsonObject> replies() const { return page.mapResults; }
};

} // namespace lirn::test
