#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QSslConfiguration;
class QTcpSocket;
class QHttpServerResponder;

namespace lirn::test {

/// One request as a fake received it, for tests to inspect.
struct RecordedRequest {
    QByteArray method; ///< "GET", "POST", ...
    QUrl url;          ///< as sent, including the query
    QString path;      ///< decoded path, e.g. "/v1/catalog/us/songs/1"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Captured groups when a regular-expression route matched (group 1 first).
    QStringList captures;

    /// The first header of that name (names compare case-insensitively); empty when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    /// The fully decoded value of a query item; empty when missing.
    QString queryValue(const QString &name) const;
    /// The body parsed as a JSON object (empty when it is not one).
    QJsonObject jsonBody() const;
};

/// A response for a fake to send: status, headers and body, optionally after a delay.
struct CannedResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    /// Milliseconds to wait before answering; negative: never answer (the request hangs until
    /// the client gives up or the server is destroyed), for timeout and cancellation tests.
    int delayMs = 0;
    /// When positive, the body is sent one byte at a time, this many milliseconds apart (after
    /// the headers, which state the whole length): a reply that never stalls long enough for a
    /// transfer time-out and still takes ages.
    int dripMs = 0;
    /// Sends the body without a Content-Length and closes the connection after it, so the
    /// size is known only as it arrives.
    bool withoutLength = false;

    static CannedResponse json(const QJsonObject &object, int status = 200);
    static CannedResponse json(const QJsonArray &array, int status = 200);
    /// JSON given as text, sent as is (also for deliberately broken JSON).
    static CannedResponse jsonText(const QByteArray &text, int status = 200);
    static CannedResponse bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static CannedResponse text(const QString &text, int status = 200);
    /// A status with no body (e.g. 204, 401, 500).
    static CannedResponse empty(int status);
    /// A request that is never answered.
    static CannedResponse hang();

    CannedResponse &withHeader(const QByteArray &name, const QByteArray &value);
    CannedResponse &withDelay(int milliseconds);
    CannedResponse &withDrip(int millisecondsPerByte);
    CannedResponse &withoutContentLength();
};

/// Answers one request; called on the thread the server lives on.
using RequestHandler = std::function<CannedResponse(const RecordedRequest &request)>;

/// The base of every loopback fake: a real HTTP server on 127.0.0.1 at a free port, with simple
/// routes, a log of received requests and canned responses.
///
/// The server runs on the thread that creates it, normally the test's main thread. The code
/// under test is asynchronous (QCoro on the same event loop), so while a test awaits it with
/// QCoro::waitFor(), a QSignalSpy::wait() or waitForRequests(), the server's sockets are served
/// by that same loop and nothing deadlocks. Never block the main thread in any other way (no
/// synchronous waits on a reply) while a fake is meant to answer.
///
/// Routes are matched newest first, so a test can override a default route a fake set up. A
/// request no route takes gets the fallback (404 with a JSON error body unless replaced).
class LoopbackHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    /// Starts listening at once; check isListening().
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    /// Listens over TLS with that configuration (its certificate and key) instead.
    explicit LoopbackHttpServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:<port>" ("https://" over TLS), no trailing slash.
    QUrl baseURL() const;
    /// baseURL() plus a path and optional query, e.g. url("/v1/me?x=1").
    QUrl url(const QString &pathAndQuery) const;

    /// Answers requests whose path equals path. method "" or "*" takes any method.
    void route(const QByteArray &method, const QString &path, RequestHandler handler);
    /// Answers requests whose path begins with prefix.
    void routePrefix(const QByteArray &method, const QString &prefix, RequestHandler handler);
    /// Answers requests whose whole path matches pattern; its groups land in captures.
    void routeMatch(const QByteArray &method, const QRegularExpression &pattern, RequestHandler handler);
    /// Always answers the given path with the same response.
    void respond(const QByteArray &method, const QString &path, const CannedResponse &response);
    /// Answers the given path with the responses in turn; the last one repeats.
    void respondInTurn(const QByteArray &method, const QString &path, const QList<CannedResponse> &responses);
    /// Replaces the answer for requests no route takes.
    void setFallback(RequestHandler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return m_requests; }
    /// The received requests whose path equals path.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount() const { return int(m_requests.size()); }
    /// The requests the server still holds open (never answered, or answered slowly) whose
    /// client has not let go of the connection.
    int heldRequestCount() const { return int(m_held.size()); }
    /// The last received request (a default one when there is none).
    RecordedRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    /// Runs the event loop until count requests in all have arrived or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

    /// Keeps the answers to requests whose path begins with prefix, unsent, until they are
    /// released: for work that must still wait on a reply when something else happens.
    void holdAnswers(const QString &prefix);
    /// The answers kept so far whose client is still waiting.
    int keptAnswerCount() const;
    /// Sends the oldest kept answers (count of them; all when negative). Requests under a held
    /// prefix that arrive later are kept as before.
    void releaseKeptAnswers(int count = -1);
    /// Sends every kept answer, oldest first, and keeps no more.
    void stopHoldingAnswers();

signals:
    /// A request arrived and was logged (before it is answered).
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        enum class Kind { Exact, Prefix, Pattern } kind;
        QString path;
        QRegularExpression pattern;
        RequestHandler handler;
    };

    void send(std::shared_ptr<QHttpServerResponder> responder, const CannedResponse &response);
    void drip(std::shared_ptr<QHttpServerResponder> responder, const CannedResponse &response);
    void hold(std::shared_ptr<QHttpServerResponder> responder);

    quint16 m_port = 0;
    bool m_tls = false;
    std::vector<Route> m_routes;
    RequestHandler m_fallback;
    QList<RecordedRequest> m_requests;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
    QStringList m_heldPrefixes;
    /// Answers kept by holdAnswers(), oldest first.
    std::vector<std::pair<std::weak_ptr<QHttpServerResponder>, CannedResponse>> m_kept;
};

} // namespace lirn::test
