// The catalog and library endpoints of AppleMusicFake.
#include "support/AppleMusicFake.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace lirn::test {

namespace {

/// The request's path with its query, "offset" set to the given value.
QString withOffset(const QString &path, const QString &query, int offset) {
    // The old offset is dropped and the new one goes last; the other items keep their order and
    // encoding. "limit=2&offset=4&include=catalog" with 6 becomes
    // "limit=2&include=catalog&offset=6". Keeping the old item would leave two offsets in the
    // link.
    QStringList items;
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        if (!pair.startsWith(u"offset="))
            items.append(pair);
    }
    items.append(QStringLiteral("offset=%1").arg(offset));
    return path + u'?' + items.join(u'&');
}

// Three outcomes must stay apart: an absent item gives the fallback, a usable number gives itself,
// and anything else gives no value, which callers turn into a 400. Zero is accepted here, so a
// caller that needs at least 1 checks that itself.
std::optional<int> intItem(const RecordedRequest &request, const QString &key, int fallback) {
    if (!request.query.hasQueryItem(key))
        return fallback;
    const std::optional<QString> text = request.queryValue(key);
    bool ok = false;
    // Empty text, other text and numbers too large for an int leave ok false, so "limit=" is
    // refused and does not count as absent.
    const int value = text->toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// A missing attribute, or one that is not text, reads as an empty string. Search and sorting rely
// on this to take resources of different kinds without checking first.
QString attributeText(const QJsonObject &resource, const QString &key) {
    return resource.value(u"attributes").toObject().value(key).toString();
}

} // namespace

// The order of the tests matters, because several paths share a beginning and the first match
// answers. Token checks are not made at this point.
CannedResponse AppleMusicFake::handleApi(const RecordedRequest &request, const QStringList &segments) {
    // This has to come before the GET check, as PUT, POST and DELETE requests to the account
    // endpoints would otherwise get a 405.
    if (std::optional<CannedResponse> account = handleAccount(request, segments))
        return *account;
    if (request.method != "GET")
        return error(405, QStringLiteral("Method Not Allowed"));
    if (segments.size() == 3 && segments.at(1) == u"me" && segments.at(2) == u"storefront") {
        const QJsonObject storefront{
            {QStringLiteral("id"), m_accountStorefront},
            {QStringLiteral("type"), QStringLiteral("storefronts")},
            {QStringLiteral("href"), QString(QStringLiteral("/v1/storefronts/") + m_accountStorefront)},
            {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), m_accountStorefront}}}};
        return CannedResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray{storefront}}});
    }
    // handleCatalog reads the storefront and the type word without checking the length, so fewer
    // than four segments must not reach it.
    if (segments.size() >= 4 && segments.at(1) == u"catalog")
        return handleCatalog(request, segments);
    // This must stay ahead of the general library test below, which would look up "recently-added"
    // as a resource type.
    if (segments.size() == 4 && segments.at(1) == u"me" && segments.at(2) == u"library" &&
        segments.at(3) == u"recently-added")
        return handleRecent(request, segments);
    // Three segments are enough here because handleRecent reads the fourth with a lookup that
    // tolerates its absence and answers 404 itself.
    if (segments.size() >= 3 && segments.at(1) == u"me" && segments.at(2) == u"recent")
        return handleRecent(request, segments);
    if (segments.size() >= 4 && segments.at(1) == u"me" && segments.at(2) == u"library")
        return handleLibrary(request, segments);
    return error(404, QStringLiteral("Resource Not Found"));
}

// Turns a bare reference into the stored resource. The type word decides the pool: "library-songs"
// loses its eight-character prefix and is looked up as "songs" in the library, while "songs" is
// looked up in the catalog.
QJsonObject AppleMusicFake::fullResource(const QString &type, const QString &id) const {
    const bool library = type.startsWith(u"library-");
    const QList<QJsonObject> &pool = library ? m_library[type.mid(8)] : m_catalog[type];
    // The loop variable is a copy on purpose: the removals below would otherwise have to change
    // the stored fixture.
    for (QJsonObject resource : pool) {
        if (resource.value(u"id").toString() == id) {
            // Related resources come without their own relationships.
            resource.remove(QStringLiteral("relationships"));
            resource.remove(QStringLiteral("views"));
            return resource;
        }
    }
    // An id that the fixtures do not hold still yields a reference, so a page keeps its length and
    // its offsets stay right.
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), type}};
}

