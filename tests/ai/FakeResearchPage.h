#pragma once

#include "ai/ResearchPageContext.h"
#include "store/StoreContext.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <functional>

/// The page side of research for tests: a board that is shown, a scripted answer to the
/// context script, the board's cards, a real store and a log of what reached the page.
class FakeResearchPage : public lirn::ResearchPageContext {
public:
    std::optional<QUuid> shownBoard;
    std::optional<QUuid> researchBoard;
    lirn::StoreContext *store = nullptr;
    /// The page's answer to the context script; none: no web view.
    std::optional<QString> contextAnswer;
    lirn::CurateEntityMix mix = lirn::CurateEntityMix::mixed;
    /// The cards the page lists for the board shown.
    QList<lirn::WebCanvasManifestItem> cards;
    QHash<QUuid, QStringList> heard;
    QList<QString> scripts;
    QList<QJsonObject> sent;
    QList<QJsonObject> generations;
    int librariesShown = 0;

    /// Shows a board as the bridge does when it loads one: it becomes the research board too.
    void show(const QUuid &board) {
        shownBoard = board;
        researchBoard = board;
    }

    std::optional<QUuid> currentBoardID() const override { return shownBoard; }
    QCoro::Task<std::optional<QString>> evaluateScript(QString script) override {
        scripts.append(script);
        // A copy: co_return moves from what it is given, and the answer is asked for again.
        std::optional<QString> answer = contextAnswer;
        co_return answer;
    }
    std::optional<QUuid> researchBoardID() const override { return researchBoard; }
    lirn::StoreContext *researchStore() const override { return store; }
    void sendResearchResult(const QJsonObject &payload) override { sent.append(payload); }
    lirn::CurateEntityMix resultMix() const override { return mix; }
    QCoro::Task<QList<lirn::WebCanvasManifestItem>> manifest() override {
        QList<lirn::WebCanvasManifestItem> listed = cards;
        co_return listed;
    }
    void applyAIGeneration(const QJsonObject &payload) override { generations.append(payload); }
    QStringList heardShapeIDs(const QUuid &boardID) const override { return heard.value(boardID); }
    void showResearchLibrary() override { ++librariesShown; }
};
