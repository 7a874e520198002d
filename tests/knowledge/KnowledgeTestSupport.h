#pragma once

#include "knowledge/KnowledgeSession.h"
#include "knowledge/SharedFinding.h"
#include "support/KnowledgeServerFake.h"

#include <QProcessEnvironment>

#include <memory>

namespace lirn::test {

/// The environment that points the knowledge client at a fake, with extra variables.
inline QProcessEnvironment knowledgeEnvironment(const LoopbackHttpServer &server,
                                                const QList<QPair<QString, QString>> &extra = {}) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("LIRN_KNOWLEDGE_URL"), server.baseURL().toString());
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    return env;
}

/// What the runner was asked to wait, in nanoseconds, instead of waiting.
struct RecordedWaits {
    QList<qint64> waits;
    /// When set, the first wait cancels the caller's token and reports the cancellation.
    bool cancelOnFirstWait = false;
};

inline QCoro::Task<bool> recordWait(std::shared_ptr<RecordedWaits> log, std::chrono::nanoseconds duration,
                                    CancelToken cancel) {
    log->waits.append(qint64(duration.count()));
    if (log->cancelOnFirstWait)
        cancel.cancel();
    co_return !cancel.isCancelled();
}

/// Replaces the runner's sleeper for the life of the object.
class WaitRecorder {
public:
    WaitRecorder() : m_log(std::make_shared<RecordedWaits>()) {
        std::shared_ptr<RecordedWaits> log = m_log;
        KnowledgeSession::shared().setSleeper([log](std::chrono::nanoseconds duration, CancelToken cancel) {
            return recordWait(log, duration, cancel);
        });
    }
    ~WaitRecorder() { KnowledgeSession::shared().setSleeper({}); }
    RecordedWaits &log() { return *m_log; }

private:
    std::shared_ptr<RecordedWaits> m_log;
};

/// A finding that passes every filter for the given subject.
inline SharedFinding finding(const QString &subject, const QString &artist,
                             const QString &kind = u"artist"_qs) {
    SharedFinding f;
    f.subject = subject;
    f.artist = artist;
    f.relation = QStringLiteral("explicit_influence");
    f.speaker = subject;
    f.quote = QStringLiteral("I learned everything from them.");
    f.context = QStringLiteral("Interview");
    f.sourceURL = QStringLiteral("https://news.example.org/interview");
    f.sourceTitle = QStringLiteral("An interview");
    f.publisher = QStringLiteral("Example News");
    f.mediaType = QStringLiteral("written");
    f.directness = QStringLiteral("direct_quote");
    f.provider = QStringLiteral("gemini");
    f.model = QStringLiteral("model-1");
    f.method = kSharedFindingMethod;
    f.subjectKind = kind;
    f.created = 1'700'000'000;
    return f;
}

inline QJsonArray findingsJson(const QList<SharedFinding> &findings) {
    QJsonArray array;
    for (const SharedFinding &f : findings)
        array.append(f.toJsonObject());
    return array;
}

} // namespace lirn::test
