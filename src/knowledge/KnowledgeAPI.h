#pragma once

#include "core/CancelToken.h"
#include "core/Result.h"
#include "knowledge/CreditDetail.h"
#include "knowledge/CreditSummary.h"
#include "knowledge/KnowledgeAPIError.h"
#include "knowledge/KnowledgeRequest.h"
#include "knowledge/KnowledgeResponse.h"
#include "knowledge/LookupAnswer.h"
#include "knowledge/SharedFinding.h"
#include "knowledge/SharedMusicEmbedding.h"
#include "knowledge/SharedWikipediaSummary.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lirn {

template <typename T> using KnowledgeResult = Result<T, KnowledgeAPIError>;

/// Client of the shared knowledge server: shared influence findings and their contribution,
/// the credits index, shared sonic and phrase vectors and encyclopedia summaries.
///
/// The server is configured only by the environment, read at every call from the map the
/// caller passes (normally QProcessEnvironment::systemEnvironment()) and never cached:
/// LIRN_KNOWLEDGE_DISABLE ("1" turns it off), LIRN_KNOWLEDGE_URL ("off", or the base URL; empty
/// selects the built-in one), LIRN_KNOWLEDGE_TOKEN (bearer token) and LIRN_KNOWLEDGE_CONTRIBUTE
/// ("1" lets an artist client with a token contribute). The token is sent only as an
/// "Authorization" header, never put in an address, a log or an error text.
///
/// A value is one research subject's client (kind and catalog id); the static functions serve
/// everyone else. All calls are coroutines for the main thread; every request goes over the one
/// KnowledgeSession, which never follows redirects.
class KnowledgeAPI {
public:
    /// An item asked for in a shared-vectors request.
    struct MusicItem {
        QString kind; ///< "artist", "album" or "song"
        QString id;   ///< catalog id
        bool operator==(const MusicItem &other) const = default;
    };

    static constexpr int maxMusicItemsPerRequest = 40;
    static constexpr int maxPolePhrases = 12;
    /// The runner's waits on "202 Accepted" before the 202 goes to the caller.
    static constexpr int maxAcceptedWaits = 5;

    /// The maker's server, used when LIRN_KNOWLEDGE_URL is absent or empty.
    static QUrl builtInBaseURL();
    /// The server's base URL, or none when the service is off or the URL is refused (https;
    /// plain http only to "127.0.0.1" or "localhost"; a host, no user, password, query or
    /// fragment; a path prefix is kept).
    static std::optional<QUrl> baseURL(const QProcessEnvironment &environment);
    /// 1 to 20 ASCII digits.
    static bool isValidCatalogID(const QString &text);
    /// The base with the relative path appended as further path segments (slashes of the
    /// relative path separate segments; it must already be encoded).
    static QUrl endpoint(const QUrl &base, const QString &relativePath);

    /// The client of one subject; none for another kind than "artist", "album" or "song", an
    /// invalid catalog id or a service that is off.
    static std::optional<KnowledgeAPI> make(const QString &kind, const QString &catalogID,
                                            const QProcessEnvironment &environment);

    QString kind() const { return m_kind; }
    QUrl readEndpoint() const { return m_readEndpoint; }
    QUrl adminEndpoint() const { return m_adminEndpoint; }
    bool hasToken() const { return m_token.has_value(); }
    /// Whether this client may contribute findings (an artist client with a token and
    /// LIRN_KNOWLEDGE_CONTRIBUTE=1).
    bool contributes() const { return m_contributes; }
    /// Adds "Authorization: Bearer <token>" to a request of the caller's own (the research
    /// service's bridge request) when a token is configured; the token itself is not handed out.
    void authorize(KnowledgeRequest &request) const;