// Builds the first page that is embedded in a resource; later pages are served by path. With full
// unset the items stay as stored, and with it set each is looked up through fullResource.
QJsonObject AppleMusicFake::pagedRelationship(const QJsonObject &relationship, const QString &basePath,
                                              bool full, int pageSize) const {
    const QJsonArray all = relationship.value(u"data").toArray();
    QJsonArray page;
    for (qsizetype i = 0; i < all.size() && i < pageSize; ++i) {
        const QJsonObject item = all.at(i).toObject();
        page.append(full ? fullResource(item.value(u"type").toString(), item.value(u"id").toString()) : item);
    }
    QJsonObject result{{QStringLiteral("href"), basePath}, {QStringLiteral("data"), page}};
    if (relationship.contains(u"attributes"))
        result.insert(QStringLiteral("attributes"), relationship.value(u"attributes"));
    // With 30 items and a page size of 25 the link is basePath?offset=25. With exactly 25 items
    // there is no link, so a client does not fetch an empty last page.
    if (all.size() > pageSize)
        result.insert(QStringLiteral("next"), QStringLiteral("%1?offset=%2").arg(basePath).arg(pageSize));
    return result;
}

// Shapes one stored resource for one request. Relationships are sent even when nobody asks, at
// least as references, whereas views are sent only when named in views=.
QJsonObject AppleMusicFake::expandCatalog(const QJsonObject &resource, const RecordedRequest &request,
                                          const QString &storefront) const {
    QJsonObject expanded = resource;
    const QString type = resource.value(u"type").toString();
    const QString self =
        QStringLiteral("/v1/catalog/%1/%2/%3").arg(storefront, type, resource.value(u"id").toString());
    // The stored href is replaced so that it names the storefront of this request. The
    // relationship and view links are built on the same path and lead back to handleCatalog.
    expanded.insert(QStringLiteral("href"), self);
    const QStringList include = queryList(request, QStringLiteral("include"));
    QJsonObject relationships = resource.value(u"relationships").toObject();
    for (auto it = relationships.begin(); it != relationships.end(); ++it) {
        // Albums and playlists carry their tracks in full; the rest only when included.
        const bool full = (it.key() == u"tracks") || include.contains(it.key());
        // The values are replaced in a local copy of the relationships, so expanding does not
        // alter the fixture for the next request.
        it.value() = pagedRelationship(it.value().toObject(), self + u'/' + it.key(), full,
                                       relationshipPageSize(type, it.key()));
    }
    if (!relationships.isEmpty())
        expanded.insert(QStringLiteral("relationships"), relationships);
    // The stored views are taken out first, so one that was not asked for cannot slip into the
    // reply. A name the resource does not have is passed over without an error.
    expanded.remove(QStringLiteral("views"));
    const QJsonObject views = resource.value(u"views").toObject();
    QJsonObject askedViews;
    for (const QString &name : queryList(request, QStringLiteral("views"))) {
        if (views.contains(name))
            askedViews.insert(name, pagedRelationship(views.value(name).toObject(),
                                                      self + QStringLiteral("/view/") + name, true,
                                                      relationshipPageSize(type, name)));
    }
    if (!askedViews.isEmpty())
        expanded.insert(QStringLiteral("views"), askedViews);
    return expanded;
}

