#pragma once

#include "ai/page/WebCanvasCard.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace lirn {

class OmbrelResearchService;
class ResearchCatalog;
class ResearchPageContext;

/// The lineage bridge: a listening path of a fixed number of steps from one card to another,
/// taken from the shared server's ready-made bridges when it has one, else from the model, and
/// each step looked up in the catalog. Its jobs are kept by jobs, which owns the flow.
class LineageBridgeFlow {
public:
    /// catalog none: no step matches.
    LineageBridgeFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                      std::shared_ptr<ResearchCatalog> catalog);

    /// Registers the job (on the connection edgeID, if any), researches the path of `steps`
    /// stepping stones and finishes the job.
    QCoro::Task<void> research(WebCanvasCard start, WebCanvasCard destination, int steps,
                               std::optional<QString> edgeID);

private:
    QCoro::Task<void> run(QUuid jobID, WebCanvasCard start, WebCanvasCard destination, int steps);

    OmbrelResearchService &m_jobs;
    std::shared_ptr<ResearchPageContext> m_page;
    std::shared_ptr<ResearchCatalog> m_catalog;
};

} // namespace lirn
