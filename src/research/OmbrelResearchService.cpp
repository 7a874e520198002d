/*
 * Keeps the running jobs, a cancel token for each and the last error, and signals when they
 * change. A job's id ties its list entry to its token: a flow registers the job, opens a session
 * for it with beginJob, may change its message, and has it finished at the end. Cancelling sets
 * the token that the waiting flow also holds and drops the job at once, so a finishJob that comes
 * later for the same id finds nothing to remove.
 */
#include "research/OmbrelResearchService.h"

#include "ai/AISettingsStore.h"
#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "music/ResearchCatalog.h"
#include "research/ArchiveFlow.h"
#include "research/CurationFlow.h"
#include "research/FindingsFlow.h"
#include "research/InfluenceFlow.h"
#include "research/KeyWorksFlow.h"
#include "research/LineageBridgeFlow.h"
#include "store/StoreContext.h"

namespace lirn {

// The flows take m_page because page has already been moved from when they are built. This relies
// on m_page being declared before them in the class, since members are initialised in declaration
// order.
OmbrelResearchService::OmbrelResearchService(LLMClient &client, AISettingsStore &settings,
                                             StoreContext &workspace, StoreContext &knowledge,
                                             std::shared_ptr<ResearchPageContext> page,
                                             std::shared_ptr<ResearchCatalog> catalog, QObject *parent)
    : QObject(parent), m_client(client), m_settings(settings), m_workspace(&workspace),
      m_page(std::move(page)), m_findings(std::make_unique<FindingsFlow>(*this, m_page, catalog)),
      m_influences(std::make_unique<InfluenceFlow>(*this, m_page, catalog, knowledge)),
      m_lineageBridge(std::make_unique<LineageBridgeFlow>(*this, m_page, catalog)),
      m_curation(std::make_unique<CurationFlow>(*this, m_page, catalog)),
      m_keyWorks(std::make_unique<KeyWorksFlow>(*this, m_page, catalog)),
      m_archive(std::make_unique<ArchiveFlow>(m_page, workspace, knowledge)) {
    // A provider's complaint is about the settings it was sent with; once they change it no
    // longer holds, and the next run says anew whether the new ones work.
    for (auto signal : {&AISettingsStore::providerChanged, &AISettingsStore::apiKeyChanged,
                        &AISettingsStore::modelChanged, &AISettingsStore::customBaseURLChanged})
        connect(&settings, signal, this, [this] {
            // Other errors, such as a reply that did not decode, stay visible through a settings
            // change.
            if (m_lastErrorIsAboutProvider)
                setLastError(std::nullopt);
        });
}

OmbrelResearchService::~OmbrelResearchService() {
    // Flows still waiting stop at their next check instead of resuming into a gone service.
    for (const CancelToken &token : std::as_const(m_runningTasks))
        token.cancel();
}

// Replaces the list only and leaves the tokens alone: a job put in this way without a token gets a
// cancelled one from tokenOf().
void OmbrelResearchService::setActiveJobs(const QList<ResearchJob> &jobs) {
    if (jobs == m_activeJobs)
        return;
    m_activeJobs = jobs;
    emit activeJobsChanged();
}

void OmbrelResearchService::setLastError(const std::optional<QString> &error) {
    // Cleared before the comparison, so that the same text set again by another caller no longer
    // disappears when the settings change.
    m_lastErrorIsAboutProvider = false;
    if (error == m_lastError)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void OmbrelResearchService::reportResearchError(const ResearchError &error) {
    setLastError(error.description());
    // Has to follow setLastError(), which resets this flag.
    m_lastErrorIsAboutProvider =
        error.kind == ResearchError::Kind::provider || error.kind == ResearchError::Kind::webSearchRequired;
}

ResearchJob OmbrelResearchService::registerJob(const QString &message, const QStringList &nodeIDs,
                                               const std::optional<QString> &edgeID) {
    setLastError(std::nullopt);
    ResearchJob job{QUuid::createUuid(), message, nodeIDs, edgeID, m_page->currentBoardID()};
    m_activeJobs.append(job);
    emit activeJobsChanged();
    m_runningTasks.insert(job.id, CancelToken());
    emit runningTasksChanged();
    return job;
}

// An unknown id gives a token that is already cancelled, so a flow that asks after its job was
// removed stops at its next check just as if it had held the token all along.
CancelToken OmbrelResearchService::tokenOf(const QUuid &jobID) const {
    const auto it = m_runningTasks.constFind(jobID);
    if (it != m_runningTasks.constEnd())
        return *it;
    CancelToken gone;
    gone.cancel();
    return gone;
}

std::unique_ptr<ResearchSession>
OmbrelResearchService::beginJob(const QUuid &jobID, ResearchAction action,
                                const std::optional<QStringList> &selection) {
    const auto job = std::find_if(m_activeJobs.cbegin(), m_activeJobs.cend(),
                                  [&](const ResearchJob &j) { return j.id == jobID; });
    // A job registered while no board was shown has no boardID. Without the separate test it would
    // compare equal to a page that still shows none, and the dereference below would have no value
    // to read.
    if (job == m_activeJobs.cend() || !job->boardID || job->boardID != m_page->currentBoardID() ||
        !m_workspace)
        return nullptr;
    auto session =
        std::make_unique<ResearchSession>(jobID, action, m_settings.configuration(), *job->boardID,
                                          selection.value_or(job->nodeIDs), m_page, m_client, tokenOf(jobID));
    if (!m_useWebSearch)
        session->withholdSearch();
    return session;
}

// An id that is no longer listed is ignored, so a flow may call this after its job was removed. An
// unchanged message sends no signal.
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

// Drops the token without setting it, so this alone does not stop a flow that is still waiting;
// cancel() sets the token first. Calling it twice for one job is harmless apart from the repeated
// signals.
void OmbrelResearchService::finishJob(const QUuid &jobID) {
    m_runningTasks.remove(jobID);
    m_activeJobs.removeIf([&](const ResearchJob &job) { return job.id == jobID; });
    emit runningTasksChanged();
    emit activeJobsChanged();
}

void OmbrelResearchService::cancel(const QUuid &jobID) {
    const auto it = m_runningTasks.constFind(jobID);
    // Must come before finishJob(), which removes the entry through which the token is reached.
    if (it != m_runningTasks.constEnd())
        it->cancel();
    finishJob(jobID);
}

void OmbrelResearchService::cancelAll() {
    for (const CancelToken &token : std::as_const(m_runningTasks))
        token.cancel();
    m_runningTasks.clear();
    m_activeJobs.clear();
    emit runningTasksChanged();
    emit activeJobsChanged();
}

// With three jobs, the last one saying "Researching X", the text is "3 active · Researching X".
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

} // namespace lirn
