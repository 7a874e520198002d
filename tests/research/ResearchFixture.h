#pragma once

#include "../canvas/BridgeFixture.h"
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "canvas/BridgeResearchPage.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/KnowledgeServerFake.h"
#include "support/OpenAIChatFake.h"
#include "support/SignedInMusicService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace lirn::test {

/// The research service as the application composes it: the real bridge (scripts answered by
/// a recording runner), real store files with a board on screen, the real music service signed
/// in against the Apple Music fake, OpenRouter pointed at the loopback chat fake and the shared
/// knowledge server at its fake. Start with start(); a failed step fails the running test.
struct ResearchFixture {
    BridgeFixture page;
    QTemporaryDir dir;
    std::unique_ptr<LirnStorage> storage;
    SignedInMusicService music;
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
        page.bridge->loadBoard(board);
        page.runner->answer = [](const QString &script) {
            if (script.startsWith(QLatin1String("JSON.stringify(window.lirnBridge?.researchContext(")))
                return JavaScriptResult{false,
                                        QVariant(QStringLiteral(R"({"entities":[],"references":[]})"))};
            return JavaScriptResult{};
        };
        music.start(*page.defaults, keychainService);
        if (QTest::currentTestFailed())
            return;
        page.defaults->setValue(AISettingsKeys::openRouterBaseURL(), QString(chat.baseURL() + u'/'));
        chat.setExpectedKey(QStringLiteral("or-key"));
        settings = std::make_unique<AISettingsStore>(*page.defaults);
        settle();
        settings->setProvider(AIProviderKind::openRouter);
        settings->setApiKey(QStringLiteral("or-key"));
        settle();
        client = std::make_unique<CloudLLMClient>(*page.defaults, SharedNetwork::application());
        service = std::make_unique<OmbrelResearchService>(*client, *settings, workspace(), knowledge(),
                                                          researchPage(), music.service.get());
    }

    void settle() {
        if (settings->keychainBusy()) {
            QSignalSpy spy(settings.get(), &AISettingsStore::keychainSettled);
            QVERIFY(spy.wait(10000));
        }
    }

    StoreContext &workspace() const { return storage->workspace(); }
    std::shared_ptr<ResearchPageContext> researchPage() const {
        return std::make_shared<BridgeResearchPage>(*page.bridge, workspace());
    }
    StoreContext &knowledge() const { return storage->knowledge(); }

    /// The researchResult payloads the page received since the last call.
    QList<QJsonObject> takeResults() {
        QList<QJsonObject> results;
        const QString prefix = QStringLiteral("window.lirnBridge?.researchResult(");
        for (const QString &script : page.runner->take()) {
            if (!script.startsWith(prefix))
                continue;
            const QString json = script.mid(prefix.size(), script.lastIndexOf(u')') - prefix.size());
            results.append(QJsonDocument::fromJson(json.toUtf8()).object());
        }
        return results;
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
