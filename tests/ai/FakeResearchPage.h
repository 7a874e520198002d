#pragma once

#include "ai/ResearchPageContext.h"
#include "store/StoreContext.h"

#include <QJsonObject>
#include <QList>

#include <functional>

/// The page side of a research session for tests: a board that is shown, a scripted answer to
/// the context script, a real store and a log of what reached the page.
class FakeResearchPage : public lirn::ResearchPageContext {
public:
    std::optional<QUuid> shownBoard;
    std::optional<QUuid> researchBoard;
    lirn::StoreContext *store = nullptr;
    /// The page's answer to the context script; none: no web view.
    std::optional<QString> contextAnswer;
    QList<QString> scripts;
    QList<QJsonObject> sent;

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
};
