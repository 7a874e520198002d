/*
 * Runs an HTTP or HTTPS server on the loopback address that logs each request handled by
 * handleRequest(), picks a handler and sends the canned response it returns. The answer goes out
 * at once, after a delay, byte by byte, or not at all; it can also be kept until a test releases
 * it. Whatever can't be finished at once keeps its responder alive in m_held, while timers and
 * m_kept hold weak pointers only. When the client disconnects, the entry in m_held is dropped, the
 * weak pointers expire, and the pending work ends without touching the socket.
 */
#include "support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace lirn::test {

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// An empty method or "*" takes every request; otherwise case is ignored, so "get" matches "GET".
bool methodMatches(const QByteArray &wanted, const QByteArray &actual) {
    return wanted.isEmpty() || wanted == "*" || wanted.compare(actual, Qt::CaseInsensitive) == 0;
}

// The body repeats the requested path, so a failing test shows which route it lacked.
CannedResponse notFound(const RecordedRequest &request) {
    return CannedResponse::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")},
                                            {QStringLiteral("path"), request.path}},
                                404);
}

} // namespace

// --- RecordedRequest ---

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a missing header from one sent with an empty value, which header() can't.
bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Percent escapes are resolved in full: "a%26b" comes back as "a&b".
QString RecordedRequest::queryValue(const QString &name) const {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Broken JSON and a top-level array both end up as an empty object, the same as a body of "{}".
QJsonObject RecordedRequest::jsonBody() const {
    return QJsonDocument::fromJson(body).object();
}

// --- CannedResponse ---

CannedResponse CannedResponse::json(const QJsonObject &object, int status) {
    return jsonText(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

CannedResponse CannedResponse::json(const QJsonArray &array, int status) {
    return jsonText(QJsonDocument(array).toJson(QJsonDocument::Compact), status);
}

CannedResponse CannedResponse::jsonText(const QByteArray &text, int status) {
    return bytes(text, "application/json", status);
}

CannedResponse CannedResponse::bytes(const QByteArray &body, const QByteArray &contentType, int status) {
    CannedResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

CannedResponse CannedResponse::text(const QString &text, int status) {
    return bytes(text.toUtf8(), "text/plain; charset=utf-8", status);
}

CannedResponse CannedResponse::empty(int status) {
    CannedResponse response;
    response.status = status;
    return response;
}

// A negative delay is what send() takes as "never answer".
CannedResponse CannedResponse::hang() {
    CannedResponse response;
    response.delayMs = -1;
    return response;
}

// Appends without replacing, so a name given twice is sent twice. Like the other with... methods
// it returns the same object, so calls can be chained.
CannedResponse &CannedResponse::withHeader(const QByteArray &name, const QByteArray &value) {
    headers.append({name, value});
    return *this;
}

CannedResponse &CannedResponse::withDrip(int millisecondsPerByte) {
    dripMs = millisecondsPerByte;
    return *this;
}

CannedResponse &CannedResponse::withoutContentLength() {
    withoutLength = true;
    return *this;
}

CannedResponse &CannedResponse::withDelay(int milliseconds) {
    delayMs = milliseconds;
    return *this;
}

// --- LoopbackHttpServer ---

namespace {

// Replies go out without waiting for the peer's acknowledgement of the headers (Nagle's delay
// against a delayed ACK cost each exchange about 40 ms), as a real server tuned for HTTP does.
class LowDelayTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // Replaces the default handling, so it has to create the socket and queue it itself; without
    // addPendingConnection() the HTTP server would never be given the connection. The option is
    // set after the descriptor because it applies to an open socket.
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        addPendingConnection(socket);
    }
};

} // namespace

// Port 0 lets the system choose a free port, so it can be read only after listen(). On failure
// m_port stays 0, which isListening() reports.
LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QAbstractHttpServer(parent), m_fallback(notFound) {
    auto *server = new LowDelayTcpServer(this);
    if (server->listen(QHostAddress::LocalHost, 0)) {
        m_port = server->serverPort();
        bind(server);
    } else {
        delete server;
    }
}

LoopbackHttpServer::LoopbackHttpServer(const QSslConfiguration &tls, QObject *parent)
    : QAbstractHttpServer(parent), m_tls(true), m_fallback(notFound) {
    // QSslServer creates its sockets itself; the handshake signal is where this class gets hold of
    // each one.
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    // The same low delay as over plain TCP (see LowDelayTcpServer).
    connect(server, &QSslServer::startedEncryptionHandshake, this,
            [](QSslSocket *socket) { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    if (server->listen(QHostAddress::LocalHost, 0)) {
        m_port = server->serverPort();
        bind(server);
    } else {
        delete server;
    }
}

// Members are destroyed before the QObject base deletes its children, so the responders in m_held
// go before the servers and their sockets.
LoopbackHttpServer::~LoopbackHttpServer() = default;

QUrl LoopbackHttpServer::baseURL() const {
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

// The base has no path of its own, so "/v1/me?x=1" is simply put after the port.
QUrl LoopbackHttpServer::url(const QString &pathAndQuery) const {
    return baseURL().resolved(QUrl(pathAndQuery));
}

// New routes go to the back of m_routes, and handleRequest() searches from the back; that is what
// lets a later route override an earlier one.
void LoopbackHttpServer::route(const QByteArray &method, const QString &path, RequestHandler handler) {
    m_routes.push_back({method, Route::Kind::Exact, path, {}, std::move(handler)});
}

void LoopbackHttpServer::routePrefix(const QByteArray &method, const QString &prefix,
                                     RequestHandler handler) {
    m_routes.push_back({method, Route::Kind::Prefix, prefix, {}, std::move(handler)});
}

void LoopbackHttpServer::routeMatch(const QByteArray &method, const QRegularExpression &pattern,
                                    RequestHandler handler) {
    // Anchoring makes the pattern cover the whole path: "/songs/(\d+)" takes "/songs/12" but not
    // "/songs/12/x". The options are passed on because the expression is built anew from its text.
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()),
                                      pattern.patternOptions());
    m_routes.push_back({method, Route::Kind::Pattern, {}, anchored, std::move(handler)});
}

void LoopbackHttpServer::respond(const QByteArray &method, const QString &path,
                                 const CannedResponse &response) {
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::respondInTurn(const QByteArray &method, const QString &path,
                                       const QList<CannedResponse> &responses) {
    // The counter is shared because handleRequest() runs a copy of the handler; all copies must
    // advance the same position.
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [responses, next](const RecordedRequest &) {
        if (responses.isEmpty())
            return CannedResponse::empty(500);
        // The index stops at the last response: with two responses the calls use 0, 1, 1 and so
        // on. The empty list is dealt with above, as it has no last element.
        const CannedResponse response = responses.at(std::min(*next, responses.size() - 1));
        ++*next;
        return response;
    });
}

void LoopbackHttpServer::setFallback(RequestHandler handler) {
    m_fallback = std::move(handler);
}

void LoopbackHttpServer::clearRoutes() {
    m_routes.clear();
}

// Compares the decoded path without the query, so "/a?x=1" and "/a?x=2" both count as "/a".
QList<RecordedRequest> LoopbackHttpServer::requestsTo(const QString &path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            out << request;
    }
    return out;
}

RecordedRequest LoopbackHttpServer::lastRequest() const {
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

// Counts every request in the log, including those that came before the call, so it may return at
// once. Call clearRequests() first to wait for new ones only.
bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &LoopbackHttpServer::requestReceived, &loop, &QEventLoop::quit);
        // Each round waits only for what is left of the total: after a request at 1200 ms of 5000,
        // the next round gets 3800. The minimum of 1 keeps the timer's interval positive if the
        // deadline passes just before.
        timer.start(int(std::max<qint64>(deadline.remainingTime(), 1)));
        loop.exec();
    }
    return requestCount() >= count;
}

