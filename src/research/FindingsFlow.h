#pragma once

#include "ai/ResearchAction.h"
#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasCard.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

namespace lirn {

class OmbrelResearchService;
class ResearchCatalog;
class ResearchPageContext;

/// The findings actions on selected cards (legacy, roots, credits, missing, guide) and the
/// liner-notes essay: one model call, every finding checked against the inputs, new items
/// matched in the catalog, one result through the session. Its jobs are kept by jobs, which
/// owns the flow.
class FindingsFlow {
public:
    /// catalog none: no new item matches.
    FindingsFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                 std::shared_ptr<ResearchCatalog> catalog);

    /// Registers the job, runs the action over the cards and finishes the job; mix none: the
    /// page's result mix.
    QCoro::Task<void> research(ResearchAction action, QList<WebCanvasCard> cards,
                               std::optional<CurateEntityMix> mix);

private:
    QCoro::Task<void> run(QUuid jobID, ResearchAction action, QList<WebCanvasCard> cards, bool mixRuleApplies,
                          CurateEntityMix mix);

    OmbrelResearchService &m_jobs;
    std::shared_ptr<ResearchPageContext> m_page;
    std::shared_ptr<ResearchCatalog> m_catalog;
};

} // namespace lirn