    /// The request runner: sends the request, waits and repeats while the server answers 202
    /// (at most five waits of 1 to 10 s after its "Retry-After"), turns 429 into rateLimited or
    /// dailyBudgetReached and returns any other answer whatever its status.
    static QCoro::Task<KnowledgeResult<KnowledgeResponse>> perform(KnowledgeRequest request,
                                                                   CancelToken cancel = {});
    /// The runner's wait after a 202 with this "Retry-After" text, in nanoseconds: 1 s for 1 or
    /// less, the value up to 10 s, 10 s above; 3 s when the text is not a plain number.
    static std::chrono::nanoseconds acceptedWait(const QByteArray &retryAfter);

    /// The subject's shared findings that pass the trust filter (see keepsFinding), in the
    /// server's order; empty on 404. Any other non-200 status is badResponse.
    QCoro::Task<KnowledgeResult<QList<SharedFinding>>>
    fetchFindings(QString subjectName, std::optional<QString> expectedWork, CancelToken cancel = {}) const;
    /// Whether a finding read for this client is trusted: method "influences-v1", a known
    /// relation, a public https source, and the subject kind (and, for artists, the normalised
    /// subject name; for albums and songs, the work when both are known) of this client.
    bool keepsFinding(const SharedFinding &finding, const QString &subjectName,
                      const std::optional<QString> &expectedWork) const;
    /// Sends the artist findings among these (no subject work, a public https source) to the
    /// server; nothing is sent when the client may not contribute or none qualifies.
    QCoro::Task<KnowledgeResult<void>> contribute(QList<SharedFinding> findings,
                                                  CancelToken cancel = {}) const;

    /// The credits index of one kind ("author", "publisher", "speaker"); empty on any failure
    /// and when the token is cancelled (which ends a request under way).
    static QCoro::Task<QList<CreditSummary>> credits(QString kind, QString search, int minimumArtistCount,
                                                     int limit, QProcessEnvironment environment,
                                                     CancelToken cancel = {});
    /// Every finding citing one credit; none on any failure and when the token is cancelled.
    static QCoro::Task<std::optional<CreditDetail>>
    creditDetail(QString kind, QString name, QProcessEnvironment environment, CancelToken cancel = {});
    /// The address of a credit detail; none for an unknown kind, a blank name or a name that
    /// cannot stand as one path segment ("." or "..").
    static std::optional<QUrl> creditDetailURL(const QUrl &base, const QString &kind, const QString &name);

    /// Shared sonic vectors for catalog items, asked in batches of 40 one after another; items
    /// of another kind or with an invalid id are left out. The server may answer fewer vectors
    /// than asked for. Any failed batch fails the whole call.
    static QCoro::Task<KnowledgeResult<QList<SharedMusicEmbedding>>>
    musicEmbeddings(QList<MusicItem> items, QProcessEnvironment environment, CancelToken cancel = {});
    /// Shared vectors of lens phrases (the first 12 are asked); a phrase missing from the map
    /// has no shared vector.
    static QCoro::Task<KnowledgeResult<QHash<QString, QList<float>>>>
    poleEmbeddings(QStringList phrases, QProcessEnvironment environment, CancelToken cancel = {});

    /// The server's encyclopedia summary of an artist, album or song; none on any failure.
    static QCoro::Task<std::optional<SharedWikipediaSummary>>
    wikipedia(QString kind, QString title, QString subtitle, QProcessEnvironment environment);
    /// As wikipedia(), telling a definite "none" (service off, not found) from a passing failure.
    static QCoro::Task<LookupAnswer<SharedWikipediaSummary>>
    wikipediaAnswer(QString kind, QString title, QString subtitle, QProcessEnvironment environment);

private:
    KnowledgeAPI() = default;

    QString m_kind;
    QUrl m_readEndpoint;
    QUrl m_adminEndpoint;
    std::optional<QString> m_token;
    bool m_contributes = false;
};

/// "k1=v1&k2=v2" with every key and value fully percent-encoded (so "&", "=", "+" and "#"
/// inside a value stay inside it), for URL queries built in a fixed order.
QString encodedQuery(const QList<QPair<QString, QString>> &items);

} // namespace lirn
