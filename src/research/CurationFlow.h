#pragma once

#include "ai/page/CurateEntityMix.h"
#include "research/CurateCountOption.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <memory>

namespace lirn {

class OmbrelResearchService;
class ResearchCatalog;
class ResearchPageContext;

/// Board curation and scene research: one model call proposes zones, items and connections;
/// the items that fit the mix are looked up in the catalog, those already on the board are
/// left out, and the rest go to the board through the session. Its jobs are kept by jobs,
/// which owns the flow.
class CurationFlow {
public:
    /// catalog none: no item matches (each is placed as named).
    CurationFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                 std::shared_ptr<ResearchCatalog> catalog);

    /// Registers the job, curates the board from the prompt (scene: scene research) and
    /// finishes the job.
    QCoro::Task<void> curate(QString prompt, bool scene, CurateEntityMix mix, CurateCountOption count);

private:
    QCoro::Task<void> run(QUuid jobID, QString prompt, bool scene, CurateEntityMix mix,
                          CurateCountOption count);

    OmbrelResearchService &m_jobs;
    std::shared_ptr<ResearchPageContext> m_page;
    std::shared_ptr<ResearchCatalog> m_catalog;
};

} // namespace lirn
