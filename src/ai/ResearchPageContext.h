#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasManifestItem.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace lirn {

class StoreContext;

/// What research needs from the canvas page and its board. The canvas bridge side implements
/// it (this layer cannot include the bridge); all of it runs on the main thread. Once the page
/// is gone it shows no board, so whatever still runs ends as abandoned.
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

    /// The kinds of music the user wants results in, as last chosen on the page.
    virtual CurateEntityMix resultMix() const = 0;
    /// The cards of the board shown, as the page lists them; empty when the page is not ready.
    virtual QCoro::Task<QList<WebCanvasManifestItem>> manifest() = 0;
    /// Hands cards to place on the board to the page's applyAIGeneration function.
    virtual void applyAIGeneration(const QJsonObject &payload) = 0;
    /// The cards of a board the user has listened to.
    virtual QStringList heardShapeIDs(const QUuid &boardID) const = 0;
    /// Sends the research board's history and shared sources to the page.
    virtual void showResearchLibrary() = 0;
};

} // namespace lirn