// The number of segments selects the reply: four for a listing by ids or a search, five for one
// resource, six for a relationship and seven for a view. The caller guarantees at least four.
CannedResponse AppleMusicFake::handleCatalog(const RecordedRequest &request, const QStringList &segments) {
    const QString storefront = segments.at(2);
    // Only the form of the storefront is checked. Any two lowercase letters are accepted, and the
    // same fixtures are served for each of them.
    static const QRegularExpression storefrontPattern(QStringLiteral("^[a-z]{2}$"));
    if (!storefrontPattern.match(storefront).hasMatch())
        return error(400, QStringLiteral("Invalid Storefront"));
    // Search shares its place in the path with the type words, so it has to be picked out before
    // the type lookup below.
    if (segments.size() == 4 && segments.at(3) == u"search")
        return handleSearch(request, storefront);
    const QString type = segments.at(3);
    if (!m_catalog.contains(type))
        return error(404, QStringLiteral("Resource Not Found"));

    if (segments.size() == 4) {
        const QStringList ids = queryList(request, QStringLiteral("ids"));
        if (ids.isEmpty())
            return error(400, QStringLiteral("Parameter Missing"), QStringLiteral("ids is required"));
        // 300 ids pass and 301 are refused. The count is taken before the lookup, so unknown and
        // repeated ids count too.
        if (ids.size() > 300)
            return error(400, QStringLiteral("Parameter Invalid"), QStringLiteral("ids: at most 300"));
        QJsonArray data;
        // The reply follows the order of the request, and unknown ids are left out without an
        // error. If none is known the answer is still 200 with an empty list, unlike the ratings.
        for (const QString &id : ids) {
            if (const auto resource = catalogFixture(type, id))
                data.append(expandCatalog(*resource, request, storefront));
        }
        return CannedResponse::json(QJsonObject{{QStringLiteral("data"), data}});
    }
    const std::optional<QJsonObject> resource = catalogFixture(type, segments.at(4));
    if (!resource)
        return error(404, QStringLiteral("Resource Not Found"),
                     QStringLiteral("Resource with requested id was not found"));
    if (segments.size() == 5)
        return CannedResponse::json(
            QJsonObject{{QStringLiteral("data"), QJsonArray{expandCatalog(*resource, request, storefront)}}});

    // A relationship or view page: …/{id}/{name} or …/{id}/view/{name}.
    const bool isView = segments.size() == 7 && segments.at(5) == u"view";
    if (segments.size() != 6 && !isView)
        return error(404, QStringLiteral("Resource Not Found"));
    const QString name = isView ? segments.at(6) : segments.at(5);
    // A missing object at any level reads as empty, so an unknown name becomes a 404. A
    // relationship stored with an empty data list is not empty itself and gives an empty page.
    const QJsonObject source =
        resource->value(isView ? u"views" : u"relationships").toObject().value(name).toObject();
    if (source.isEmpty())
        return error(404, QStringLiteral("Resource Not Found"));
    const std::optional<int> offset = intItem(request, QStringLiteral("offset"), 0);
    // The default is the size used for the embedded first page. A client that follows its "next"
    // link, which has no limit, therefore gets further pages of the same size.
    const std::optional<int> limit =
        intItem(request, QStringLiteral("limit"), relationshipPageSize(type, name));
    if (!offset || !limit)
        return error(400, QStringLiteral("Parameter Invalid"));
    const QJsonArray all = source.value(u"data").toArray();
    QJsonArray page;
    // An offset past the end skips the loop, and the reply is an empty page without a "next" link.
    for (qsizetype i = *offset; i < all.size() && i < *offset + *limit; ++i) {
        const QJsonObject item = all.at(i).toObject();
        page.append(fullResource(item.value(u"type").toString(), item.value(u"id").toString()));
    }
    QJsonObject reply{{QStringLiteral("href"), AppleMusicFake::encodedPath(request)},
                      {QStringLiteral("data"), page}};
    // The link keeps the other query items, including the limit. Of 60 items, offset=25 with a
    // limit of 25 serves items 25 to 49 and links to offset=50; the page after that holds 10 and
    // has no link.
    if (*offset + *limit < all.size())
        reply.insert(QStringLiteral("next"),
                     withOffset(AppleMusicFake::encodedPath(request), request.url.query(QUrl::FullyEncoded),
                                *offset + *limit));
    return CannedResponse::json(reply);
}

