// The catalog, library and paging requests of AppleMusicClient.
#include "platform/applemusic/AppleMusicClient.h"

#include "core/Clock.h"
#include "core/Json.h"
#include "platform/applemusic/AppleMusicTokenStore.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <limits>

namespace lirn::applemusic {

/// True for a storefront code such as "us" or "gb" (defined with the client's settings).
bool isStorefrontID(const QString &text);

namespace {

/// "a,b,c" with every element fully percent-encoded, so "," and "&" inside one can never split it.
QString encodedList(const QStringList &values) {
    // Empty values are dropped, so {"a", "", "x,y"} gives "a,x%2Cy". A list of nothing but empty
    // strings gives an empty string, which addParameter() then leaves out of the query.
    QStringList parts;
    for (const QString &value : values) {
        if (!value.isEmpty())
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    return parts.join(u',');
}

// Joins key and value as they stand, so the value must already be percent-encoded. An empty value
// adds nothing, which keeps a bare "include=" out of the address.
void addParameter(QStringList &query, const QString &key, const QString &encodedValue) {
    if (!encodedValue.isEmpty())
        query.append(key + u'=' + encodedValue);
}

void addOptions(QStringList &query, const ResourceRequestOptions &options) {
    addParameter(query, QStringLiteral("include"), encodedList(options.include));
    addParameter(query, QStringLiteral("extend"), encodedList(options.extend));
    addParameter(query, QStringLiteral("views"), encodedList(options.views));
}

// Expects finished "key=value" parts: "/x" with {"ids=1,2", "include=y"} becomes
// "/x?ids=1,2&include=y", and without parts the path gets no trailing "?".
QString withQuery(const QString &path, const QStringList &query) {
    return query.isEmpty() ? path : path + u'?' + query.join(u'&');
}

// A failed request keeps its own error, because catalogResource() and catalogResources() still
// have to tell notFound from the rest. A reply of the wrong shape becomes decoding.
AppleMusicResult<ResourceCollection> collectionFrom(const AppleMusicResult<QJsonObject> &json) {
    if (!json)
        return json.error();
    // A collection reply always carries a "data" array.
    if (!json->value(u"data").isArray())
        return AppleMusicError::decoding;
    const std::optional<ResourceCollection> collection = ResourceCollection::fromJson(*json);
    if (!collection)
        return AppleMusicError::decoding;
    return *collection;
}

} // namespace

QCoro::Task<AppleMusicResult<QJsonObject>> AppleMusicClient::getJson(QUrl url, QDeadlineTimer budget) {
    const QUrl address = url;
    const QDeadlineTimer operation = budget;
    auto getting = perform(QByteArrayLiteral("GET"), address, {}, false, operation);
    const AppleMusicResult<DataResponse> response = co_await std::move(getting);
    if (!response)
        co_return response.error();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response->body, &parseError);
    // An empty body or a top-level array ends here as well, so callers can rely on having an
    // object.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return AppleMusicError::decoding;
    co_return document.object();
}

// Asks the account even when a storefront is already known or the pause kept by ensureStorefront()
// is still running. With an unlimited budget, the per-request deadline is what bounds the read.
QCoro::Task<AppleMusicResult<QString>> AppleMusicClient::refreshStorefront() {
    auto reading = readStorefront(QDeadlineTimer(QDeadlineTimer::Forever));
    co_return co_await std::move(reading);
}

QCoro::Task<AppleMusicResult<QString>> AppleMusicClient::readStorefront(QDeadlineTimer budget) {
    const QDeadlineTimer operation = budget;
    QPointer<AppleMusicClient> self(this);
    auto getting = getJson(apiURL(QStringLiteral("/v1/me/storefront")), operation);
    const auto json = co_await std::move(getting);
    // The client may have been destroyed during the wait. This test has to come before the members
    // are written below; json lives in the coroutine's own frame and stays valid either way.
    if (!self)
        co_return AppleMusicError::cancelled;
    const auto collection = collectionFrom(json);
    if (!collection)
        co_return collection.error();
    const QList<MusicResource> items = collection->items();
    // The storefront becomes part of every catalog path: accept only a storefront code.
    if (items.isEmpty() || !isStorefrontID(items.first().id().toLower()))
        co_return AppleMusicError::decoding;
    // Stored in lower case, the same form that was checked above, so a reply of "US" is remembered
    // as "us".
    m_accountStorefront = items.first().id().toLower();
    // An invalid time means no pause: should the storefront be forgotten later, ensureStorefront()
    // may ask again at once.
    m_storefrontRetryAt = QDateTime();
    // A copy: QCoro's promise moves from lvalues handed to co_return.
    co_return QString(*m_accountStorefront);
}

// Never reports a failure: when the account cannot be read, the caller goes on with the configured
// storefront. Callers in this file ignore the returned code and await the call for its effect on
// m_accountStorefront, then check that the client still exists.
QCoro::Task<QString> AppleMusicClient::ensureStorefront(QDeadlineTimer budget) {
    const QDeadlineTimer operation = budget;
    const bool waiting = m_storefrontRetryAt.isValid() && Clock::now() < m_storefrontRetryAt;
    // Without both tokens nothing is sent and no retry time is set, so the first catalog request
    // after a sign-in can read the account without waiting out a pause.
    if (!m_accountStorefront && !waiting && m_tokens && m_tokens->hasDeveloperToken() &&
        m_tokens->hasMusicUserToken()) {
        QPointer<AppleMusicClient> self(this);
        auto reading = readStorefront(operation);
        const auto result = co_await std::move(reading);
        if (!self)
            co_return defaultStorefrontID();
        // Without the account's storefront the configured one stands in for this request and
        // those of the next while; then the account is asked again, so one failed read (a 429,
        // a network hiccup) does not send an account elsewhere to the wrong catalog for good.
        if (!result) {
            // The longer wait wins. A "Retry-After" of 20 s still gives 60 s here, and as
            // retryDelay() is at most 30 s, the interval decides with the present constants; the
            // maximum matters if either constant changes.
            const qint64 wait = std::max<qint64>(
                std::chrono::duration_cast<std::chrono::seconds>(storefrontRetryInterval).count(),
                std::chrono::duration_cast<std::chrono::seconds>(retryDelay()).count());
            m_storefrontRetryAt = Clock::now().addSecs(wait);
        }
    }
    co_return storefront();
}

QCoro::Task<AppleMusicResult<SearchResults>> AppleMusicClient::searchCatalog(CatalogSearchRequest request) {
    // The term goes out exactly as the caller built it (white space included).
    const QString term = request.term;
    // An empty term is answered with empty results, without a request and without an error.
    if (term.isEmpty())
        co_return SearchResults{};
    QList<ResourceKind> types = request.types;
    if (types.isEmpty())
        types = {ResourceKind::song, ResourceKind::album, ResourceKind::artist, ResourceKind::playlist};
    // Kinds without a type word and repeated kinds are dropped. If no word is left, the "types"
    // parameter is omitted altogether.
    QStringList words;
    for (ResourceKind kind : types) {
        const QString word = resourceTypeWord(kind);
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    // The storefront read and the search share one deadline: a search is one wait for the user.
    const QDeadlineTimer budget(m_timeout);
    QPointer<AppleMusicClient> self(this);
    // With the default 60 s, a storefront read that takes 20 s leaves 40 s for the search itself.
    co_await ensureStorefront(budget);
    if (!self)
        co_return AppleMusicError::cancelled;
    QStringList query;
    addParameter(query, QStringLiteral("term"), QString::fromLatin1(QUrl::toPercentEncoding(term)));
    addParameter(query, QStringLiteral("types"), encodedList(words));
    // The limit is always sent, forced into range: 0 becomes 1 and 50 becomes 25. The offset is
    // sent only when positive, so a negative one counts as the start.
    query.append(QStringLiteral("limit=%1").arg(std::clamp(request.limit, 1, maxSearchLimit)));
    if (request.offset > 0)
        query.append(QStringLiteral("offset=%1").arg(request.offset));
    auto searching = getJson(catalogURL(withQuery(QStringLiteral("/search"), query)), budget);
    const auto json = co_await std::move(searching);
    // From here on only locals are used, so the client's existence need not be checked again.
    if (!json)
        co_return json.error();

    SearchResults results;
    const QJsonValue resultsValue = json->value(u"results");
    // A reply without "results" means nothing was found; any other non-object value is a decoding
    // error.
    if (resultsValue.isUndefined() || resultsValue.isNull())
        co_return results;
    if (!resultsValue.isObject())
        co_return AppleMusicError::decoding;
    const QJsonObject groups = resultsValue.toObject();
    // The slots point into the local results, so they must not be used after it is returned.
    const std::pair<ResourceKind, ResourceCollection *> targets[] = {
        {ResourceKind::song, &results.songs},
        {ResourceKind::album, &results.albums},
        {ResourceKind::artist, &results.artists},
        {ResourceKind::playlist, &results.playlists},
        {ResourceKind::musicVideo, &results.musicVideos},
        {ResourceKind::station, &results.stations}};
    // A group missing from the reply leaves its collection empty, while one malformed group fails
    // the whole search. The groups go straight to fromJson(), without the "data" check that
    // collectionFrom() makes.
    for (const auto &[kind, slot] : targets) {
        const QString word = resourceTypeWord(kind);
        if (!groups.contains(word))
            continue;
        const auto collection = ResourceCollection::fromJson(groups.value(word));
        if (!collection)
            co_return AppleMusicError::decoding;
        *slot = *collection;
    }
    co_return results;
}

QCoro::Task<AppleMusicResult<std::optional<MusicResource>>>
AppleMusicClient::catalogResource(ResourceKind kind, QString id, ResourceRequestOptions options) {
    const QString word = resourceTypeWord(kind);
    // An id that cannot be one path segment names nothing in the catalog.
    if (!isUsablePathID(id) || word.isEmpty())
        co_return std::optional<MusicResource>();
    // The storefront read and the lookup share one deadline, as for a search.
    const QDeadlineTimer budget(m_timeout);
    QPointer<AppleMusicClient> self(this);
    co_await ensureStorefront(budget);
    if (!self)
        co_return AppleMusicError::cancelled;
    QStringList query;
    addOptions(query, options);
    // The id is encoded as one segment, so "a/b" becomes "a%2Fb" and cannot add a path step.
    const QString path = u'/' + word + u'/' + encodePathSegment(id);
    auto getting = getJson(catalogURL(withQuery(path, query)), budget);
    const auto collection = collectionFrom(co_await std::move(getting));
    if (!collection) {
        // Absence is a successful answer without a value, so callers can tell it from a request
        // that failed.
        if (collection.error() == AppleMusicError::notFound)
            co_return std::optional<MusicResource>();
        co_return collection.error();
    }
    const QList<MusicResource> items = collection->items();
    if (items.isEmpty())
        co_return std::optional<MusicResource>();
    co_return std::optional<MusicResource>(items.first());
}

QCoro::Task<AppleMusicResult<QList<MusicResource>>>
AppleMusicClient::catalogResources(ResourceKind kind, QStringList ids, ResourceRequestOptions options,
                                   int batchSize) {
    const QString word = resourceTypeWord(kind);
    // Empty ids go before the list is cut, so they take no place in a batch. Duplicates are kept
    // and sent.
    ids.removeAll(QString());
    if (ids.isEmpty() || word.isEmpty())
        co_return QList<MusicResource>();
    // The lower bound also keeps the loop below moving, since a step of 0 would never end it. With
    // 650 ids and a size of 300, the batches hold 300, 300 and 50.
    batchSize = std::clamp(batchSize, 1, maxIdsPerRequest);
    QPointer<AppleMusicClient> self(this);
    // No shared budget here, unlike a search: the number of batches is open, so the storefront
    // read and each batch have their own deadline.
    co_await ensureStorefront(QDeadlineTimer(QDeadlineTimer::Forever));
    if (!self)
        co_return AppleMusicError::cancelled;
    QList<MusicResource> all;
    for (qsizetype start = 0; start < ids.size(); start += batchSize) {
        QStringList query;
        addParameter(query, QStringLiteral("ids"), encodedList(ids.mid(start, batchSize)));
        addOptions(query, options);
        const auto collection = collectionFrom(co_await getJson(catalogURL(withQuery(u'/' + word, query))));
        // The next round calls members again, so a client destroyed during the wait must end the
        // loop here.
        if (!self)
            co_return AppleMusicError::cancelled;
        if (!collection) {
            // The catalog answers 404 when none of the batch's ids exists.
            if (collection.error() == AppleMusicError::notFound)
                continue;
            co_return collection.error();
        }
        all.append(collection->items());
    }
    co_return all;
}

QCoro::Task<AppleMusicResult<ResourceCollection>> AppleMusicClient::library(LibraryRequest request) {
    const QString word = resourceTypeWord(request.kind);
    if (word.isEmpty())
        co_return AppleMusicError::requestRejected;
    QStringList query;
    // Must happen before the paging test below: a list holding only empty strings then counts as a
    // listing and gets its limit.
    request.ids.removeAll(QString());
    addParameter(query, QStringLiteral("ids"), encodedList(request.ids));
    if (request.sort) {
        const QString key = request.sort->key == LibrarySort::Key::name ? QStringLiteral("name")
                                                                        : QStringLiteral("dateAdded");
        // A leading "-" asks for descending order, as in "sort=-name".
        const QString order = request.sort->descending ? QStringLiteral("-") : QString();
        query.append(QStringLiteral("sort=") + order + key);
    }
    addParameter(query, QStringLiteral("include"), encodedList(request.include));
    // Paging belongs to listings; a request by ids names its resources and takes no limit.
    if (request.ids.isEmpty()) {
        query.append(QStringLiteral("limit=%1").arg(std::clamp(request.limit, 1, maxLibraryLimit)));
        if (request.offset > 0)
            query.append(QStringLiteral("offset=%1").arg(request.offset));
    }
    const QUrl url = apiURL(withQuery(QStringLiteral("/v1/me/library/") + word, query));
    co_return collectionFrom(co_await getJson(url));
}

QCoro::Task<AppleMusicResult<ResourceCollection>> AppleMusicClient::page(QString pathOrURL) {
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    co_return collectionFrom(co_await getJson(*url));
}

QCoro::Task<AppleMusicResult<ResourceCollection>> AppleMusicClient::remainingBatches(ResourceCollection first,
                                                                                     int maxPages,
                                                                                     CancelToken cancel,
                                                                                     qsizetype enoughItems) {
    // The collection's own address counts as read (without counting against the cap), so a
    // "next" pointing back at it is caught.
    const std::optional<QUrl> href = first.href().isEmpty() ? std::nullopt : resolveAddress(first.href());
    // The collection's own address takes one place in the trail, so the cap grows by one: 200
    // pages give a trail of 201, leaving 200 to read. At the largest int the cap stays as it is,
    // since adding one would overflow.
    PageTrail trail(href && maxPages < std::numeric_limits<int>::max() ? maxPages + 1 : maxPages);
    if (href)
        static_cast<void>(trail.admit(*href));
    auto following = followNextBatches(std::move(first), std::move(trail), std::move(cancel), enoughItems);
    co_return co_await std::move(following);
}

QCoro::Task<AppleMusicResult<ResourceCollection>> AppleMusicClient::allPages(QString pathOrURL,
                                                                             int maxPages) {
    if (maxPages < 1)
        co_return ResourceCollection{};
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    // The first page counts against the cap: 200 allows it and 199 more. With 1 the trail is full
    // at once, and the first page comes back with its "next" link kept.
    PageTrail trail(maxPages);
    static_cast<void>(trail.admit(*url));
    QPointer<AppleMusicClient> self(this);
    auto first = collectionFrom(co_await getJson(*url));
    if (!self)
        co_return AppleMusicError::cancelled;
    if (!first)
        co_return first.error();
    ResourceCollection start = *first;
    auto following = followNextBatches(std::move(start), std::move(trail), CancelToken(), -1);
    co_return co_await std::move(following);
}

QCoro::Task<AppleMusicResult<ResourceCollection>>
AppleMusicClient::followNextBatches(ResourceCollection gathered, PageTrail trail, CancelToken cancel,
                                    qsizetype enoughItems) {
    QPointer<AppleMusicClient> self(this);
    // Stopping at a full trail or at enough items keeps the "next" link, so a caller can go on
    // later. Items are not trimmed: with pages of 100 and enoughItems 250, reading stops at 300.
    while (gathered.hasNextBatch() && !trail.isFull() && (enoughItems < 0 || gathered.size() < enoughItems)) {
        // Tested between pages only; a page request already under way runs to its end.
        if (cancel.isCancelled())
            co_return AppleMusicError::cancelled;
        const std::optional<QUrl> url = resolveAddress(gathered.next());
        if (!url)
            co_return AppleMusicError::invalidAddress;
        // Admitted before it is requested, so a link that leads back is caught without reading
        // that page again. An error here or in the request discards the pages gathered so far.
        if (const AppleMusicResult<void> admitted = trail.admit(*url); !admitted)
            co_return admitted.error();
        const auto next = collectionFrom(co_await getJson(*url));
        if (!self)
            co_return AppleMusicError::cancelled;
        if (!next)
            co_return next.error();
        // A page without items ends the list, whatever link it carries.
        if (next->isEmpty()) {
            // Clearing the link marks the list as complete, unlike a stop at the cap.
            gathered.setNext(QString());
            break;
        }
        // The loop relies on append() taking over the page's "next" link too; with the old link
        // kept, the next round would be refused as a repeat.
        gathered.append(*next);
    }
    co_return gathered;
}

} // namespace lirn::applemusic
