#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

class StoreContext;

/// What a research session needs from the canvas page and its board. The canvas bridge side
/// implements it (this layer cannot include the bridge); all of it runs on the main thread.
class ResearchPageContext {
public:
    virtual ~ResearchPageContext() = default;

    /// The board the page shows now, or none.
    virtual std::optional<QUuid> currentBoardID() const = 0;
    /// Evaluates the script in the page's web view: its text result, or none when there is no
    /// web view, the evaluation failed or gave no text. The page's readiness is not checked.
    virtual QCoro::Task<std::optional<QString>> evaluateScript(QString script) = 0;
    /// The board research results are stored on, or none.
    virtual std::optional<QUuid> researchBoardID() const = 0;
    /// The store that holds the research board, or none.
    virtual StoreContext *researchStore() const = 0;
    /// Hands a research payload (or an error object) to the page's researchResult function.
    virtual void sendResearchResult(const QJsonObject &payload) = 0;
};

} // namespace lirn