// Records the request, finds its handler, logs it, emits the signal and only then computes the
// answer. Every path returns true, since the fallback covers requests that match no route.
bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.url = request.url();
    // Routes see the decoded path, so "%20" in the request matches a space in the route.
    recorded.path = request.url().path(QUrl::FullyDecoded);
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();

    const RequestHandler *handler = &m_fallback;
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        if (!methodMatches(route->method, recorded.method))
            continue;
        bool matched = false;
        switch (route->kind) {
        case Route::Kind::Exact:
            matched = recorded.path == route->path;
            break;
        case Route::Kind::Prefix:
            matched = recorded.path.startsWith(route->path);
            break;
        case Route::Kind::Pattern: {
            const QRegularExpressionMatch match = route->pattern.match(recorded.path);
            matched = match.hasMatch();
            // Element 0 is the whole match and is dropped: "/songs/(\d+)" on "/songs/12" leaves
            // just "12".
            if (matched)
                recorded.captures = match.capturedTexts().mid(1);
            break;
        }
        }
        if (matched) {
            handler = &route->handler;
            break;
        }
    }

    // The log must be filled before the signal, as waitForRequests() checks the count when the
    // signal wakes it.
    m_requests << recorded;
    // Copy the handler: a test reacting to the signal may replace the routes.
    const RequestHandler chosen = *handler;
    // Slots on this thread run right here, before the handler and before the check of
    // m_heldPrefixes, so a slot that calls holdAnswers() still affects this request.
    emit requestReceived();
    const CannedResponse response = chosen(recorded);
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    const bool keep = std::any_of(m_heldPrefixes.cbegin(), m_heldPrefixes.cend(),
                                  [&](const QString &prefix) { return recorded.path.startsWith(prefix); });
    if (keep) {
        // hold() has the owning pointer and m_kept a weak one, so a client that disconnects makes
        // the kept entry expire. The response is already computed; routes changed later don't
        // alter it.
        hold(responder);
        m_kept.emplace_back(responder, response);
        return true;
    }
    send(responder, response);
    return true;
}

