#pragma once

#include "canvas/CurateEntityMix.h"
#include "canvas/ResearchJob.h"
#include "canvas/WebCanvasCard.h"
#include "research/CurateCountOption.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace lirn {

class CanvasTask;
class MusicService;
class StoreContext;
class TldrawCanvasBridge;

/// The one object through which the application runs music research: the running jobs, the
/// task of each, the last research failure and the status line the window shows.
///
/// The job registry is complete. The research flows themselves (asking a model, matching the
/// answers in the catalog, sending results to the page) are not built yet: each entry
/// operation registers its job as the real flow will, then ends it with notBuiltText() in
/// lastError, so the user is told instead of waiting for nothing.
class OmbrelResearchService : public QObject {
    Q_OBJECT
public:
    /// What a research request reports while the research flows are not built.
    static QString notBuiltText();

    explicit OmbrelResearchService(QObject *parent = nullptr);
    ~OmbrelResearchService() override;

    // ---- Observed state -----------------------------------------------------------------------
    const QList<ResearchJob> &activeJobs() const { return m_activeJobs; }
    void setActiveJobs(const QList<ResearchJob> &jobs);
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &error);
    /// Sessions may use the provider's web search; nothing changes it.
    bool useWebSearch() const { return true; }
    /// The ids of the jobs that run in a task of their own.
    QList<QUuid> runningTaskIDs() const { return m_runningTasks.keys(); }

    // ---- Job operations -----------------------------------------------------------------------
    void updateJob(const QUuid &jobID, const QString &message);
    /// Removes a finished job and its task entry (always notifies).
    void finishJob(const QUuid &jobID);
    /// Cancels one job's task and removes the job at once.
    void cancel(const QUuid &jobID);
    /// Cancels every task, then empties the task list and the job list.
    void cancelAll();
    /// "" without jobs; the one job's message; else "<n> active · <last job's message>".
    QString statusText() const;
    /// The board of every active job (jobs without a board left out).
    QSet<QUuid> boardsWithActiveJobs() const;

    // ---- Entry operations (each registers its own job) ------------------------------------------
    QCoro::Task<void> researchInfluences(WebCanvasCard card, QString name, QString target, int passes,
                                         int resultLimit, std::optional<CurateEntityMix> mix,
                                         TldrawCanvasBridge *bridge, bool refresh, MusicService *music,
                                         StoreContext *knowledge);
    QCoro::Task<void> researchBridge(WebCanvasCard start, WebCanvasCard destination, int steps,
                                     std::optional<QString> edgeID, TldrawCanvasBridge *bridge,
                                     MusicService *music);
    QCoro::Task<void> curateBoard(QString prompt, bool scene, CurateEntityMix mix, CurateCountOption count,
                                  TldrawCanvasBridge *bridge, MusicService *music);
    QCoro::Task<void> runCanvasAction(QString mode, QList<WebCanvasCard> cards,
                                      std::optional<CurateEntityMix> mix, TldrawCanvasBridge *bridge,
                                      MusicService *music, StoreContext *workspace, StoreContext *knowledge);
    QCoro::Task<void> attachKeyWorks(WebCanvasCard card, bool keySongs, TldrawCanvasBridge *bridge,
                                     MusicService *music);

signals:
    void activeJobsChanged();
    void lastErrorChanged();
    void runningTasksChanged();

private:
    /// Clears lastError, appends a job for the bridge's current board and returns it.
    ResearchJob registerJob(const QString &message, const QStringList &nodeIDs,
                            const std::optional<QString> &edgeID, TldrawCanvasBridge *bridge);
    /// Runs a job's flow in a task of its own and waits for it.
    QCoro::Task<void> runInTask(ResearchJob job);
    QCoro::Task<void> notBuiltFlow(QUuid jobID, std::shared_ptr<CanvasTask> task);

    QList<ResearchJob> m_activeJobs;
    std::optional<QString> m_lastError;
    QHash<QUuid, std::shared_ptr<CanvasTask>> m_runningTasks;
};

} // namespace lirn