// Each type is searched and paged separately with the same limit and offset, and only types with a
// match get a group in the results.
CannedResponse AppleMusicFake::handleSearch(const RecordedRequest &request, const QString &storefront) {
    // Trimming comes before the empty test, so a term of spaces alone is refused. Lowercasing here
    // pairs with the lowercased haystack below and makes the match ignore case.
    const QString term = request.queryValue(QStringLiteral("term")).trimmed().toLower();
    const QStringList types = queryList(request, QStringLiteral("types"));
    if (term.isEmpty() || types.isEmpty())
        return error(400, QStringLiteral("Parameter Missing"), QStringLiteral("term and types are required"));
    const std::optional<int> limit = intItem(request, QStringLiteral("limit"), 5);
    const std::optional<int> offset = intItem(request, QStringLiteral("offset"), 0);
    if (!limit || !offset || *limit < 1 || *limit > 25)
        return error(400, QStringLiteral("Parameter Invalid"), QStringLiteral("limit must be 1 to 25"));
    const QStringList words = term.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    QJsonObject results;
    QJsonArray order;
    for (const QString &type : types) {
        QList<QJsonObject> matches;
        for (const QJsonObject &resource : m_catalog.value(type)) {
            // The words may match in different attributes and in any order, also inside a word:
            // "tr blue" finds a resource named "Blue Train". The spaces between the parts stop a
            // word from matching across two attributes.
            const QString haystack = (attributeText(resource, QStringLiteral("name")) + u' ' +
                                      attributeText(resource, QStringLiteral("artistName")) + u' ' +
                                      attributeText(resource, QStringLiteral("curatorName")))
                                         .toLower();
            if (std::all_of(words.begin(), words.end(),
                            [&](const QString &word) { return haystack.contains(word); }))
                matches.append(resource);
        }
        // Only a type without any match is left out. A type whose matches all lie before the
        // offset still gets a group, with empty data. An unknown type word finds nothing and is
        // left out as well.
        if (matches.isEmpty())
            continue;
        QJsonArray data;
        for (qsizetype i = *offset; i < matches.size() && i < *offset + *limit; ++i)
            data.append(fullResource(type, matches.at(i).value(u"id").toString()));
        const QString path = QStringLiteral("/v1/catalog/%1/search").arg(storefront);
        // The term and the type go into one arg() call because the encoded term may hold text such
        // as %2C, whose %2 a second call would take for a place marker.
        const QString query = QStringLiteral("limit=%1&term=%2&types=%3")
                                  .arg(*limit)
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(term)), type);
        QJsonObject group{{QStringLiteral("href"), QString(path + u'?' + query)},
                          {QStringLiteral("data"), data}};
        // The link names this type alone, so following it continues one group without repeating
        // the others. With 12 matching songs and a limit of 5, the first link ends in
        // types=songs&offset=5.
        if (*offset + *limit < matches.size())
            group.insert(QStringLiteral("next"), withOffset(path, query, *offset + *limit));
        results.insert(type, group);
        // The order is sent as an array because a QJsonObject keeps its keys sorted and would lose
        // the order in which the types were asked for.
        order.append(type);
    }
    return CannedResponse::json(QJsonObject{
        {QStringLiteral("results"), results},
        {QStringLiteral("meta"),
         QJsonObject{{QStringLiteral("results"), QJsonObject{{QStringLiteral("order"), order}}}}}});
}

// The stored relationships are not passed on as they are: only the catalog and tracks
// relationships can appear, each under its own condition.
QJsonObject AppleMusicFake::expandLibrary(const QJsonObject &resource, const RecordedRequest &request,
                                          bool single) const {
    QJsonObject expanded = resource;
    const bool withCatalog = queryList(request, QStringLiteral("include")).contains(u"catalog");
    QJsonObject relationships = resource.value(u"relationships").toObject();
    QJsonObject kept;
    // The link is built from the resource's stored href, so a library resource set by a test needs
    // a correct one for its paging links to work.
    if (withCatalog && relationships.contains(u"catalog"))
        kept.insert(QStringLiteral("catalog"),
                    pagedRelationship(relationships.value(u"catalog").toObject(),
                                      resource.value(u"href").toString() + QStringLiteral("/catalog"), true,
                                      300));
    // A single item carries its tracks; a listing only when they are included.
    const bool withTracks = single || queryList(request, QStringLiteral("include")).contains(u"tracks");
    if (withTracks && relationships.contains(u"tracks"))
        kept.insert(QStringLiteral("tracks"),
                    pagedRelationship(
                        relationships.value(u"tracks").toObject(),
                        resource.value(u"href").toString() + QStringLiteral("/tracks"), true,
                        relationshipPageSize(resource.value(u"type").toString(), QStringLiteral("tracks"))));
    // Removing the stored set first means that an item with nothing kept has no "relationships"
    // key at all, not an empty object.
    expanded.remove(QStringLiteral("relationships"));
    if (!kept.isEmpty())
        expanded.insert(QStringLiteral("relationships"), kept);
    return expanded;
}