// Applies to requests answered from now on. An empty prefix matches every path.
void LoopbackHttpServer::holdAnswers(const QString &prefix) {
    m_heldPrefixes.append(prefix);
}

int LoopbackHttpServer::keptAnswerCount() const {
    return int(std::count_if(m_kept.cbegin(), m_kept.cend(),
                             [](const auto &kept) { return !kept.first.expired(); }));
}

// A negative count never reaches 0, so the loop runs until m_kept is empty. With count 1 and an
// expired entry in front, that entry is dropped, the next one is sent and the loop stops.
void LoopbackHttpServer::releaseKeptAnswers(int count) {
    // Answers whose client let go are dropped without counting.
    while (!m_kept.empty() && count != 0) {
        // Both parts are copied out, because erasing the entry would leave references to it
        // dangling.
        auto [weak, response] = m_kept.front();
        m_kept.erase(m_kept.begin());
        const auto held = weak.lock();
        if (!held)
            continue;
        // send() holds the responder again if the response has a delay or drip of its own. Without
        // this removal it would then be listed twice, and one answered at once would still count
        // as held.
        std::erase(m_held, held);
        send(held, response);
        if (count > 0)
            --count;
    }
}

void LoopbackHttpServer::stopHoldingAnswers() {
    // Clearing the prefixes doesn't affect answers already kept; those are sent by the call below.
    m_heldPrefixes.clear();
    releaseKeptAnswers();
}

// Sends the same 404 as the default fallback, but without logging the request or emitting
// requestReceived().
void LoopbackHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    RecordedRequest recorded;
    recorded.path = request.url().path(QUrl::FullyDecoded);
    send(std::make_shared<QHttpServerResponder>(makeResponder(request, socket)), notFound(recorded));
}

