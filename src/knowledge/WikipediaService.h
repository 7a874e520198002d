#pragma once

#include "core/CancelToken.h"
#include "knowledge/LookupAnswer.h"
#include "knowledge/WikipediaSummary.h"
#include "platform/network/ServiceLimits.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lirn {

class Defaults;
class NetworkAccess;

/// Finds a short encyclopedia summary for a song, album or artist card, trying in order: its
/// memo of earlier answers, the shared knowledge server's summary, the encyclopedia's page
/// summaries of the likely page titles, and its full-text search followed by the summaries of
/// matching hits. Never fails: the answer is a summary or none.
///
/// A lookup that finds nothing is remembered (answered with none, without requests, for the
/// life of the object) only when every source gave a definite answer; a miss that came from a
/// passing failure (no connection, time-out, a busy or failing server) or from the caller's
/// cancellation is tried afresh next time.
///
/// Lives on the main thread; lookups interleave at their requests. The public encyclopedia's
/// base address is the setting kEncyclopediaBaseURLKey (applySettings); its redirects between
/// titles are followed on the same host only. Every answer is capped in size and has one
/// deadline (ServiceLimits::encyclopediaReply).
class WikipediaService : public QObject {
    Q_OBJECT
public:
    /// One hit of the encyclopedia's full-text search.
    struct SearchHit {
        QString title;
        bool operator==(const SearchHit &other) const = default;
    };
    /// The page-summary endpoint's reply, as far as it is read.
    struct RestSummary {
        QString title;
        std::optional<QString> description;
        std::optional<QString> extract;
        std::optional<QString> type;
        /// content_urls.desktop.page, when all three levels are there.
        std::optional<QString> desktopPage;
    };

    /// The process's one instance, owned by the application object, created on first use.
    static WikipediaService &shared();

    explicit WikipediaService(QObject *parent = nullptr);
    ~WikipediaService() override;

    /// Reads the encyclopedia's base address from the defaults (the built-in one when unset or
    /// refused).
    void applySettings(const Defaults &defaults);
    /// Sets the encyclopedia's base address; refused (false, unchanged) unless https or http
    /// to a loopback host, with a host and without user, query or fragment.
    bool setBaseURL(const QUrl &url);
    QUrl baseURL() const { return m_baseURL; }
    /// Where the shared server's configuration is read at each lookup (the process
    /// environment unless replaced).
    void setEnvironmentSource(std::function<QProcessEnvironment()> source);
    /// Replaces the size cap and the deadline of every encyclopedia answer (tests use short ones).
    void setLimits(NetworkLimits limits) { m_limits = limits; }

    /// The summary for a card; none for playlists, notes, titles made only of edition words,
    /// and when no source has one.
    QCoro::Task<std::optional<WikipediaSummary>> summary(QString title, QString subtitle, CanvasNodeKind kind,
                                                         CancelToken cancel = {});
    /// Whether a lookup key has a memo entry (a summary or a remembered miss).
    bool remembers(const QString &key) const { return m_cache.contains(key); }

    /// One page summary: none for a missing or redirected-away page, a disambiguation page, a
    /// blank extract, any status but 200 or an unreadable reply. The title is sent as one path
    /// segment, blanks as "_".
    QCoro::Task<LookupAnswer<WikipediaSummary>> fetchSummary(QString pageTitle, CancelToken cancel = {});
    /// The encyclopedia's full-text search, at most six hits in reply order.
    QCoro::Task<LookupAnswer<QList<SearchHit>>> search(QString query, CancelToken cancel = {});

    /// The page-summary address of a title whose blanks are already "_": the title is one
    /// path segment ("/" sent as %2F); none for "", "." and "..".
    static std::optional<QUrl> pageSummaryURL(const QUrl &base, const QString &pageTitle);

    /// "Lirn/1.0 (+https://lirn.app)", sent with every encyclopedia request.
    static QByteArray userAgent();
    /// kind + "|" + cleaned title + "|" + trimmed subtitle, both lower-cased.
    static QString lookupKey(CanvasNodeKind kind, const QString &cleanedTitle,
                             const QString &trimmedSubtitle);

    static std::optional<RestSummary> decodeRestSummary(const QByteArray &body);
    /// The hits of a search reply ({"query": {"search": [{"title": ...}]}}); empty without
    /// "query"; none when the reply cannot be read.
    static std::optional<QList<SearchHit>> decodeSearchResponse(const QByteArray &body);
    /// Whether a reply of the search API is its error object ({"error": {"code", "info"}}),
    /// which it sends with status 200: the search did not run, which says nothing of the page.
    static bool isSearchError(const QByteArray &body);

    // Title and relevance rules (pure; folding ignores case and diacritics).
    /// The title trimmed, without bracketed edition words ("(Remastered 2019)", "[Deluxe]",
    /// "(feat. X)") and a trailing "- EP" or "- Single".
    static QString cleanedTitle(const QString &title);
    /// The page titles to try, in order ("T (S song)", "T (song)", "T" for songs; the bare
    /// title first, then "(band)", "(musician)", "(singer)", "(rapper)" for artists).
    static QStringList candidateTitles(const QString &cleanedTitle, const QString &trimmedSubtitle,
                                       CanvasNodeKind kind);
    /// The full-text query; none for playlists and notes.
    static std::optional<QString> searchQuery(const QString &cleanedTitle, const QString &trimmedSubtitle,
                                              CanvasNodeKind kind);
    /// Whether a page title names the wanted title (the page's last bracketed part and a leading
    /// "the " on either side do not count).
    static bool titleMatches(const QString &candidate, const QString &wanted);
    /// Whether an article is about the card: its title matches and its text speaks of the kind
    /// (and, for songs and albums, of the artist).
    static bool isRelevant(const WikipediaSummary &summary, const QString &cleanedTitle,
                           const QString &trimmedSubtitle, CanvasNodeKind kind);

private:
    QHash<QString, std::optional<WikipediaSummary>> m_cache;
    NetworkAccess *m_network = nullptr;
    NetworkLimits m_limits = ServiceLimits::encyclopediaReply;
    QUrl m_baseURL;
    std::function<QProcessEnvironment()> m_environment;
};

} // namespace lirn
