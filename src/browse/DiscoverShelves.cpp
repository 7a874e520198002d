/*
 * Builds the album shelves for discovery from the user's library lists. A first pass gathers one
 * record per album key, a second sums the listening of the songs under those keys, and the shelves
 * are then filled from lists of keys in a fixed order. They share one set of shown keys, so an
 * album stays on the first shelf that takes it. A general library shelf is tried only when fewer
 * than three others have albums.
 */
#include "browse/BrowseCollection.h"

#include "browse/BrowseNameKeys.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace lirn {

namespace {

// The most albums one shelf holds; keys left over when it is full are not marked as shown and stay
// free for later shelves.
constexpr int kShelfLimit = 12;
// Ninety days, 7,776,000 seconds: the line between an album in rotation and one to rediscover.
constexpr qint64 kRecentSeconds = 90LL * 24 * 3600;

/// The album title and record key of an album item or a song item with an album; none otherwise.
std::optional<std::pair<QString, QString>> shelfAlbumTitleAndKey(const MusicItemSummary &item,
                                                                 BrowseNameKeys &names) {
    std::optional<QString> key = BrowseCollection::libraryRecordKey(item, names);
    if (!key)
        return std::nullopt;
    // Reading albumTitle relies on libraryRecordKey giving a key to an item that is not an album
    // only when it names one; otherwise this would read an empty optional.
    return std::make_pair(item.kind == CanvasNodeKind::album ? item.title : *item.albumTitle,
                          std::move(*key));
}

// What the songs of one album add up to: the sum of their plays and the latest of their dates.
struct Listening {
    qint64 plays = 0;
    std::optional<QDateTime> lastPlayed;
};

} // namespace

QList<BrowseAlbumGroup> BrowseCollection::discoverShelves(const QHash<QString, Record> &boardRecords,
                                                          const QDateTime &now,
                                                          const DiscoveryLibrary &library) {
    BrowseNameKeys names;
    return discoverShelves(boardRecords, now, library, names);
}