void LoopbackHttpServer::hold(std::shared_ptr<QHttpServerResponder> responder) {
    // A responder must go before its socket does; the server deletes a socket soon after the
    // client disconnects, so drop the responder at that moment.
    m_held.push_back(responder);
    // The slot lives as long as the connection to the socket, so an owning pointer in it would
    // keep the responder alive past the moment it must go.
    std::weak_ptr<QHttpServerResponder> weak = responder;
    connect(responder->socket(), &QTcpSocket::disconnected, this, [this, weak] {
        if (auto held = weak.lock())
            std::erase(m_held, held);
    });
}

// The checks run in order of precedence: a negative delay wins over a drip, and a drip is sent
// without regard to a positive delay or withoutLength.
void LoopbackHttpServer::send(std::shared_ptr<QHttpServerResponder> responder,
                              const CannedResponse &response) {
    if (response.delayMs < 0) {
        hold(responder);
        return;
    }
    if (response.dripMs > 0) {
        drip(responder, response);
        return;
    }
    // Captures nothing, so the delayed branch can copy it into its timer. The responder writes
    // straight to the socket, hence the fixed order of status line, headers, body.
    auto write = [](QHttpServerResponder &out, const CannedResponse &response) {
        out.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
        if (!response.contentType.isEmpty())
            out.writeHeader("Content-Type", response.contentType);
        for (const auto &[name, value] : response.headers)
            out.writeHeader(name, value);
        if (response.withoutLength) {
            out.writeHeader("Connection", "close");
            out.writeBody(response.body);
            // With no length given, the end of the connection marks the end of the body.
            // disconnectFromHost() sends what is still buffered before it closes.
            out.socket()->disconnectFromHost();
            return;
        }
        out.writeHeader("Content-Length", QByteArray::number(response.body.size()));
        out.writeBody(response.body);
    };
    if (response.delayMs == 0) {
        write(*responder, response);
        return;
    }
    // Once this function returns, m_held has the owning pointer. If the client leaves before the
    // timer fires, lock() yields null and nothing is written.
    hold(responder);
    std::weak_ptr<QHttpServerResponder> weak = responder;
    QTimer::singleShot(response.delayMs, this, [this, weak, response, write] {
        if (auto held = weak.lock()) {
            write(*held, response);
            std::erase(m_held, held);
        }
    });
}

// Sends the headers at once and the body from a repeating timer, the first byte after one full
// interval: 5 bytes at 200 ms finish after about a second.
void LoopbackHttpServer::drip(std::shared_ptr<QHttpServerResponder> responder,
                              const CannedResponse &response) {
    responder->writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    if (!response.contentType.isEmpty())
        responder->writeHeader("Content-Type", response.contentType);
    for (const auto &[name, value] : response.headers)
        responder->writeHeader(name, value);
    responder->writeHeader("Content-Length", QByteArray::number(response.body.size()));
    // An empty body needs its own exit: the first tick would compare 1 with a size of 0, and the
    // timer would run past the end of the data.
    if (response.body.isEmpty()) {
        responder->writeBody(QByteArray());
        return;
    }
    hold(responder);
    std::weak_ptr<QHttpServerResponder> weak = responder;
    auto *timer = new QTimer(this);
    // Shared because the lambda's own captures are constant, and the position must advance from
    // tick to tick.
    auto sent = std::make_shared<qsizetype>(0);
    // The body is captured by value, as response may be gone by the first tick. The timer is
    // removed with deleteLater(), since deleting it outright would destroy the lambda while it
    // runs.
    connect(timer, &QTimer::timeout, timer, [this, timer, weak, sent, body = response.body] {
        const auto held = weak.lock();
        if (!held) {
            timer->deleteLater();
            return;
        }
        held->writeBody(body.constData() + *sent, 1);
        if (++*sent == body.size()) {
            timer->deleteLater();
            std::erase(m_held, held);
        }
    });
    timer->start(response.dripMs);
}

} // namespace lirn::test
