/*
 * Answers page-summary and search requests from tables that a test fills beforehand. The
 * constructor binds one handler to each endpoint, and the handlers only read the tables, so the
 * add and set calls must come before the request that relies on them. Titles are table keys with
 * blanks and travel as percent-encoded segments with "_", so the helpers at the top convert
 * between the two forms. Redirects are not followed here: the client gets a Location and asks
 * again, which leaves a second entry in the request record.
 */
#include "support/EncyclopediaFake.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lirn::test {

namespace {

// Works on a copy because replace() changes the string in place.
QString underscored(const QString &title) {
    return QString(title).replace(u' ', u'_');
}

// "/" is missing from the characters left as they are, so a title stays one path segment: "AC/DC
// (band)" becomes "AC%2FDC_(band)".
QByteArray encodedSegment(const QString &title) {
    return QUrl::toPercentEncoding(underscored(title), "!$&'()*+,=:@");
}

// The title in the request's last segment, or none when the path holds more than one.
std::optional<QString> requestedTitle(const RecordedRequest &request) {
    // The path must stay encoded until the slash check below. Decoded first, the "%2F" of
    // "AC%2FDC" would look like a separator and the title would be rejected.
    const QString encoded = request.url.path(QUrl::FullyEncoded);
    const QString prefix = QString::fromUtf16(EncyclopediaFake::summaryPrefix);
    if (!encoded.startsWith(prefix))
        return std::nullopt;
    const QString segment = encoded.mid(prefix.size());
    if (segment.isEmpty() || segment.contains(u'/'))
        return std::nullopt;
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

CannedResponse problem(const QString &detail, const RecordedRequest &request) {
    CannedResponse response = CannedResponse::json(
        QJsonObject{{QStringLiteral("type"),
                     QStringLiteral("https://mediawiki.org/wiki/HyperSwitch/errors/not_found")},
                    {QStringLiteral("title"), QStringLiteral("Not found.")},
                    {QStringLiteral("method"), QStringLiteral("get")},
                    {QStringLiteral("detail"), detail},
                    {QStringLiteral("uri"), request.url.path(QUrl::FullyEncoded)}},
        404);
    // Replaces the content type after json() has built the response, since a problem object has a
    // media type of its own.
    response.contentType = "application/problem+json";
    return response;
}

} // namespace

EncyclopediaFake::EncyclopediaFake(QObject *parent) : LoopbackHttpServer(parent) {
    // A prefix route, because the title after it varies; the search path is fixed and its input
    // comes in the query.
    routePrefix("GET", QString::fromUtf16(summaryPrefix),
                [this](const RecordedRequest &request) { return pageSummary(request); });
    route("GET", QStringLiteral("/w/api.php"),
          [this](const RecordedRequest &request) { return searchReply(request); });
}

// The title must be given with blanks: pageSummary() turns each "_" into a blank before the
// lookup, so a key holding "_" is never found. Adding a title again replaces its page.
void EncyclopediaFake::addPage(const QString &title, const QString &description, const QString &extract) {
    m_pages.insert(title, Page{QStringLiteral("standard"), description, extract});
}

void EncyclopediaFake::addDisambiguation(const QString &title) {
    m_pages.insert(title, Page{QStringLiteral("disambiguation"),
                               QStringLiteral("Topics referred to by the same term"),
                               title + QStringLiteral(" may refer to:")});
}

// The target is not checked here. If it has no page or redirect, the client's follow-up request
// ends in a 404.
void EncyclopediaFake::addRedirect(const QString &from, const QString &to) {
    m_redirects.insert(from, to);
}

void EncyclopediaFake::setSearchHits(const QString &query, const QStringList &titles) {
    m_hits.insert(query, titles);
}

// Rebuilt from the recorded requests on each call, whatever their answer was. A title asked with
// blanks and then followed through its 301 appears twice, as "New York" and "New_York".
QStringList EncyclopediaFake::summaryTitlesAsked() const {
    QStringList titles;
    for (const RecordedRequest &request : requests())
        if (const std::optional<QString> title = requestedTitle(request))
            titles.append(*title);
    return titles;
}

CannedResponse EncyclopediaFake::pageSummary(const RecordedRequest &request) const {
    if (request.header("User-Agent").isEmpty())
        return CannedResponse::text(QStringLiteral("Please set a user-agent."), 403);
    const std::optional<QString> asked = requestedTitle(request);
    if (!asked)
        return problem(QStringLiteral("Page or revision not found."), request);
    // Comes before any lookup, so even an unknown title is first sent to its "_" form: "New York"
    // gets the Location "New_York", and only the next request can end in a 404.
    if (asked->contains(u' '))
        return CannedResponse::empty(301).withHeader("Location", encodedSegment(*asked));
    const QString title = QString(*asked).replace(u'_', u' ');
    // Checked before the pages, so a redirect wins when a title is in both tables.
    if (m_redirects.contains(title))
        return CannedResponse::empty(302).withHeader("Location", encodedSegment(m_redirects.value(title)));
    if (!m_pages.contains(title))
        return problem(QStringLiteral("Page or revision not found."), request);
    const Page page = m_pages.value(title);
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing, whatever script the title
    // uses.
    const QString address =
        QStringLiteral("https://en.wikipedia.org/wiki/") + QString::fromLatin1(encodedSegment(title));
    const QString mobile =
        QString(address).replace(QStringLiteral("en.wikipedia"), QStringLiteral("en.m.wikipedia"));
    // The "pageid" is derived from the title by the same formula as in searchReply(), so a summary
    // and a search hit for one title agree. The remainder stays below 100000 and fits an int, but
    // two titles may share an id.
    QJsonObject body{
        {QStringLiteral("type"), page.type},
        {QStringLiteral("title"), title},
        {QStringLiteral("displaytitle"), title},
        {QStringLiteral("namespace"),
         QJsonObject{{QStringLiteral("id"), 0}, {QStringLiteral("text"), QString()}}},
        {QStringLiteral("titles"), QJsonObject{{QStringLiteral("canonical"), underscored(title)},
                                               {QStringLiteral("normalized"), title},
                                               {QStringLiteral("display"), title}}},
        {QStringLiteral("pageid"), int(qHash(title) % 100000)},
        {QStringLiteral("lang"), QStringLiteral("en")},
        {QStringLiteral("dir"), QStringLiteral("ltr")},
        {QStringLiteral("extract"), page.extract},
        {QStringLiteral("extract_html"),
         QString(QStringLiteral("<p>") + page.extract + QStringLiteral("</p>"))},
        {QStringLiteral("content_urls"),
         QJsonObject{{QStringLiteral("desktop"), QJsonObject{{QStringLiteral("page"), address}}},
                     {QStringLiteral("mobile"), QJsonObject{{QStringLiteral("page"), mobile}}}}}};
    // A page without a description leaves the key out instead of sending an empty string.
    if (!page.description.isEmpty())
        body.insert(QStringLiteral("description"), page.description);
    CannedResponse response = CannedResponse::json(body);
    response.contentType =
        R"(application/json; charset=utf-8; profile="https://www.mediawiki.org/wiki/Specs/Summary/1.4.2")";
    return response;
}

CannedResponse EncyclopediaFake::searchReply(const RecordedRequest &request) const {
    if (request.header("User-Agent").isEmpty())
        return CannedResponse::text(QStringLiteral("Please set a user-agent."), 403);
    // Tested before m_searchFailing, so a request with wrong parameters gets this error even while
    // the search is set to fail.
    if (request.queryValue(QStringLiteral("action")) != u"query" ||
        request.queryValue(QStringLiteral("list")) != u"search" ||
        request.queryValue(QStringLiteral("format")) != u"json")
        return CannedResponse::json(
            QJsonObject{{QStringLiteral("error"),
                         QJsonObject{{QStringLiteral("code"), QStringLiteral("badvalue")},
                                     {QStringLiteral("info"), QStringLiteral("Unrecognized request.")}}}});
    if (m_searchFailing)
        return CannedResponse::jsonText(
            R"({"error":{"code":"internal_api_error_DBConnectionError","info":"[4f2a9c1e0b7d3e8a5c6b1d2e] )"
            R"(Caught exception of type Wikimedia\Rdbms\DBConnectionError","errorclass":)"
            R"("Wikimedia\Rdbms\DBConnectionError"},"servedby":"mw-api-ext.codfw.main-7d9c6b5f4-x2v8q"})");
    // toInt() gives 0 for a missing or non-numeric "srlimit", and zero or less falls back to 10.
    // With five hits set, "srlimit=3" returns the first three; a query without an entry returns an
    // empty list.
    const int limit = request.queryValue(QStringLiteral("srlimit")).toInt();
    const QStringList titles =
        m_hits.value(request.queryValue(QStringLiteral("srsearch"))).mid(0, limit > 0 ? limit : 10);
    QJsonArray search;
    for (const QString &title : titles)
        search.append(QJsonObject{
            {QStringLiteral("ns"), 0},
            {QStringLiteral("title"), title},
            {QStringLiteral("pageid"), int(qHash(title) % 100000)},
            {QStringLiteral("size"), 1000},
            {QStringLiteral("wordcount"), 150},
            {QStringLiteral("snippet"),
             QString(QStringLiteral("<span class=\"searchmatch\">") + title + QStringLiteral("</span>"))},
            {QStringLiteral("timestamp"), QStringLiteral("2024-01-01T00:00:00Z")}});
    // "totalhits" is taken from the list after the cut, so it equals the number of hits in this
    // reply.
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("batchcomplete"), QString()},
                    {QStringLiteral("query"),
                     QJsonObject{{QStringLiteral("searchinfo"),
                                  QJsonObject{{QStringLiteral("totalhits"), int(search.size())}}},
                                 {QStringLiteral("search"), search}}}});
}

} // namespace lirn::test