CannedResponse AppleMusicFake::handleRecent(const RecordedRequest &request, const QStringList &segments) {
    // /v1/me/library/recently-added: library albums and playlists, newest first (at most 25);
    // /v1/me/recent/played: catalog albums (at most 10); /v1/me/recent/played/tracks: catalog
    // songs (at most 30). Each in fixture order where the fixtures give no date.
    const bool added = segments.value(3) == u"recently-added";
    const bool tracks = segments.size() == 5 && segments.at(3) == u"played" && segments.at(4) == u"tracks";
    if (!added && !tracks && !(segments.size() == 4 && segments.at(3) == u"played"))
        return error(404, QStringLiteral("Resource Not Found"));
    // The limit is checked against the maximum of this path and not cut down to it: limit=11 is
    // fine for recently added but a 400 for played albums.
    const int maximum = added ? 25 : tracks ? 30 : 10;
    const std::optional<int> limit = intItem(request, QStringLiteral("limit"), added ? 10 : 5);
    const std::optional<int> offset = intItem(request, QStringLiteral("offset"), 0);
    if (!limit || !offset || *limit < 1 || *limit > maximum)
        return error(400, QStringLiteral("Parameter Invalid"), QStringLiteral("limit"));
    QList<QJsonObject> items;
    if (added) {
        items = m_library.value(QStringLiteral("albums")) + m_library.value(QStringLiteral("playlists"));
        // The dates are compared as text, which is right as long as they share one format that
        // sorts by time. An item without a date compares as empty and goes last. The sort is
        // stable, so on equal dates albums stay ahead of playlists.
        std::stable_sort(items.begin(), items.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return attributeText(a, QStringLiteral("dateAdded")) >
                   attributeText(b, QStringLiteral("dateAdded"));
        });
    } else {
        for (const QJsonObject &resource :
             m_catalog.value(tracks ? QStringLiteral("songs") : QStringLiteral("albums")))
            items.append(fullResource(resource.value(u"type").toString(), resource.value(u"id").toString()));
    }
    QJsonArray data;
    // Library items are expanded here so that include= works on them. The catalog items were
    // already stripped of their relationships by fullResource above.
    for (qsizetype i = *offset; i < items.size() && i < *offset + *limit; ++i)
        data.append(added ? expandLibrary(items.at(i), request, false) : items.at(i));
    QJsonObject reply{{QStringLiteral("data"), data}};
    if (*offset + *limit < items.size())
        reply.insert(QStringLiteral("next"),
                     withOffset(AppleMusicFake::encodedPath(request), request.url.query(QUrl::FullyEncoded),
                                *offset + *limit));
    return CannedResponse::json(reply);
}

