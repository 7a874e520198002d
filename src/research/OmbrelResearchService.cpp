#include "research/OmbrelResearchService.h"

#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/TextLimits.h"

#include <QPointer>

namespace lirn {

QString OmbrelResearchService::notBuiltText() {
    return QStringLiteral("Music research is not built yet in this version of Lirn.");
}

OmbrelResearchService::OmbrelResearchService(QObject *parent) : QObject(parent) {}

OmbrelResearchService::~OmbrelResearchService() {
    for (const std::shared_ptr<CanvasTask> &task : std::as_const(m_runningTasks))
        task->cancel();
}

void OmbrelResearchService::setActiveJobs(const QList<ResearchJob> &jobs) {
    if (m_activeJobs == jobs)
        return;
    m_activeJobs = jobs;
    emit activeJobsChanged();
}

void OmbrelResearchService::setLastError(const std::optional<QString> &error) {
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void OmbrelResearchService::updateJob(const QUuid &jobID, const QString &message) {
    for (ResearchJob &job : m_activeJobs) {
        if (job.id == jobID) {
            if (job.message != message) {
                job.message = message;
                emit activeJobsChanged();
            }
            return;
        }
    }
}

void OmbrelResearchService::finishJob(const QUuid &jobID) {
    m_runningTasks.remove(jobID);
    m_activeJobs.removeIf([&](const ResearchJob &job) { return job.id == jobID; });
    emit runningTasksChanged();
    emit activeJobsChanged();
}

void OmbrelResearchService::cancel(const QUuid &jobID) {
    if (std::shared_ptr<CanvasTask> task = m_runningTasks.take(jobID))
        task->cancel();
    m_activeJobs.removeIf([&](const ResearchJob &job) { return job.id == jobID; });
    emit runningTasksChanged();
    emit activeJobsChanged();
}

void OmbrelResearchService::cancelAll() {
    for (const std::shared_ptr<CanvasTask> &task : std::as_const(m_runningTasks))
        task->cancel();
    m_runningTasks.clear();
    m_activeJobs.clear();
    emit runningTasksChanged();
    emit activeJobsChanged();
}

QString OmbrelResearchService::statusText() const {
    if (m_activeJobs.isEmpty())
        return QString();
    if (m_activeJobs.size() == 1)
        return m_activeJobs.first().message;
    return QString::number(m_activeJobs.size()) + QStringLiteral(" active · ") + m_activeJobs.last().message;
}

QSet<QUuid> OmbrelResearchService::boardsWithActiveJobs() const {
    QSet<QUuid> boards;
    for (const ResearchJob &job : m_activeJobs)
        if (job.boardID)
            boards.insert(*job.boardID);
    return boards;
}

ResearchJob OmbrelResearchService::registerJob(const QString &message, const QStringList &nodeIDs,
                                               const std::optional<QString> &edgeID,
                                               TldrawCanvasBridge *bridge) {
    setLastError(std::nullopt);
    ResearchJob job;
    job.id = QUuid::createUuid();
    job.message = message;
    job.nodeIDs = nodeIDs;
    job.edgeID = edgeID;
    job.boardID = bridge ? bridge->currentBoardID() : std::nullopt;
    m_activeJobs.append(job);
    emit activeJobsChanged();
    return job;
}

QCoro::Task<void> OmbrelResearchService::runInTask(ResearchJob job) {
    auto task = std::make_shared<CanvasTask>();
    m_runningTasks.insert(job.id, task);
    emit runningTasksChanged();
    const QUuid id = job.id;
    QCoro::Task<void> flow = notBuiltFlow(id, task);
    co_await flow;
}

QCoro::Task<void> OmbrelResearchService::notBuiltFlow(QUuid jobID, std::shared_ptr<CanvasTask> task) {
    QPointer<OmbrelResearchService> self(this);
    if (!self || task->isCancelled()) {
        task->markFinished();
        co_return;
    }
    setLastError(notBuiltText());
    finishJob(jobID);
    task->markFinished();
}

QCoro::Task<void> OmbrelResearchService::researchInfluences(WebCanvasCard card, QString name, QString, int,
                                                            int, std::optional<CurateEntityMix>,
                                                            TldrawCanvasBridge *bridge, bool, MusicService *,
                                                            StoreContext *) {
    const ResearchJob job = registerJob(QStringLiteral("Researching ") + name + QStringLiteral("…"),
                                        {card.shapeID}, std::nullopt, bridge);
    QCoro::Task<void> running = runInTask(job);
    co_await running;
}

QCoro::Task<void> OmbrelResearchService::researchBridge(WebCanvasCard start, WebCanvasCard destination, int,
                                                        std::optional<QString> edgeID,
                                                        TldrawCanvasBridge *bridge, MusicService *) {
    const ResearchJob job = registerJob(QStringLiteral("Researching bridge ") + start.title +
                                            QStringLiteral(" → ") + destination.title + QStringLiteral("…"),
                                        {start.shapeID, destination.shapeID}, edgeID, bridge);
    QCoro::Task<void> running = runInTask(job);
    co_await running;
}

QCoro::Task<void> OmbrelResearchService::curateBoard(QString prompt, bool, CurateEntityMix, CurateCountOption,
                                                     TldrawCanvasBridge *bridge, MusicService *) {
    const QString trimmed = prompt.trimmed();
    const ResearchJob job =
        registerJob(QStringLiteral("Curating “") + firstCharacters(trimmed, 38) + QStringLiteral("”…"), {},
                    std::nullopt, bridge);
    QCoro::Task<void> running = runInTask(job);
    co_await running;
}

QCoro::Task<void> OmbrelResearchService::runCanvasAction(QString mode, QList<WebCanvasCard> cards,
                                                         std::optional<CurateEntityMix>,
                                                         TldrawCanvasBridge *bridge, MusicService *,
                                                         StoreContext *, StoreContext *) {
    if (mode == QStringLiteral("archive")) {
        // The archive list needs no model, but it is read from research results, which are
        // not built yet either.
        setLastError(notBuiltText());
        co_return;
    }
    QStringList nodeIDs;
    if (cards.size() <= 4)
        for (const WebCanvasCard &card : cards)
            nodeIDs.append(card.shapeID);
    const QString message = mode == QStringLiteral("liner") ? QStringLiteral("Writing liner notes…")
                                                            : QStringLiteral("Researching connections…");
    const ResearchJob job = registerJob(message, nodeIDs, std::nullopt, bridge);
    QCoro::Task<void> running = runInTask(job);
    co_await running;
}

QCoro::Task<void> OmbrelResearchService::attachKeyWorks(WebCanvasCard card, bool keySongs,
                                                        TldrawCanvasBridge *bridge, MusicService *) {
    const ResearchJob job = registerJob(
        QStringLiteral("Loading ") + (keySongs ? QStringLiteral("key songs") : QStringLiteral("key albums")) +
            QStringLiteral(" for ") + card.title + QStringLiteral("…"),
        {card.shapeID}, std::nullopt, bridge);
    // Inline, without a task of its own.
    setLastError(notBuiltText());
    finishJob(job.id);
    co_return;
}

} // namespace lirn
