#pragma once

#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace lirn::test {

/// A loopback stand-in for the shared knowledge server, answering the client's endpoints in
/// their JSON forms:
/// - GET /v1/artists/<id>/influences and GET /v1/influences/<album|song>/<id>: the stored
///   findings as a JSON array; 404 when the subject is unknown.
/// - POST /admin/artists/<id>/influences: needs "Authorization: Bearer <token()>" (401
///   otherwise) and a JSON array body (400 otherwise); the array is kept in contributions().
/// - GET /v1/credits?kind=&limit=&minArtists=[&q=]: the stored summaries of that kind with at
///   least minArtists artists whose name contains q (ignoring case), at most limit.
/// - GET /v1/credits/<kind>/<name>: the detail of one credit, the name one path segment;
///   404 when unknown or when the path has more segments.
/// - POST /v1/embeddings/music {"items": [{"kind","id"}]} (at most 40, else 400):
///   {"embeddings": [...]} for the items it knows.
/// - POST /v1/embeddings/poles {"phrases": [...]} (at most 12, else 400): {"poles": {...}}.
/// - GET /v1/wikipedia?kind=&title=&subtitle=: a stored summary, or 404.
/// Like the server while a request waits in its queue, a path can be made to answer
/// "202 Accepted" with a "Retry-After" a number of times before its real answer.
/// Routes added with route()/respond() take precedence, so tests can script 429 and 3xx.
class KnowledgeServerFake : public LoopbackHttpServer {
    Q_OBJECT
public:
    explicit KnowledgeServerFake(QObject *parent = nullptr);

    /// The token the admin endpoint accepts.
    static QString token();
    /// The path of a request exactly as sent (percent-encoding kept).
    static QString encodedPath(const RecordedRequest &request);

    /// Findings of a subject: kind "artist", "album" or "song" and its catalog id.
    void setFindings(const QString &kind, const QString &id, const QJsonArray &findings);
    /// The bodies received by the admin endpoint for an artist id, in order.
    QList<QJsonArray> contributions(const QString &artistID) const { return m_contributions.value(artistID); }

    /// One entry of the credits index ({"kind","name","artistCount","findingCount"}).
    void addCredit(const QJsonObject &summary);
    /// The findings citing one credit.
    void setCreditDetail(const QString &kind, const QString &name, const QJsonArray &findings);

    /// A shared vector ({"cacheKey","vector","includedArtwork","includedAudio"}) for an item.
    void setMusicVector(const QString &kind, const QString &id, const QJsonObject &embedding);
    void setPoleVector(const QString &phrase, const QJsonArray &vector);

    /// A summary ({"title","description","extract","pageURL"}) for kind, title and subtitle.
    void setSummary(const QString &kind, const QString &title, const QString &subtitle,
                    const QJsonObject &summary);

    /// The next `times` requests to path (decoded) are answered 202 with this Retry-After
    /// (none when empty) before the path answers as usual.
    void acceptFirst(const QString &path, int times, const QByteArray &retryAfter = {});

private:
    /// Answers 202 while the path still has queued answers, else asks the handler.
    CannedResponse queued(const RecordedRequest &request, const std::function<CannedResponse()> &handler);
    CannedResponse findings(const QString &key) const;
    CannedResponse contribution(const RecordedRequest &request);
    CannedResponse creditList(const RecordedRequest &request) const;
    CannedResponse creditDetail(const RecordedRequest &request) const;
    CannedResponse musicVectors(const RecordedRequest &request) const;
    CannedResponse poleVectors(const RecordedRequest &request) const;
    CannedResponse summary(const RecordedRequest &request) const;

    QHash<QString, QJsonArray> m_findings;
    QHash<QString, QList<QJsonArray>> m_contributions;
    QList<QJsonObject> m_credits;
    QHash<QString, QJsonArray> m_creditDetails;
    QHash<QString, QJsonObject> m_musicVectors;
    QHash<QString, QJsonArray> m_poleVectors;
    QHash<QString, QJsonObject> m_summaries;
    QHash<QString, QPair<int, QByteArray>> m_accepted;
};

} // namespace lirn::test
