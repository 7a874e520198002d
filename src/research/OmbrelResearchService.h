#pragma once

#include "ai/ResearchAction.h"
#include "ai/ResearchError.h"
#include "ai/page/CurateEntityMix.h"
#include "ai/page/ResearchJob.h"
#include "ai/page/WebCanvasCard.h"
#include "core/CancelToken.h"
#include "research/CurateCountOption.h"
#include "research/ResearchRequest.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lirn {

class AISettingsStore;
class ArchiveFlow;
class CurationFlow;
class FindingsFlow;
class InfluenceFlow;
class KeyWorksFlow;
class LineageBridgeFlow;
class LLMClient;
class ResearchCatalog;
class ResearchPageContext;
class ResearchSession;
class StoreContext;

/// The one object through which the application runs music research: the running jobs, the
/// cancel token of each, the last research failure and the status line the window shows, and
/// the one route from a request to the flow of its action. Each flow is a class of its own
/// (FindingsFlow, InfluenceFlow, LineageBridgeFlow, CurationFlow, KeyWorksFlow, ArchiveFlow)
/// that keeps its jobs here.
///
/// Every entry operation registers its own job (callers register nothing), runs the action's
/// flow and returns when the flow is over. A flow opens its research session with beginJob();
/// it ends without a word when its job was cancelled or the user opened another board, and
/// otherwise reports a failure in lastError() (the newest wins). Main thread only.
class OmbrelResearchService : public QObject {
    Q_OBJECT
public:
    /// workspace holds the boards whose research histories the sessions extend, knowledge the
    /// saved influence evidence; page is the canvas page the results go to (shared with the
    /// sessions, which may outlive the service), catalog the one the results are matched in
    /// (none: nothing matches). client and settings must outlive the service; the stores are
    /// held weakly.
    OmbrelResearchService(LLMClient &client, AISettingsStore &settings, StoreContext &workspace,
                          StoreContext &knowledge, std::shared_ptr<ResearchPageContext> page,
                          std::shared_ptr<ResearchCatalog> catalog, QObject *parent = nullptr);
    ~OmbrelResearchService() override;

    // ---- Observed state -----------------------------------------------------------------------
    const QList<ResearchJob> &activeJobs() const { return m_activeJobs; }
    void setActiveJobs(const QList<ResearchJob> &jobs);
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &error);
    /// Shows a failed research step; one about the provider (its reply, its key, what it
    /// offers) goes once the provider, its key, model or address changes.
    void reportResearchError(const ResearchError &error);
    /// Sessions may use the provider's web search; nothing in the application changes it.
    bool useWebSearch() const { return m_useWebSearch; }
    void setUseWebSearch(bool allowed) { m_useWebSearch = allowed; }
    /// The ids of the jobs whose flows can be cancelled.
    QList<QUuid> runningTaskIDs() const { return m_runningTasks.keys(); }
    LLMClient &client() const { return m_client; }
    AISettingsStore &settings() const { return m_settings; }

    // ---- Job operations -----------------------------------------------------------------------
    /// Clears lastError, appends a job for the board the page shows and gives it a token.
    ResearchJob registerJob(const QString &message, const QStringList &nodeIDs,
                            const std::optional<QString> &edgeID);
    /// The job's token; a cancelled token once the job is gone.
    CancelToken tokenOf(const QUuid &jobID) const;
    /// The session of an active job whose board is still on screen; none otherwise. selection
    /// none means the job's own cards.
    std::unique_ptr<ResearchSession> beginJob(const QUuid &jobID, ResearchAction action,
                                              const std::optional<QStringList> &selection = std::nullopt);
    void updateJob(const QUuid &jobID, const QString &message);
    /// Removes a finished job and its task entry (always notifies).
    void finishJob(const QUuid &jobID);
    /// Cancels one job and removes it at once.
    void cancel(const QUuid &jobID);
    /// Cancels every job, then empties the task list and the job list.
    void cancelAll();
    /// "" without jobs; the one job's message; else "<n> active · <last job's message>".
    QString statusText() const;
    /// The board of every active job (jobs without a board left out).
    QSet<QUuid> boardsWithActiveJobs() const;

    // ---- Entry operations (each registers its own job) ------------------------------------------
    /// The one route of every research request: picks the flow of the action and fills in what
    /// the request leaves open. An action that does not fit its cards starts nothing.
    QCoro::Task<void> run(ResearchRequest request);
    /// Finds music that sounds like a card (the sonic map's work); filled by the application.
    std::function<void(const WebCanvasCard &card, int limit, std::optional<CurateEntityMix> mix)> findSimilar;

    /// The findings actions on cards (legacy, roots, credits, missing, guide, liner).
    QCoro::Task<void> researchFindings(ResearchAction action, QList<WebCanvasCard> cards,
                                       std::optional<CurateEntityMix> mix);
    /// The research archive of every board, sent to the page; needs no job.
    void sendArchive();
    /// The influences of one card; passes is clamped to 1…3.
    QCoro::Task<void> researchInfluences(WebCanvasCard card, int passes, std::optional<CurateEntityMix> mix,
                                         bool refresh);
    /// A listening path of `steps` stepping stones from start to destination.
    QCoro::Task<void> researchBridge(WebCanvasCard start, WebCanvasCard destination, int steps,
                                     std::optional<QString> edgeID);
    /// A board curated from a sentence (scene: scene research).
    QCoro::Task<void> curateBoard(QString prompt, bool scene, CurateEntityMix mix, CurateCountOption count);
    /// The key songs (or key albums) of a card placed around it; no model call.
    QCoro::Task<void> attachKeyWorks(WebCanvasCard card, bool keySongs);
    /// What a scene request asks the model to curate.
    static QString scenePrompt(const QString &scene);

signals:
    void activeJobsChanged();
    void lastErrorChanged();
    void runningTasksChanged();

private:
    /// The first music cards of the board shown, for a whole-board action; none on an empty
    /// board (which is said in lastError).
    QCoro::Task<QList<WebCanvasCard>> boardCards();
    /// missing or liner over the board's first music cards.
    QCoro::Task<void> researchWholeBoard(ResearchAction action, std::optional<CurateEntityMix> mix);

    LLMClient &m_client;
    AISettingsStore &m_settings;
    QPointer<StoreContext> m_workspace;
    std::shared_ptr<ResearchPageContext> m_page;
    QList<ResearchJob> m_activeJobs;
    std::optional<QString> m_lastError;
    bool m_lastErrorIsAboutProvider = false;
    bool m_useWebSearch = true;
    QHash<QUuid, CancelToken> m_runningTasks;
    std::unique_ptr<FindingsFlow> m_findings;
    std::unique_ptr<InfluenceFlow> m_influences;
    std::unique_ptr<LineageBridgeFlow> m_lineageBridge;
    std::unique_ptr<CurationFlow> m_curation;
    std::unique_ptr<KeyWorksFlow> m_keyWorks;
    std::unique_ptr<ArchiveFlow> m_archive;
};

} // namespace lirn
