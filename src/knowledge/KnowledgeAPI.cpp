/*
 * Builds the client of one research subject from the environment and runs requests to the server.
 * make() checks kind and id, asks baseURL() for the server and forms the addresses with
 * endpoint(), so no client exists while the service is off. perform() sends through the shared
 * session, repeats on 202 after the pause that acceptedWait() works out, and turns 429 into one of
 * two errors.
 */
#include "knowledge/KnowledgeAPI.h"

#include "knowledge/KnowledgeSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lirn {

namespace {

const QString kDisableVariable = QStringLiteral("LIRN_KNOWLEDGE_DISABLE");
const QString kURLVariable = QStringLiteral("LIRN_KNOWLEDGE_URL");
const QString kTokenVariable = QStringLiteral("LIRN_KNOWLEDGE_TOKEN");
const QString kContributeVariable = QStringLiteral("LIRN_KNOWLEDGE_CONTRIBUTE");

bool isSubjectKind(const QString &kind) {
    return kind == u"artist" || kind == u"album" || kind == u"song";
}

// A whole text as a floating-point number: optional sign, decimal digits with fraction and
// exponent, "inf"/"infinity"/"nan" in any case, or a hexadecimal form ("0x1.8p1"). Nothing
// else, not even a blank around it.
std::optional<double> parseWholeDouble(const QByteArray &text) {
    const char *begin = text.constData();
    const char *end = begin + text.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // A second sign is refused here because from_chars takes a minus itself: "+-5" would otherwise
    // pass as -5.
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars knows no "0x" prefix, so it is skipped by hand. A bare "0x" stays in the general
    // format, where parsing stops at the "x" and the text is refused.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, format);
    // Trailing characters and values out of range, such as "1e999", both count as no number.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

QUrl KnowledgeAPI::builtInBaseURL() {
    return QUrl(QStringLiteral("https://knowledge.lirn.app"));
}

std::optional<QUrl> KnowledgeAPI::baseURL(const QProcessEnvironment &environment) {
    if (environment.contains(kDisableVariable) && environment.value(kDisableVariable) == u"1")
        return std::nullopt;
    QString candidate;
    if (environment.contains(kURLVariable)) {
        const QString trimmed = environment.value(kURLVariable).trimmed();
        if (trimmed.compare(u"off", Qt::CaseInsensitive) == 0)
            return std::nullopt;
        candidate = trimmed;
    }
    // Reached with an absent variable as well as with one that is empty or only blanks.
    if (candidate.isEmpty())
        candidate = builtInBaseURL().toString();

    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // The scheme as written: the parser would lower-case it.
    const QString scheme = candidate.section(u':', 0, 0);
    // The comparison is exact, so a scheme written "HTTPS" is refused.
    if (scheme == u"https")
        return url;
    if (scheme == u"http" && (url.host() == u"127.0.0.1" || url.host() == u"localhost"))
        return url;
    return std::nullopt;
}

bool KnowledgeAPI::isValidCatalogID(const QString &text) {
    if (text.isEmpty() || text.size() > 20)
        return false;
    // Compares with the ASCII range because QChar::isDigit() would also accept the digits of other
    // scripts.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QUrl KnowledgeAPI::endpoint(const QUrl &base, const QString &relativePath) {
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    QUrl url = base;
    // Both halves are already encoded, hence the fully encoded read and the strict mode: decoded
    // mode would turn "%2F" into "%252F". A base path "/api" with "v1/x" gives "/api/v1/x".
    url.setPath(path + relativePath, QUrl::StrictMode);
    return url;
}

std::optional<KnowledgeAPI> KnowledgeAPI::make(const QString &kind, const QString &catalogID,
                                               const QProcessEnvironment &environment) {
    if (!isSubjectKind(kind) || !isValidCatalogID(catalogID))
        return std::nullopt;
    const std::optional<QUrl> base = baseURL(environment);
    if (!base)
        return std::nullopt;
    KnowledgeAPI api;
    api.m_kind = kind;
    const QString token = environment.value(kTokenVariable).trimmed();
    if (!token.isEmpty())
        api.m_token = token;
    // The token must be set before this line, which tests it; a token of blanks only was left out
    // above and so does not count.
    api.m_contributes = kind == u"artist" && environment.contains(kContributeVariable) &&
                        environment.value(kContributeVariable) == u"1" && api.m_token.has_value();
    // Kind and id were checked above and can go into the path unencoded: album 12 gives
    // "v1/influences/album/12".
    api.m_readEndpoint =
        kind == u"artist"
            ? endpoint(*base, QStringLiteral("v1/artists/") + catalogID + QStringLiteral("/influences"))
            : endpoint(*base, QStringLiteral("v1/influences/") + kind + u'/' + catalogID);
    api.m_adminEndpoint =
        endpoint(*base, QStringLiteral("admin/artists/") + catalogID + QStringLiteral("/influences"));
    return api;
}

std::chrono::nanoseconds KnowledgeAPI::acceptedWait(const QByteArray &retryAfter) {
    using namespace std::chrono;
    const std::optional<double> parsed = parseWholeDouble(retryAfter);
    // Not a number (or NaN): the middle way.
    if (!parsed || std::isnan(*parsed))
        return duration_cast<nanoseconds>(seconds(3));
    // "inf" becomes 10 s, "-5" becomes 1 s and "2.5" gives 2500000000 ns. NaN has to be gone by
    // now, since clamp would let it through and its conversion to an integer is undefined.
    const double clamped = std::clamp(*parsed, 1.0, 10.0);
    return nanoseconds(qint64(clamped * 1e9));
}

QCoro::Task<KnowledgeResult<KnowledgeResponse>> KnowledgeAPI::perform(KnowledgeRequest request,
                                                                      CancelToken cancel) {
    KnowledgeSession &session = KnowledgeSession::shared();
    // The request goes out at most six times: once, then once after each of five waits. With waits
    // at 5 a further 202 falls through to the final return.
    for (int waits = 0;; ++waits) {
        auto sending = session.send(request, cancel);
        const KnowledgeResult<KnowledgeResponse> sent = co_await sending;
        if (!sent)
            co_return sent.error();
        const KnowledgeResponse &response = sent.value();
        if (response.status == 202 && waits < maxAcceptedWaits) {
            auto sleeping = session.sleep(acceptedWait(response.header("Retry-After")), cancel);
            if (!co_await sleeping)
                co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);
            continue;
        }
        if (response.status == 429) {
            const QJsonDocument document = QJsonDocument::fromJson(response.body);
            const QJsonObject object = document.object();
            // An empty object passes this test but has no "error" text, so it ends as rateLimited.
            // So does a body with any value that is not a string, whatever its "error" says.
            const bool allTexts =
                document.isObject() &&
                std::all_of(object.begin(), object.end(), [](const QJsonValue &v) { return v.isString(); });
            if (allTexts && object.value(u"error").toString() == u"daily_budget_reached")
                co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::dailyBudgetReached);
            co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::rateLimited);
        }
        co_return response;
    }
}

QString encodedQuery(const QList<QPair<QString, QString>> &items) {
    QStringList parts;
    parts.reserve(items.size());
    // Percent-encoding yields only ASCII, so fromLatin1 loses nothing. The pair "q" and "a&b"
    // becomes "q=a%26b"; order and repeated keys are kept.
    for (const auto &[key, value] : items)
        parts.append(
            QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    return parts.join(u'&');
}

} // namespace lirn
