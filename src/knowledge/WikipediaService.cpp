/*
 * Runs encyclopedia lookups as coroutines around one memo. summary() drives the whole path: it
 * asks each source in turn, tests pages from the encyclopedia with the title and relevance rules,
 * and stores the outcome in m_cache. fetchSummary() and search() build an address on m_baseURL,
 * send it through fetchBody() and decode the body. LookupAnswer carries a value, a definite miss
 * or a passing failure up through these layers, and that distinction decides whether a miss may be
 * remembered.
 */
#include "knowledge/WikipediaService.h"

#include "core/Defaults.h"
#include "core/LinkRules.h"
#include "knowledge/KnowledgeAPI.h"
#include "knowledge/KnowledgeSession.h"
#include "knowledge/KnowledgeSettingsKeys.h"
#include "platform/network/NetworkAccess.h"

#include <QCoreApplication>
#include <QPointer>

namespace lirn {

namespace {

bool isAcceptableBaseURL(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() &&
           !url.hasFragment() && isLoopbackHttpAllowed(url);
}

// A bad page address costs only the link, not the summary it came with. Text without a scheme,
// such as "wiki/Jazz", counts as relative and gives none.
std::optional<QUrl> absoluteURL(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// One GET with the service's time-out and agent: the body of a 200 reply; otherwise a passing
// failure (no reply, or a "later" status) or a definite miss (any other status).
QCoro::Task<LookupAnswer<QByteArray>> fetchBody(NetworkAccess *network, QUrl url, NetworkLimits limits,
                                                CancelToken cancel) {
    NetworkAccess *const access = network;
    const NetworkLimits bounds = limits;
    const CancelToken token = cancel;
    KnowledgeRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(12000);
    request.withHeader("User-Agent", WikipediaService::userAgent());

    auto sending = sendOnce(access, request, bounds, token);
    const auto sent = co_await sending;
    if (!sent)
        co_return LookupAnswer<QByteArray>::passingFailure();
    if (sent->status != 200)
        co_return isPassingHTTPStatus(sent->status) ? LookupAnswer<QByteArray>::passingFailure()
                                                    : LookupAnswer<QByteArray>::definiteMiss();
    co_return LookupAnswer<QByteArray>::found(sent->body);
}

} // namespace

WikipediaService &WikipediaService::shared() {
    // The QPointer turns null when the application object deletes the instance, so a later call
    // creates a new one instead of returning a dangling reference.
    static QPointer<WikipediaService> instance;
    if (!instance)
        instance = new WikipediaService(QCoreApplication::instance());
    return *instance;
}

WikipediaService::WikipediaService(QObject *parent)
    : QObject(parent), m_network(NetworkAccess::onApplicationNetwork(this).release()),
      m_baseURL(QUrl(kEncyclopediaDefaultBaseURL)),
      m_environment([] { return QProcessEnvironment::systemEnvironment(); }) {}

WikipediaService::~WikipediaService() = default;

void WikipediaService::applySettings(const Defaults &defaults) {
    const QString text = defaults.string(kEncyclopediaBaseURLKey).trimmed();
    // setBaseURL leaves the address alone when it refuses, so the default has to be put back here;
    // otherwise an earlier custom address would outlive a cleared or refused setting.
    if (text.isEmpty() || !setBaseURL(QUrl(text, QUrl::StrictMode)))
        m_baseURL = QUrl(kEncyclopediaDefaultBaseURL);
}

bool WikipediaService::setBaseURL(const QUrl &url) {
    if (!isAcceptableBaseURL(url))
        return false;
    m_baseURL = url;
    return true;
}

void WikipediaService::setEnvironmentSource(std::function<QProcessEnvironment()> source) {
    m_environment = std::move(source);
}

QByteArray WikipediaService::userAgent() {
    return QByteArrayLiteral("Lirn/1.0 (+https://lirn.app)");
}

// Lower-casing lets "Hey Jude" and "HEY JUDE" share one entry. Diacritics are not folded here,
// unlike in titleMatches, so spellings with and without accents are looked up separately.
QString WikipediaService::lookupKey(CanvasNodeKind kind, const QString &cleanedTitle,
                                    const QString &trimmedSubtitle) {
    return rawValue(kind) + u'|' + cleanedTitle.toLower() + u'|' + trimmedSubtitle.toLower();
}

QCoro::Task<std::optional<WikipediaSummary>>
WikipediaService::summary(QString title, QString subtitle, CanvasNodeKind kind, CancelToken cancel) {
    const CanvasNodeKind cardKind = kind;
    const CancelToken token = cancel;
    if (cardKind != CanvasNodeKind::song && cardKind != CanvasNodeKind::album &&
        cardKind != CanvasNodeKind::artist)
        co_return std::nullopt;
    // Cleaning can leave nothing: "(Live)" is removed whole, and the lookup ends before any
    // request.
    const QString cleaned = cleanedTitle(title);
    const QString trimmedSubtitle = subtitle.trimmed();
    if (cleaned.isEmpty() || token.isCancelled())
        co_return std::nullopt;
    const QString key = lookupKey(cardKind, cleaned, trimmedSubtitle);
    // The stored value is itself an optional, so an entry holding none is a remembered miss.
    // Testing the iterator keeps that apart from a key that was never looked up.
    if (const auto remembered = m_cache.constFind(key); remembered != m_cache.constEnd())
        co_return *remembered;

    // The service can be deleted or the lookup cancelled while a request is awaited. Each co_await
    // below is therefore followed by a test of self and token before a member is touched; leaving
    // there also keeps a cancelled lookup from writing to the memo.
    QPointer<WikipediaService> self(this);
    // Set by any source that failed only for now: such a miss is not remembered.
    bool passing = false;

    auto askingServer =
        KnowledgeAPI::wikipediaAnswer(rawValue(cardKind), cleaned, trimmedSubtitle, m_environment());
    const LookupAnswer<SharedWikipediaSummary> shared = co_await askingServer;
    if (!self || token.isCancelled())
        co_return std::nullopt;
    // The server's summary is taken as the answer directly; isRelevant is applied only to pages
    // fetched from the encyclopedia.
    if (shared.value) {
        const WikipediaSummary found{shared.value->title, shared.value->description, shared.value->extract,
                                     absoluteURL(shared.value->pageURL)};
        m_cache.insert(key, found);
        co_return found;
    }
    // The flag only ever goes from false to true: one busy source is enough to keep the final miss
    // out of the memo, even if every later source answers definitely.
    passing = passing || shared.transientFailure;

    // Pages are fetched one after another and the first relevant one ends the lookup. At worst an
    // artist costs 5 candidate pages, 1 search and 6 hits, so 12 encyclopedia requests; a song
    // with a subtitle costs 3 + 1 + 6 = 10.
    for (const QString &page : candidateTitles(cleaned, trimmedSubtitle, cardKind)) {
        auto fetching = fetchSummary(page, token);
        const LookupAnswer<WikipediaSummary> answer = co_await fetching;
        if (!self || token.isCancelled())
            co_return std::nullopt;
        passing = passing || answer.transientFailure;
        // A page that exists but fails the relevance test counts as a definite miss. For the song
        // "Yellow", an article on the colour matches by title but is passed over when its text has
        // none of the song words.
        if (answer.value && isRelevant(*answer.value, cleaned, trimmedSubtitle, cardKind)) {
            m_cache.insert(key, answer.value);
            co_return answer.value;
        }
    }

    // searchQuery gives none only for playlists and notes, which were turned away at the top, so
    // the empty fallback merely satisfies the type.
    auto searching = search(searchQuery(cleaned, trimmedSubtitle, cardKind).value_or(QString()), token);
    const LookupAnswer<QList<SearchHit>> hits = co_await searching;
    if (!self || token.isCancelled())
        co_return std::nullopt;
    passing = passing || hits.transientFailure;
    // Sifting hits by title first saves a request for each one that does not match. isRelevant
    // then tests the title of the fetched article, which can differ from the hit's after a
    // redirect.
    for (const SearchHit &hit : hits.value.value_or(QList<SearchHit>{})) {
        if (!titleMatches(hit.title, cleaned))
            continue;
        auto fetching = fetchSummary(hit.title, token);
        const LookupAnswer<WikipediaSummary> answer = co_await fetching;
        if (!self || token.isCancelled())
            co_return std::nullopt;
        passing = passing || answer.transientFailure;
        if (answer.value && isRelevant(*answer.value, cleaned, trimmedSubtitle, cardKind)) {
            m_cache.insert(key, answer.value);
            co_return answer.value;
        }
    }

    // Reached only when no source had a fitting page. Storing none after a passing failure would
    // hide the summary for as long as this object lives.
    if (!passing)
        m_cache.insert(key, std::nullopt);
    co_return std::nullopt;
}

QCoro::Task<LookupAnswer<WikipediaSummary>> WikipediaService::fetchSummary(QString pageTitle,
                                                                           CancelToken cancel) {
    using Answer = LookupAnswer<WikipediaSummary>;
    // Blanks must be replaced before encoding, which would turn them into %20. "The Wall (album)"
    // becomes "The_Wall_(album)", since the encoder leaves underscores and parentheses alone.
    QString title = pageTitle;
    title.replace(u' ', u'_');
    const std::optional<QUrl> url = pageSummaryURL(m_baseURL, title);
    if (!url)
        co_return Answer::definiteMiss();
    auto fetching = fetchBody(m_network, *url, m_limits, cancel);
    const LookupAnswer<QByteArray> body = co_await fetching;
    if (!body.value)
        co_return body.transientFailure ? Answer::passingFailure() : Answer::definiteMiss();
    const std::optional<RestSummary> reply = decodeRestSummary(*body.value);
    // These replies arrived in full, so asking again soon would bring the same result: they are
    // definite misses, an unreadable body included, and do not stop summary() from remembering the
    // miss.
    if (!reply || reply->type == u"disambiguation" || !reply->extract || reply->extract->trimmed().isEmpty())
        co_return Answer::definiteMiss();
    co_return Answer::found(WikipediaSummary{reply->title, reply->description, reply->extract->trimmed(),
                                             absoluteURL(reply->desktopPage)});
}

QCoro::Task<LookupAnswer<QList<WikipediaService::SearchHit>>> WikipediaService::search(QString query,
                                                                                       CancelToken cancel) {
    using Answer = LookupAnswer<QList<SearchHit>>;
    // StrictMode makes a badly encoded query invalidate the URL instead of being repaired, which
    // the validity check below then catches.
    QUrl url = KnowledgeAPI::endpoint(m_baseURL, QStringLiteral("w/api.php"));
    url.setQuery(encodedQuery({{QStringLiteral("action"), QStringLiteral("query")},
                               {QStringLiteral("list"), QStringLiteral("search")},
                               {QStringLiteral("srsearch"), query},
                               {QStringLiteral("srlimit"), QStringLiteral("6")},
                               {QStringLiteral("format"), QStringLiteral("json")}}),
                 QUrl::StrictMode);
    if (!url.isValid())
        co_return Answer::definiteMiss();
    auto fetching = fetchBody(m_network, url, m_limits, cancel);
    const LookupAnswer<QByteArray> body = co_await fetching;
    if (!body.value)
        co_return body.transientFailure ? Answer::passingFailure() : Answer::definiteMiss();
    // This test has to come before decoding. An error object has no "query", which
    // decodeSearchResponse reads as a valid empty hit list, and summary() could then remember a
    // miss for a search that never ran.
    if (isSearchError(*body.value))
        co_return Answer::passingFailure();
    std::optional<QList<SearchHit>> hits = decodeSearchResponse(*body.value);
    if (!hits)
        co_return Answer::definiteMiss();
    co_return Answer::found(*hits);
}

} // namespace lirn
