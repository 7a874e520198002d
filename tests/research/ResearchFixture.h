#pragma once

#include "../ai/FakeResearchPage.h"
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "core/Defaults.h"
#include "music/MusicServiceResearchCatalog.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/KnowledgeServerFake.h"
#include "support/OpenAIChatFake.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace lirn::test {

/// The research service on its two ports: a plain page (a board shown, the research context
/// answered, every result and generation kept) and the catalog of the real music service
/// signed in against the Apple Music fake; real store files, OpenRouter pointed at the loopback
/// chat fake and the shared knowledge server at its fake. Start with start(); a failed step
/// fails the running test. What the bridge makes of these calls is tested with the bridge.
struct ResearchFixture {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    std::shared_ptr<FakeResearchPage> page = std::make_shared<FakeResearchPage>();
    QTemporaryDir dir;
    std::unique_ptr<LirnStorage> storage;
    SignedInMusicService music;
    std::shared_ptr<ResearchCatalog> catalog;
    OpenAIChatFake chat{QStringLiteral("/api/v1/chat/completions")};
    KnowledgeServerFake knowledgeServer;
    std::unique_ptr<AISettingsStore> settings;
    std::unique_ptr<CloudLLMClient> client;
    std::unique_ptr<OmbrelResearchService> service;
    CanvasBoard board{QStringLiteral("Jazz"), QString(), QStringLiteral("square.grid.2x2")};
    CanvasBoard other{QStringLiteral("Other"), QString(), QStringLiteral("square.grid.2x2")};

    void start(const QString &keychainService) {
        qputenv("LIRN_KNOWLEDGE_URL", knowledgeServer.baseURL().toString().toUtf8());
        qunsetenv("LIRN_KNOWLEDGE_DISABLE");
        qunsetenv("LIRN_KNOWLEDGE_CONTRIBUTE");
        auto opened = LirnStorage::open(dir.path());
        QVERIFY(opened.ok());
        storage = std::move(opened.value());
        workspace().insert(board);
        workspace().insert(other);
        QVERIFY(workspace().save().ok());
        page->store = &workspace();
        page->contextAnswer = QStringLiteral(R"({"entities":[],"references":[]})");
        page->show(board.id);
        music.start(defaults, keychainService);
        if (QTest::currentTestFailed())
            return;
        catalog = std::make_shared<MusicServiceResearchCatalog>(music.service.get());
        defaults.setValue(AISettingsKeys::openRouterBaseURL(), QString(chat.baseURL() + u'/'));
        chat.setExpectedKey(QStringLiteral("or-key"));
        settings = std::make_unique<AISettingsStore>(defaults);
        settle();
        settings->setProvider(AIProviderKind::openRouter);
        settings->setApiKey(QStringLiteral("or-key"));
        settle();
        client = std::make_unique<CloudLLMClient>(defaults, SharedNetwork::application());
        service = std::make_unique<OmbrelResearchService>(*client, *settings, workspace(), knowledge(), page,
                                                          catalog);
    }

    void settle() {
        if (settings->keychainBusy()) {
            QSignalSpy spy(settings.get(), &AISettingsStore::keychainSettled);
            QVERIFY(spy.wait(10000));
        }
    }

    StoreContext &workspace() const { return storage->workspace(); }
    StoreContext &knowledge() const { return storage->knowledge(); }

    /// The researchResult payloads the page received since the last call.
    QList<QJsonObject> takeResults() {
        QList<QJsonObject> results = page->sent;
        page->sent.clear();
        return results;
    }

    /// The cards the page lists, from the page's own manifest text.
    void listCards(const QString &manifest) {
        page->cards = WebCanvasManifestItem::listFromJson(QJsonDocument::fromJson(manifest.toUtf8()).array())
                          .value_or(QList<WebCanvasManifestItem>());
    }
};

inline WebCanvasCard artistCard(const QString &shapeID, const QString &name, const QString &catalogID) {
    WebCanvasCard card;
    card.shapeID = shapeID;
    card.musicKitID = catalogID;
    card.kind = QStringLiteral("artist");
    card.title = name;
    return card;
}

} // namespace lirn::test
