#pragma once

#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace lirn::test {

/// A loopback stand-in for the public encyclopedia's two read endpoints, in their documented
/// wire formats:
/// - GET /api/rest_v1/page/summary/<title>: the page summary object ("type", "title",
///   "displaytitle", "titles", "pageid", "extract", "extract_html", "description",
///   "content_urls" with "desktop" and "mobile" pages). The title is one path segment with "_"
///   for blanks ("/" inside a title sent as %2F); a title given with blanks is answered 301 to
///   its "_" form, a redirect page 302 to its target (relative "Location", as the service
///   does), an unknown title 404 with the service's problem object.
/// - GET /w/api.php?action=query&list=search&srsearch=<q>&srlimit=<n>&format=json: the search
///   reply {"batchcomplete", "query": {"searchinfo", "search": [{"ns","title","pageid",
///   "size","wordcount","snippet","timestamp"}]}} with the hits set for that exact query.
/// Requests without a User-Agent are refused with 403, as the service refuses them.
class EncyclopediaFake : public LoopbackHttpServer {
    Q_OBJECT
public:
    explicit EncyclopediaFake(QObject *parent = nullptr);

    /// An article (blanks in the title, as the service shows it).
    void addPage(const QString &title, const QString &description, const QString &extract);
    /// A disambiguation page ("… may refer to:").
    void addDisambiguation(const QString &title);
    /// A redirect page from one title to another.
    void addRedirect(const QString &from, const QString &to);
    /// The hits the full-text search gives for exactly this query text.
    void setSearchHits(const QString &query, const QStringList &titles);
    /// The search answers with the API's error object and status 200, as it does when a
    /// server behind it fails or the client is rate limited.
    void setSearchFailing(bool failing) { m_searchFailing = failing; }

    /// The decoded titles asked of the summary endpoint, in order.
    QStringList summaryTitlesAsked() const;

    static constexpr const char16_t *summaryPrefix = u"/api/rest_v1/page/summary/";

private:
    struct Page {
        QString type;
        QString description;
        QString extract;
    };
    CannedResponse pageSummary(const RecordedRequest &request) const;
    CannedResponse searchReply(const RecordedRequest &request) const;

    QHash<QString, Page> m_pages;
    QHash<QString, QString> m_redirects;
    QHash<QString, QStringList> m_hits;
    bool m_searchFailing = false;
};

} // namespace lirn::test
