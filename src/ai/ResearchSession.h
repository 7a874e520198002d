#pragma once

#include "ai/LLMClient.h"
#include "ai/ProviderCitation.h"
#include "ai/ResearchAction.h"
#include "ai/ResearchError.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace lirn {

class ResearchPageContext;

/// One research run over the cards selected on one board. It fetches the page's description of
/// the selection once, sends each prompt through the LLMClient behind the untrusted-data
/// preamble (objective and context as a JSON user message), records every prompt and web
/// citation, and finishes the result: annotated sources, the research index, a run record,
/// stored first in the board's history and then sent to the page.
///
/// After every wait the session checks the job's cancel token, then that the page still shows
/// the run's board: a late reply never lands on another board. Such a run ends as abandoned
/// (ResearchError::cancelled or ::boardChanged) and the caller learns which, so the research
/// service can tell the user why the run stopped. Main thread only.
class ResearchSession : public QObject {
    Q_OBJECT
public:
    /// The fixed preamble every system text starts with (nine lines, ending in a line feed).
    static QString untrustedDataPreamble();
    /// Whether a run of this action with this provider uses web search.
    static bool usesSearch(AIProviderKind provider, ResearchAction action);

    /// page and client must outlive the session (the page context is shared, so the session
    /// keeps it); cancel is the job's token.
    ResearchSession(const QUuid &id, ResearchAction action, const LLMConfiguration &config,
                    const QUuid &board, const QStringList &selection,
                    std::shared_ptr<ResearchPageContext> page, LLMClient &client, CancelToken cancel = {},
                    QObject *parent = nullptr);
    ~ResearchSession() override;

    QUuid id() const { return m_id; }
    ResearchAction action() const { return m_action; }
    const LLMConfiguration &config() const { return m_config; }
    QUuid board() const { return m_board; }
    QDateTime started() const { return m_started; }
    QStringList selection() const { return m_selection; }
    bool search() const { return m_search; }
    QStringList warnings() const { return m_warnings; }
    /// A problem the run survived; it travels with the finished result's run record.
    void addWarning(const QString &warning) { m_warnings.append(warning); }
    /// Withholds web search from this run (it can only be taken away, never granted).
    void withholdSearch() { m_search = false; }
    QJsonObject context() const { return m_context; }
    /// One {"instructions", "objective"} record per successful ask, in order.
    QList<QJsonObject> requests() const { return m_requests; }
    QList<ProviderCitation> citations() const { return m_citations; }
    bool prepared() const { return m_prepared; }

    /// Checks the run may go on and fetches the context once.
    QCoro::Task<Result<void, ResearchError>> prepare();
    /// Sends one prompt: the flow's instructions after the preamble, the objective and the
    /// context as the user message. Returns the reply's JSON object (UTF-8).
    QCoro::Task<Result<QByteArray, ResearchError>> ask(QString instructions, QString objective);
    /// Finishes a flow's result. On success it is stored and sent to the page; a failure sends
    /// {"action", "error": "Could not save research. …"}; an abandoned run sends nothing. The
    /// outcome is returned so the caller can report it.
    QCoro::Task<Result<void, ResearchError>> finish(QJsonObject payload);

    /// Renumbers "[n]" markers by order of first citation against the context's references,
    /// removing markers that name no usable reference; gives the text and the cited references.
    std::pair<QString, QJsonArray> rewriteCitationMarkers(const QString &text) const;
    /// Marks every object with a public "sourceUrl" with its source id and checks and registers
    /// it among the session's sources.
    QJsonObject annotateSources(const QJsonObject &object);
    /// The run record of the result being finished.
    QJsonObject runRecord() const;
    /// The session's merged sources.
    QList<QJsonObject> sources() const { return m_articles.values(); }

private:
    QCoro::Task<QJsonObject> fetchContext();
    std::optional<ResearchError> checkStillWanted() const;
    QJsonValue annotateValue(const QJsonValue &value);
    void registerSource(const QString &sourceID, const QJsonObject &object);
    bool passageMatches(const QJsonObject &object, const QList<ProviderCitation> &matching) const;
    Result<void, ResearchError> store(QJsonObject payload);

    QUuid m_id;
    ResearchAction m_action;
    LLMConfiguration m_config;
    QUuid m_board;
    QDateTime m_started;
    QStringList m_selection;
    bool m_search = false;
    QStringList m_warnings;
    QJsonObject m_context;
    QList<QJsonObject> m_requests;
    QList<ProviderCitation> m_citations;
    QHash<QString, QJsonObject> m_articles;
    bool m_prepared = false;
    std::shared_ptr<ResearchPageContext> m_page;
    LLMClient &m_client;
    CancelToken m_cancel;
};

} // namespace lirn
