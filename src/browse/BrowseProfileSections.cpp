/*
 * Builds what the browse screens list from the collection's records: the discover sections and the
 * sections of one artist's page. Albums are merged into records keyed by artist and title, and a
 * batch merge then rebuilds the discover sections from the shelves plus the records that have
 * evidence but no shelf. The artist page is put together anew on each call from those records, the
 * evidence rows and the given album lists, without changing the collection.
 */
#include "browse/BrowseCollection.h"

#include "browse/BrowseText.h"
#include "core/NameKeys.h"

#include <QSet>

#include <algorithm>

namespace lirn {

// The catalog albums come only from the cache. The saved ones are looked up again when there is an
// index or nothing was cached; otherwise the cached saved list stays.
BrowseAlbums BrowseCollection::albums(const QString &artistKey,
                                      const std::optional<BrowseAlbums> &cached) const {
    BrowseAlbums value = cached.value_or(BrowseAlbums{});
    if (hasAlbumIndex || !cached)
        value.saved = albumsByArtist.value(artistKey);
    return value;
}

void BrowseCollection::mergeAlbum(const MusicItemSummary &item) {
    if (item.kind != CanvasNodeKind::album)
        return;
    const QString artistKey = normaliseName(item.subtitle);
    // The title is trimmed and lowercased, so " Blue Train" and "Blue train" both end the key with
    // "blue train" and update one record.
    const QString key = artistKey + QLatin1Char('|') + item.title.trimmed().toLower();
    auto it = records.find(key);
    if (it == records.end()) {
        Record record;
        record.title = item.title;
        record.artist = item.subtitle;
        record.id = key;
        it = records.insert(key, std::move(record));
    }
    it->album = item;
    // An item without artwork leaves an earlier cover in place, although the album itself is
    // replaced.
    if (item.artworkURLString)
        it->cover = item.artworkURLString;
    it->sources = byArtist.value(artistKey);
}

void BrowseCollection::mergeAlbums(const QList<MusicItemSummary> &items) {
    if (items.isEmpty())
        return;
    for (const MusicItemSummary &item : items)
        mergeAlbum(item);
    // One rebuild after the whole batch avoids a count and a sort per item; mergeAlbum() alone
    // leaves the sections as they were.
    completeDiscoverSections();
}

void BrowseCollection::completeDiscoverSections() {
    discoverSections = shelves;
    QSet<QString> taken;
    for (const Group &shelf : std::as_const(shelves))
        for (const Record &record : shelf.items)
            taken.insert(record.id);

    // Points into `records`, which must not change until the entries are copied into their groups
    // below.
    struct Counted {
        const Record *record;
        qsizetype count;
        QCollatorSortKey sortKey;
    };
    const auto distinctSubjects = [](const auto &rows) {
        QSet<QString> subjects;
        for (const EvidenceDTO &row : rows)
            subjects.insert(row.subjectArtist);
        return subjects.size();
    };
    // The records of one artist share that artist's rows, each in its own order: the count
    // depends only on the rows, so it is worked out once per shared list.
    QHash<std::pair<const EvidenceDTO *, qsizetype>, qsizetype> countsByRows;
    std::vector<Counted> counted;
    for (const Record &record : std::as_const(records)) {
        if (record.sources.isEmpty())
            continue;
        if (taken.contains(record.id))
            continue;
        taken.insert(record.id);
        qsizetype count = 0;
        if (const QList<EvidenceDTO> *rows = record.sources.wholeRows()) {
            // The address and length of the row data identify a shared list. The records keep that
            // data alive during the loop, so an address cannot come to mean other rows.
            const std::pair<const EvidenceDTO *, qsizetype> shared{rows->constData(), rows->size()};
            auto known = countsByRows.constFind(shared);
            if (known == countsByRows.cend())
                known = countsByRows.insert(shared, distinctSubjects(*rows));
            count = *known;
        } else {
            count = distinctSubjects(record.sources);
        }
        counted.push_back(Counted{&record, count, localizedStandardSortKey(record.id)});
    }
    std::stable_sort(counted.begin(), counted.end(), [](const Counted &a, const Counted &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.sortKey.compare(b.sortKey) < 0;
    });
    Group connections{QStringLiteral("Connections"), {}};
    Group shared{QStringLiteral("Shared influences"), {}};
    // Rows with the subjects A, A and B count 2 and go to the shared group; A and A count 1 and go
    // to connections. No count is 0, as records without rows were passed over.
    for (const Counted &entry : counted)
        (entry.count < 2 ? connections : shared).items.append(*entry.record);
    if (!connections.items.isEmpty())
        discoverSections.append(std::move(connections));
    if (!shared.items.isEmpty())
        discoverSections.append(std::move(shared));
}

namespace {

/// "In Lirn" order: newer release first, none counted as 0; a record with a year before one
/// without at the same value; then by id. A strict weak ordering, unlike comparing the years
/// alone, which left none and 0 tied yet ordered two nones by id.
bool isProfileRecordBefore(const BrowseRecord &a, const BrowseRecord &b) {
    const std::optional<qint64> yearA = a.album ? a.album->releaseYear : std::nullopt;
    const std::optional<qint64> yearB = b.album ? b.album->releaseYear : std::nullopt;
    const qint64 valueA = yearA.value_or(0);
    const qint64 valueB = yearB.value_or(0);
    if (valueA != valueB)
        return valueA > valueB;
    // Years 1999, 0 and none sort in that order: the values 1999, 0 and 0 place the first, and
    // this test places the other two.
    if (yearA.has_value() != yearB.has_value())
        return yearA.has_value();
    return a.id < b.id;
}

} // namespace

QList<BrowseAlbumGroup> BrowseCollection::profileSections(const Artist &artist,
                                                          const BrowseAlbums &albums) const {
    const QList<EvidenceDTO> evidence = byArtist.value(normaliseName(artist.name));

    QList<Record> inLirn;
    for (const Record &record : std::as_const(records)) {
        if (normaliseName(record.artist) != artist.id)
            continue;
        const bool cited = std::any_of(record.sources.cbegin(), record.sources.cend(),
                                       [&](const EvidenceDTO &row) { return record.isCitedBy(row); });
        // A record on no board and cited by none of its rows is left out here, but its album can
        // still enter through the lists below.
        if (!record.boards.isEmpty() || cited)
            inLirn.append(record);
    }

    // Lets a saved album without artwork borrow the cover of the catalog album with the same key.
    QHash<QString, QString> catalogCovers;
    for (const MusicItemSummary &item : albums.catalog)
        if (item.artworkURLString)
            catalogCovers.insert(recordKey(item.title, item.subtitle), *item.artworkURLString);

    QList<Record> library;
    QList<Record> catalog;
    // Saved albums go first, so a record that lacks an album takes the saved copy before a catalog
    // one.
    for (const QList<MusicItemSummary> *list : {&albums.saved, &albums.catalog}) {
        for (const MusicItemSummary &item : *list) {
            if (item.kind != CanvasNodeKind::album || normaliseName(item.subtitle) != artist.id)
                continue;
            const QString key = recordKey(item.title, item.subtitle);
            std::optional<QString> cover = item.artworkURLString;
            if (!cover) {
                const auto found = catalogCovers.constFind(key);
                if (found != catalogCovers.cend())
                    cover = *found;
            }
            const auto existing = std::find_if(inLirn.begin(), inLirn.end(),
                                               [&](const Record &record) { return record.id == key; });
            // Only gaps are filled, so what the record already holds wins. Cited albums appended
            // further down are found here too when their key comes up again.
            if (existing != inLirn.end()) {
                if (!existing->album)
                    existing->album = item;
                if (!existing->cover)
                    existing->cover = cover;
                continue;
            }
            Record record;
            record.title = item.title;
            record.artist = item.subtitle;
            record.id = key;
            record.album = item;
            record.cover = cover;
            record.sources = evidence;
            // A citation outranks the library flag, and the flag decides the rest, not the list
            // the item came from.
            if (std::any_of(evidence.cbegin(), evidence.cend(),
                            [&](const EvidenceDTO &row) { return record.isCitedBy(row); }))
                inLirn.append(std::move(record));
            else if (item.isLibraryItem)
                library.append(std::move(record));
            else
                catalog.append(std::move(record));
        }
    }
    // Sorting before the duplicates go means that of two records with the same album identifier
    // the newer release is kept.
    std::stable_sort(inLirn.begin(), inLirn.end(), isProfileRecordBefore);

    // Both sets are shared by the three calls below, whose order sets the priority: an album
    // identifier kept in the library list drops a catalog entry with that identifier, even under
    // another title.
    QSet<QString> albumIDs;
    QSet<QString> recordIDs;
    const auto dedupe = [&](QList<Record> &list) {
        QList<Record> kept;
        for (Record &record : list) {
            if (record.album) {
                if (albumIDs.contains(record.album->id))
                    continue;
                albumIDs.insert(record.album->id);
            }
            if (recordIDs.contains(record.id))
                continue;
            recordIDs.insert(record.id);
            kept.append(std::move(record));
        }
        list = std::move(kept);
    };
    dedupe(inLirn);
    dedupe(library);
    dedupe(catalog);

    QList<Group> sections;
    if (!inLirn.isEmpty())
        sections.append(Group{QStringLiteral("In Lirn"), std::move(inLirn)});
    if (!library.isEmpty())
        sections.append(Group{QStringLiteral("In Your Library"), std::move(library)});
    if (!catalog.isEmpty())
        sections.append(Group{QStringLiteral("More by ") + artist.name, std::move(catalog)});
    return sections;
}

} // namespace lirn
