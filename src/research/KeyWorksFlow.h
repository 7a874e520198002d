#pragma once

#include "ai/page/WebCanvasCard.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace lirn {

class OmbrelResearchService;
class ResearchCatalog;
class ResearchPageContext;

/// The key songs or key albums of a card, placed around it on the page; no model call and no
/// session. Its jobs are kept by jobs, which owns the flow.
class KeyWorksFlow {
public:
    /// catalog none: the key works cannot load (which is said).
    KeyWorksFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                 std::shared_ptr<ResearchCatalog> catalog);

    /// Registers the job, looks the works up (keySongs: songs, else albums) and finishes it.
    QCoro::Task<void> attach(WebCanvasCard card, bool keySongs);

private:
    OmbrelResearchService &m_jobs;
    std::shared_ptr<ResearchPageContext> m_page;
    std::shared_ptr<ResearchCatalog> m_catalog;
};

} // namespace lirn
