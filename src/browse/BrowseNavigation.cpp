/*
 * Keeps the state of the browse screens, such as the section, artist, open album and search text,
 * and works out from it what they list. openArtist(), goBack() and escape() change page through
 * show(), which resets the album and the search text. openArtist() stores a visit before that
 * call, and goBack() puts the stored text and album back after it. The lists are computed from the
 * collection on each call and change no state.
 */
#include "browse/BrowseNavigation.h"

#include "browse/BrowseText.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace lirn {

namespace {

qsizetype distinctSubjects(const BrowseRecord &record) {
    QSet<QString> subjects;
    for (const EvidenceDTO &row : record.sources)
        subjects.insert(row.subjectArtist);
    return subjects.size();
}

} // namespace

bool BrowseNavigation::recordMatchesQuery(const BrowseRecord &record) const {
    if (query.isEmpty())
        return true;
    if (record.title.contains(query, Qt::CaseInsensitive) ||
        record.artist.contains(query, Qt::CaseInsensitive))
        return true;
    for (const QString &song : record.songs)
        if (song.contains(query, Qt::CaseInsensitive))
            return true;
    // A record's sources also hold evidence on its artist that cites other work, so a subject's
    // name can match an album they did not cite.
    for (const EvidenceDTO &row : record.sources)
        if (row.subjectArtist.contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

// A known catalog id takes the place of the name key in visitedAlbums, so entries there must be
// stored under the same choice to be found.
QString BrowseNavigation::albumKey(const BrowseCollection &collection, const QString &artistKey) {
    const auto known = collection.artists.constFind(artistKey);
    if (known != collection.artists.cend() && known->catalogID)
        return *known->catalogID;
    return artistKey;
}

void BrowseNavigation::show(BrowseSection section, const std::optional<QString> &artistKey, bool restoring,
                            const BrowseCollection &collection, bool authorized) {
    if (!restoring)
        history.clear();
    // Read before the artist is replaced, because the branches below compare old and new. Showing
    // the same artist again while authorized keeps the albums already loaded; leaving an artist or
    // lacking authorization empties them.
    const std::optional<QString> previous = artist;
    selected.reset();
    filter = section;
    artist = artistKey;
    if (artistKey && artistKey != previous && authorized) {
        const auto visited = visitedAlbums.constFind(albumKey(collection, *artistKey));
        profileAlbums = collection.albums(*artistKey, visited != visitedAlbums.cend()
                                                          ? std::optional<BrowseAlbums>(*visited)
                                                          : std::nullopt);
    } else if ((!artistKey && previous) || !authorized) {
        profileAlbums = BrowseAlbums{};
    }
    refreshID = QUuid::createUuid();
    query.clear();
    searching = false;
}

void BrowseNavigation::goBack(const BrowseCollection &collection, bool authorized) {
    // An open album closes first and uses up no history.
    if (selected) {
        selected.reset();
        return;
    }
    if (history.isEmpty())
        return;
    const Visit visit = history.takeLast();
    show(visit.section, visit.artist, true, collection, authorized);
    // show() has just cleared the query and the open album, so both can be put back only after it.
    query = visit.query;
    openAlbum(visit.album);
}

void BrowseNavigation::openArtist(const QString &name, const std::optional<BrowseRecord> &from,
                                  BrowseCollection &collection, bool authorized) {
    const QString key = normaliseName(name);
    if (key.isEmpty())
        return;
    // filteredGroups() shows an artist page only for an artist in the collection, so an unknown
    // one is added first.
    if (!collection.artists.contains(key))
        collection.addArtist(BrowseArtist{name, key, {}, {}, {}, {}});
    connections.reset();
    // The visit is stored before show() replaces the fields it copies. Passing true for restoring
    // keeps it, as false would clear the history just extended.
    history.append(Visit{from, artist, filter, query});
    show(BrowseSection::discover, key, true, collection, authorized);
}

void BrowseNavigation::openAlbum(const std::optional<BrowseRecord> &record) {
    selected = record;
}

void BrowseNavigation::escape(const BrowseCollection &collection, bool authorized) {
    // Each call undoes one step: the open album, then the last visit, then the search text, then
    // the section. An album open over a search thus closes with the text kept.
    if (selected || !history.isEmpty())
        goBack(collection, authorized);
    else if (!query.isEmpty())
        query.clear();
    else
        show(BrowseSection::discover, std::nullopt, false, collection, authorized);
}

QList<BrowseAlbumGroup>
BrowseNavigation::filteredGroups(const BrowseCollection &collection,
                                 const QList<BrowseAlbumGroup> &profileSections) const {
    if (artist && collection.artists.contains(*artist)) {
        if (query.isEmpty())
            return profileSections;
        QList<BrowseAlbumGroup> groups;
        for (const BrowseAlbumGroup &group : profileSections) {
            BrowseAlbumGroup kept{group.id, {}};
            for (const BrowseRecord &record : group.items)
                if (recordMatchesQuery(record))
                    kept.items.append(record);
            if (!kept.items.isEmpty())
                groups.append(std::move(kept));
        }
        return groups;
    }
    if (filter == BrowseSection::discover && query.isEmpty())
        return collection.discoverSections;
    if (filter != BrowseSection::discover) {
        struct Counted {
            BrowseRecord record;
            qsizetype count;
            QCollatorSortKey key;
        };
        std::vector<Counted> kept;
        for (const BrowseRecord &record : collection.records) {
            if (!recordMatchesQuery(record))
                continue;
            const qsizetype count = distinctSubjects(record);
            // The albums filter keeps records that are on a board; the other one keeps those whose
            // sources name at least two different subjects, compared as written.
            if (filter == BrowseSection::albums ? record.boards.isEmpty() : count < 2)
                continue;
            kept.push_back(Counted{record, count, localizedStandardSortKey(record.id)});
        }
        const bool byIDOnly = filter == BrowseSection::albums;
        // Albums go by id alone, the other filter by count and then id. Ids b, c and a with counts
        // 2, 3 and 2 come out as c, a, b: the highest count first, then the equal ones by id.
        std::stable_sort(kept.begin(), kept.end(), [byIDOnly](const Counted &a, const Counted &b) {
            if (byIDOnly || a.count == b.count)
                return a.key.compare(b.key) < 0;
            return a.count > b.count;
        });
        if (kept.empty())
            return {};
        BrowseAlbumGroup group{rawValue(filter), {}};
        for (Counted &entry : kept)
            group.items.append(std::move(entry.record));
        return {group};
    }
    // Reached only for a search in the discover section. Matching records come first, then
    // matching library albums whose id is not listed yet; adding each id to the set also drops a
    // second library copy of the same album.
    BrowseAlbumGroup albums{QStringLiteral("Albums"), {}};
    QSet<QString> ids;
    for (const BrowseRecord &record : collection.records) {
        if (!recordMatchesQuery(record))
            continue;
        ids.insert(record.id);
        albums.items.append(record);
    }
    for (const MusicItemSummary &album : collection.savedAlbums) {
        if (!album.title.contains(query, Qt::CaseInsensitive) &&
            !album.subtitle.contains(query, Qt::CaseInsensitive))
            continue;
        BrowseRecord record;
        record.title = album.title;
        record.artist = album.subtitle;
        record.id = BrowseCollection::recordKey(album.title, album.subtitle);
        record.album = album;
        record.cover = album.artworkURLString;
        if (ids.contains(record.id))
            continue;
        ids.insert(record.id);
        albums.items.append(std::move(record));
    }
    if (albums.items.isEmpty())
        return {};
    return {albums};
}

QList<BrowseArtist> BrowseNavigation::sidebarArtists(const BrowseCollection &collection) const {
    if (query.isEmpty())
        return collection.sortedArtists;
    QList<BrowseArtist> artists;
    for (const BrowseArtist &candidate : collection.sortedArtists)
        if (candidate.name.contains(query, Qt::CaseInsensitive))
            artists.append(candidate);
    return artists;
}

} // namespace lirn
