#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasCard.h"
#include "store/InfluenceEvidence.h"
#include "store/ScoredInfluence.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace lirn {

class OmbrelResearchService;
class ResearchCatalog;
class ResearchPageContext;
class ResearchSession;
class StoreContext;

/// The influence research: the shared server's findings first, then the saved evidence, then
/// web-search passes when the evidence is thin or fresh research was asked for; the ranked
/// influences are matched in the catalog and sent to the board with their evidence. Its jobs
/// are kept by jobs, which owns the flow. Definitions: InfluenceFlow.cpp (the passes) and
/// InfluenceFlow_Delivery.cpp (matching and sending the ranked influences).
class InfluenceFlow {
public:
    /// knowledge holds the saved evidence (held weakly); catalog none: influences are placed
    /// as their artists, unmatched.
    InfluenceFlow(OmbrelResearchService &jobs, std::shared_ptr<ResearchPageContext> page,
                  std::shared_ptr<ResearchCatalog> catalog, StoreContext &knowledge);

    /// Registers the job, researches the influences of one card (passes clamped to 1…3; mix
    /// none: the page's result mix) and finishes the job.
    QCoro::Task<void> research(WebCanvasCard card, int passes, std::optional<CurateEntityMix> mix,
                               bool refresh);

    // ---- Pieces (also used by the tests and benchmarks) ----------------------------------------
    /// The saved rows of a subject that concern this card.
    static QList<InfluenceEvidence> savedInfluenceEvidence(const QString &subjectKey, StoreContext &knowledge,
                                                           bool workFlag, const WebCanvasCard &card);
    /// checkLink false: the caller has already found the row's link public.
    static bool isSavedEvidenceRelevant(const InfluenceEvidence &row, bool workFlag,
                                        const WebCanvasCard &card, bool checkLink = true);
    /// The subject (the artist researched) of a card, and what a pass tells the model to research.
    static QString influenceSubject(const WebCanvasCard &card);
    static QString influenceTarget(const WebCanvasCard &card, const QString &subject);

private:
    QCoro::Task<void> run(QUuid jobID, WebCanvasCard card, QString subject, QString target, int passes,
                          int resultLimit, CurateEntityMix mix, bool refresh);
    QCoro::Task<void> deliverInfluenceResults(QUuid jobID, QList<ScoredInfluence> ranked, WebCanvasCard card,
                                              QString subject, CurateEntityMix mix,
                                              std::optional<QUuid> startBoard, ResearchSession *session);

    OmbrelResearchService &m_jobs;
    std::shared_ptr<ResearchPageContext> m_page;
    std::shared_ptr<ResearchCatalog> m_catalog;
    QPointer<StoreContext> m_knowledge;
};

} // namespace lirn