QList<BrowseAlbumGroup> BrowseCollection::discoverShelves(const QHash<QString, Record> &boardRecords,
                                                          const QDateTime &now,
                                                          const DiscoveryLibrary &library,
                                                          BrowseNameKeys &names) {
    QStringList libraryKeys;
    QHash<QString, Record> shelfAlbums;
    // The order matters: the first list that names an album sets its place in libraryKeys and,
    // without a board record, its title and artist.
    QList<const QList<MusicItemSummary> *> candidates{&library.added, &library.played, &library.albums,
                                                      &library.favorites};
    // Songs stand in for an empty album list, each bringing in the album it belongs to. Otherwise
    // an album known only from a song gets no record, and its plays are passed over below.
    if (library.albums.isEmpty())
        candidates.append(&library.songs);
    for (const QList<MusicItemSummary> *list : candidates) {
        for (const MusicItemSummary &item : *list) {
            const auto titleAndKey = shelfAlbumTitleAndKey(item, names);
            if (!titleAndKey)
                continue;
            const auto &[albumTitle, key] = *titleAndKey;
            auto it = shelfAlbums.find(key);
            if (it == shelfAlbums.end()) {
                libraryKeys.append(key);
                // A board's record is preferred to a new one, which starts with only title, artist
                // and key. It is copied, so the gaps filled below leave boardRecords unchanged.
                const auto board = boardRecords.constFind(key);
                if (board != boardRecords.cend()) {
                    it = shelfAlbums.insert(key, *board);
                } else {
                    Record record;
                    record.title = albumTitle;
                    record.artist = item.subtitle;
                    record.id = key;
                    it = shelfAlbums.insert(key, std::move(record));
                }
            }
            // Later items only fill gaps: the first album item and the first artwork found for a
            // key are kept.
            if (item.kind == CanvasNodeKind::album && !it->album)
                it->album = item;
            if (!it->cover)
                it->cover = item.artworkURLString;
        }
    }

    QHash<QString, Listening> listening;
    QStringList touched;
    for (const MusicItemSummary &song : library.songs) {
        // A song with neither a date nor a positive count says nothing about listening, and alone
        // it does not bring its album into the ranking.
        if (!song.lastPlayed && song.libraryPlays.value_or(0) <= 0)
            continue;
        const std::optional<QString> key = libraryRecordKey(song, names);
        if (!key || !shelfAlbums.contains(*key))
            continue;
        auto it = listening.find(*key);
        if (it == listening.end()) {
            it = listening.insert(*key, Listening{});
            touched.append(*key);
        }
        it->plays += song.libraryPlays.value_or(0);
        // Plays add up while the date takes the latest: songs with 3 and 4 plays, last heard in
        // March and May, give 7 plays and May.
        if (song.lastPlayed && (!it->lastPlayed || *song.lastPlayed > *it->lastPlayed))
            it->lastPlayed = song.lastPlayed;
    }
    // Every key once, so play count then key is a total order; the counts are read once each.
    std::vector<std::pair<qint64, QString>> byPlays;
    byPlays.reserve(size_t(touched.size()));
    for (const QString &key : std::as_const(touched))
        byPlays.emplace_back(listening.value(key).plays, key);
    std::sort(byPlays.begin(), byPlays.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second < b.second;
    });
    QStringList ranked;
    ranked.reserve(touched.size());
    for (auto &entry : byPlays)
        ranked.append(std::move(entry.second));
    const QDateTime cutoff = now.addSecs(-kRecentSeconds);

    QStringList recentlyPlayed;
    for (const MusicItemSummary &item : library.played)
        if (const auto titleAndKey = shelfAlbumTitleAndKey(item, names))
            recentlyPlayed.append(titleAndKey->second);
    const QSet<QString> recentlyPlayedSet(recentlyPlayed.cbegin(), recentlyPlayed.cend());

    QSet<QString> shown;
    QList<BrowseAlbumGroup> groups;
    // Keys without a record or already shown are skipped without using a place, so the lists
    // passed in may repeat keys. An empty shelf is dropped and does not count towards the three
    // tested at the end.
    const auto makeShelf = [&](const QString &title, const QStringList &keys) {
        BrowseAlbumGroup group{title, {}};
        for (const QString &key : keys) {
            if (group.items.size() >= kShelfLimit)
                break;
            const auto album = shelfAlbums.constFind(key);
            if (album == shelfAlbums.cend() || shown.contains(key))
                continue;
            shown.insert(key);
            group.items.append(*album);
        }
        if (!group.items.isEmpty())
            groups.append(std::move(group));
    };

    const auto keysOf = [&](const QList<MusicItemSummary> &items) {
        QStringList keys;
        for (const MusicItemSummary &item : items)
            if (const std::optional<QString> key = libraryRecordKey(item, names))
                keys.append(*key);
        return keys;
    };

    makeShelf(QStringLiteral("Recently added"), keysOf(library.added));

    QStringList rotation;
    for (const QString &key : ranked) {
        // The keys in ranked all come from listening, so this lookup adds no entry.
        const Listening &entry = listening[key];
        // A play exactly at the cutoff still counts as recent. One recent play is not enough here,
        // but the recently played list appended below can still bring the album in, after the
        // ranked ones.
        if (entry.lastPlayed && *entry.lastPlayed >= cutoff && entry.plays >= 2)
            rotation.append(key);
    }
    rotation.append(recentlyPlayed);
    makeShelf(QStringLiteral("In rotation"), rotation);

    QStringList rediscover;
    for (const QString &key : ranked) {
        const Listening &entry = listening[key];
        // Strictly before the cutoff, so no date fits both this test and the rotation one; an
        // album with plays but no date fits neither. The set keeps out albums the service lists as
        // recently played although their songs carry old dates.
        if (entry.lastPlayed && *entry.lastPlayed < cutoff && !recentlyPlayedSet.contains(key))
            rediscover.append(key);
    }
    makeShelf(QStringLiteral("Rediscover"), rediscover);

    // Favorites come first, then albums with a cover, then the whole library. Keys repeat across
    // the three parts, and makeShelf drops the repeats.
    if (groups.size() < 3) {
        QStringList fromLibrary = keysOf(library.favorites);
        for (const QString &key : std::as_const(libraryKeys))
            if (shelfAlbums.value(key).cover)
                fromLibrary.append(key);
        fromLibrary.append(libraryKeys);
        makeShelf(QStringLiteral("From your library"), fromLibrary);
    }
    return groups;
}

} // namespace lirn