// Four segments give a listing, five one item and six a page of one of its relationships. The
// listing and the relationship page both obey the page cap.
CannedResponse AppleMusicFake::handleLibrary(const RecordedRequest &request, const QStringList &segments) {
    const QString type = segments.at(3);
    if (!m_library.contains(type))
        return error(404, QStringLiteral("Resource Not Found"));
    // The check above matters for this line too, because operator[] on a non-const hash would add
    // an empty list for an unknown type word.
    const QList<QJsonObject> &pool = m_library[type];

    if (segments.size() == 4) {
        const std::optional<int> limit = intItem(request, QStringLiteral("limit"), 25);
        const std::optional<int> offset = intItem(request, QStringLiteral("offset"), 0);
        if (!limit || !offset || *limit < 1 || *limit > 100)
            return error(400, QStringLiteral("Parameter Invalid"), QStringLiteral("limit must be 1 to 100"));
        QList<QJsonObject> items;
        const QStringList ids = queryList(request, QStringLiteral("ids"));
        // The filter walks the stored list, so the result has stored order, not the order of ids=,
        // and a repeated id gives one item. This differs from the catalog listing.
        for (const QJsonObject &resource : pool) {
            if (ids.isEmpty() || ids.contains(resource.value(u"id").toString()))
                items.append(resource);
        }
        // Sorting works on the filtered copy and leaves the stored order alone. Only name and
        // dateAdded are accepted, with a leading "-" for descending.
        if (request.query.hasQueryItem(QStringLiteral("sort"))) {
            const std::optional<QString> sort = request.queryValue(QStringLiteral("sort"));
            const bool descending = sort->startsWith(u'-');
            const QString key = descending ? sort->mid(1) : *sort;
            if (key != u"name" && key != u"dateAdded")
                return error(400, QStringLiteral("Parameter Invalid"), QStringLiteral("sort"));
            // Descending swaps the comparison and does not reverse the result, so items with equal
            // keys keep their stored order in both directions. An item without the attribute comes
            // first ascending and last descending.
            std::stable_sort(items.begin(), items.end(), [&](const QJsonObject &a, const QJsonObject &b) {
                const int order =
                    QString::compare(attributeText(a, key), attributeText(b, key), Qt::CaseInsensitive);
                return descending ? order > 0 : order < 0;
            });
        }
        // The cap can only shrink a page. With limit=100 and a cap of 25 the page holds 25 items,
        // which lets a test check that a client does not take a short page for the last one.
        const int served = m_libraryPageCap > 0 ? std::min(*limit, m_libraryPageCap) : *limit;
        QJsonArray data;
        for (qsizetype i = *offset; i < items.size() && i < *offset + served; ++i)
            data.append(expandLibrary(items.at(i), request, false));
        // The total counts the items after the ids filter and before paging, so it stays the same
        // from page to page.
        QJsonObject reply{{QStringLiteral("data"), data},
                          {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), items.size()}}}};
        // The step is what was served, not what was asked. With a limit of 100 and a cap of 25 the
        // link says offset=25; stepping by the limit would skip items 25 to 99.
        if (*offset + served < items.size())
            reply.insert(QStringLiteral("next"),
                         withOffset(AppleMusicFake::encodedPath(request),
                                    request.url.query(QUrl::FullyEncoded), *offset + served));
        return CannedResponse::json(reply);
    }

    const QString id = segments.at(4);
    const auto found = std::find_if(pool.begin(), pool.end(),
                                    [&](const QJsonObject &r) { return r.value(u"id").toString() == id; });
    if (found == pool.end())
        return error(404, QStringLiteral("Resource Not Found"),
                     QStringLiteral("Resource with requested id was not found"));
    // The last argument marks a single item, which makes expandLibrary add its tracks without
    // include=tracks.
    if (segments.size() == 5)
        return CannedResponse::json(
            QJsonObject{{QStringLiteral("data"), QJsonArray{expandLibrary(*found, request, true)}}});
    if (segments.size() != 6)
        return error(404, QStringLiteral("Resource Not Found"));
    const QJsonObject relationship =
        found->value(u"relationships").toObject().value(segments.at(5)).toObject();
    // An item stored without this relationship gets a 404, while one stored with an empty data
    // list gets an empty page with a total of 0.
    if (relationship.isEmpty())
        return error(404, QStringLiteral("Resource Not Found"));
    // No upper bound is set on the limit here, unlike the listing's 100; only the page cap can
    // hold a page of tracks down.
    const std::optional<int> limit =
        intItem(request, QStringLiteral("limit"), relationshipPageSize(type, segments.at(5)));
    const std::optional<int> offset = intItem(request, QStringLiteral("offset"), 0);
    if (!limit || !offset || *limit < 1)
        return error(400, QStringLiteral("Parameter Invalid"));
    const int served = m_libraryPageCap > 0 ? std::min(*limit, m_libraryPageCap) : *limit;
    const QJsonArray all = relationship.value(u"data").toArray();
    QJsonArray page;
    for (qsizetype i = *offset; i < all.size() && i < *offset + served; ++i) {
        // Items are looked up by their own type, so a library playlist may mix "library-songs"
        // with other types, and an unknown one stays in the page as a bare reference.
        const QJsonObject item = all.at(i).toObject();
        page.append(fullResource(item.value(u"type").toString(), item.value(u"id").toString()));
    }
    QJsonObject reply{{QStringLiteral("data"), page},
                      {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), all.size()}}}};
    if (*offset + served < all.size())
        reply.insert(QStringLiteral("next"),
                     withOffset(AppleMusicFake::encodedPath(request), request.url.query(QUrl::FullyEncoded),
                                *offset + served));
    return CannedResponse::json(reply);
}

} // namespace lirn::test
