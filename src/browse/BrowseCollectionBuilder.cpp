/*
 * Builds the whole browse value in one pass, in an order where each step feeds the next. Library
 * albums and artists come first, then the cards of each board, so that the artists of both are
 * known when evidence is filtered by its subject. The retained evidence then turns cited library
 * albums into records and gives the records their sources, and the shelves are drawn from those
 * finished records. Names are joined through their normalised keys, looked up in one cache that
 * lives for the build.
 */
#include "browse/BrowseCollection.h"

#include "browse/BoardCardsCache.h"
#include "browse/BrowseCitations.h"
#include "browse/BrowseEvidenceIndex.h"
#include "browse/BrowseNameKeys.h"
#include "browse/BrowseText.h"
#include "core/Clock.h"
#include "core/NameKeys.h"
#include "store/BoardMusicCard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lirn {

namespace {

/// "releaseYear" as an integer: none when missing, not a number or not whole.
std::optional<qint64> integerValue(const std::optional<double> &number) {
    // NaN fails the comparison with its own floor and infinity fails the bound, so both give none.
    // The bound, 2 to the power 53, also keeps the cast inside the range of qint64, outside which
    // it would be undefined. 1997.0 gives 1997 and 1997.5 gives none.
    if (!number || *number != std::floor(*number) || std::abs(*number) > 9.007199254740992e15)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

// Folds one board's cards into the collection in card order. Entries are found by key and updated
// in place, so a later card or board overwrites the ids an earlier one left on the same artist.
void readBoard(BrowseCollection &collection, BrowseNameKeys &names, const BoardSnapshot &board,
               const std::optional<QList<BoardMusicCard>> &cards) {
    // "an array of objects": a board whose array holds anything else contributes nothing.
    if (!cards)
        return;
    for (const BoardMusicCard &card : *cards) {
        if (card.isPlaceholder || !card.kind)
            continue;
        const bool isArtist = *card.kind == QLatin1StringView("artist");
        const bool isSong = *card.kind == QLatin1StringView("song");
        const bool isAlbum = *card.kind == QLatin1StringView("album");
        if (!isArtist && !isSong && !isAlbum)
            continue;
        if (!card.title || card.title->isEmpty())
            continue;
        const QString &title = *card.title;
        const QString artistName = isArtist ? title : card.subtitle.value_or(QString());
        const QString artistKey = names.key(artistName);
        if (artistKey.isEmpty())
            continue;
        const std::optional<QString> &artwork = card.artworkURL;
        const QString musicKitID = card.musicKitID.value_or(QString());

        auto artistIt = collection.artists.find(artistKey);
        if (artistIt == collection.artists.end())
            artistIt =
                collection.artists.insert(artistKey, BrowseArtist{artistName, artistKey, {}, {}, {}, {}});
        // An artist card overrides the portrait and catalog id the library gave, but a card
        // without artwork or id leaves them as they were.
        if (isArtist) {
            if (artwork)
                artistIt->portrait = artwork;
            if (!musicKitID.isEmpty())
                artistIt->catalogID = musicKitID;
        }
        if (!musicKitID.isEmpty() && isAllDigits(musicKitID)) {
            if (isSong)
                artistIt->songID = musicKitID;
            else if (isAlbum)
                artistIt->albumID = musicKitID;
        }
        if (isArtist)
            continue;

        QString albumTitle;
        if (isAlbum) {
            albumTitle = title;
        } else {
            // A song without an album title still leaves its artist in the collection, but makes
            // no record.
            if (!card.albumTitle)
                continue;
            albumTitle = *card.albumTitle;
        }
        if (albumTitle.isEmpty())
            continue;

        // Song and album cards of one album meet in one record here: an album card "Blue" and a
        // song card with the album title "blue " by the same artist both give a key ending in
        // "|blue".
        const QString key = BrowseCollection::recordKey(albumTitle, artistName, names);
        auto recordIt = collection.records.find(key);
        if (recordIt == collection.records.end()) {
            BrowseRecord record;
            record.title = albumTitle;
            record.artist = artistName;
            record.id = key;
            recordIt = collection.records.insert(key, std::move(record));
        }
        BrowseRecord &record = *recordIt;
        record.boards.insert(board.name);
        if (isAlbum && !musicKitID.isEmpty()) {
            MusicItemSummary album;
            album.id = musicKitID;
            album.kind = CanvasNodeKind::album;
            album.title = albumTitle;
            album.subtitle = artistName;
            album.albumTitle = albumTitle;
            album.artworkURLString = artwork;
            album.releaseYear = integerValue(card.releaseYear);
            record.album = std::move(album);
        }
        if (isSong) {
            // Songs are told apart by title and tracks by id, so two cards with one title and
            // different ids give one song and two tracks. A song card without an id adds its title
            // alone.
            if (!record.songs.contains(title))
                record.songs.append(title);
            const bool known =
                std::any_of(record.boardTracks.cbegin(), record.boardTracks.cend(),
                            [&](const TrackPreviewItem &track) { return track.id == musicKitID; });
            if (!musicKitID.isEmpty() && !known) {
                TrackPreviewItem track;
                track.id = musicKitID;
                // The number is the track's place among the board tracks gathered so far, not its
                // place on the album: the third one added gets 2 + 1 = 3.
                track.trackNumber = record.boardTracks.size() + 1;
                track.title = title;
                track.artistName = artistName;
                track.durationSeconds = card.durationSeconds;
                track.artworkURLString = artwork;
                record.boardTracks.append(std::move(track));
            }
        }
        // The first artwork becomes the cover, and an album card's artwork replaces it: song art
        // A, album art B, then song art C leaves B.
        if (artwork && (!record.cover || isAlbum))
            record.cover = artwork;
    }
}

} // namespace

BrowseCollection BrowseCollection::build(const QList<BoardSnapshot> &boards,
                                         const QList<EvidenceDTO> &evidence,
                                         const DiscoveryLibrary &library) {
    return build(boards, evidence, library, Clock::now());
}

BrowseCollection BrowseCollection::build(const QList<BoardSnapshot> &boards,
                                         const QList<EvidenceDTO> &evidence, const DiscoveryLibrary &library,
                                         const QDateTime &now) {
    BoardCardsCache cards;
    return build(boards, evidence, library, now, cards);
}

BrowseCollection BrowseCollection::build(const QList<BoardSnapshot> &boards,
                                         const QList<EvidenceDTO> &evidence, const DiscoveryLibrary &library,
                                         const QDateTime &now, BoardCardsCache &cards) {
    BrowseCollection collection;
    BrowseNameKeys names;
    collection.savedAlbums = library.albums;
    collection.hasAlbumIndex = library.hasAlbumIndex;

    for (const MusicItemSummary &album : library.albums)
        collection.albumsByArtist[names.key(album.subtitle)].append(album);
    for (QList<MusicItemSummary> &group : collection.albumsByArtist)
        std::stable_sort(group.begin(), group.end(),
                         [](const MusicItemSummary &a, const MusicItemSummary &b) {
                             // A missing year counts as 0 and so goes last: 1999, none, 2004
                             // becomes 2004, 1999, none. Equal years keep the library's order.
                             return a.releaseYear.value_or(0) > b.releaseYear.value_or(0);
                         });

    for (const MusicItemSummary &item : library.artists) {
        // The reference points into the name cache and holds until the next key() call, so another
        // lookup must not come before its last use.
        const QString &key = names.key(item.title);
        if (key.isEmpty())
            continue;
        BrowseArtist artist{item.title, key, item.artworkURLString, {}, {}, {}};
        if (isAllDigits(item.id))
            artist.catalogID = item.id;
        collection.artists.insert(key, std::move(artist));
    }

    // The order of the lists decides which id stays, as a later item overwrites the one before: a
    // favourite's album or song id wins over one from the albums list.
    for (const QList<MusicItemSummary> *list :
         {&library.albums, &library.added, &library.played, &library.favorites}) {
        for (const MusicItemSummary &item : *list) {
            if (item.kind != CanvasNodeKind::song && item.kind != CanvasNodeKind::album)
                continue;
            const QString &key = names.key(item.subtitle);
            if (key.isEmpty())
                continue;
            auto it = collection.artists.find(key);
            if (it == collection.artists.end())
                it = collection.artists.insert(key, BrowseArtist{item.subtitle, key, {}, {}, {}, {}});
            if (isAllDigits(item.id)) {
                if (item.kind == CanvasNodeKind::album)
                    it->albumID = item.id;
                else
                    it->songID = item.id;
            }
        }
    }

    cards.keepOnly(boards);
    for (const BoardSnapshot &board : boards)
        readBoard(collection, names, board, cards.cards(board));

    const BrowseEvidenceIndex index(evidence);
    collection.relatedArtists(evidence, index);

    {
        // Retained rows gathered by the influence's key index, then stored once per key.
        std::vector<char> subjectKnown(index.keys.size());
        for (size_t k = 0; k < index.keys.size(); ++k)
            subjectKnown[k] = collection.artists.contains(index.keys[k]);
        std::vector<QList<EvidenceDTO>> retained(index.keys.size());
        std::vector<qsizetype> counts(index.keys.size(), 0);
        // The first pass counts the rows each influence will keep and the second fills lists
        // reserved to that size, so both must apply the same test: a public source and a subject
        // among the artists.
        for (const BrowseEvidenceIndex::Row &keys : index.rows)
            if (keys.source && subjectKnown[size_t(keys.subject)])
                ++counts[size_t(keys.influence)];
        for (size_t k = 0; k < retained.size(); ++k)
            retained[k].reserve(counts[k]);
        for (qsizetype i = 0; i < evidence.size(); ++i) {
            const BrowseEvidenceIndex::Row &keys = index.rows.at(size_t(i));
            if (keys.source && subjectKnown[size_t(keys.subject)])
                retained[size_t(keys.influence)].append(evidence.at(i));
        }
        // Influences with no retained rows get no entry, which lets the lookups below take a
        // missing key as no evidence.
        for (size_t k = 0; k < retained.size(); ++k)
            if (!retained[k].isEmpty())
                collection.byArtist.insert(index.keys[k], std::move(retained[k]));
    }

    // Makes records of library albums that have none yet but whose title is cited in the evidence
    // on their artist. This comes before the sources are set, so these records get theirs too.
    for (const MusicItemSummary &album : library.albums) {
        const auto rows = collection.byArtist.constFind(names.key(album.subtitle));
        if (rows == collection.byArtist.cend())
            continue;
        if (collection.records.contains(recordKey(album.title, album.subtitle, names)))
            continue;
        BrowseRecord probe;
        probe.title = album.title;
        if (std::any_of(rows->cbegin(), rows->cend(),
                        [&](const EvidenceDTO &row) { return probe.isCitedBy(row); }))
            collection.mergeAlbum(album);
    }

    BrowseCitations citations;
    for (BrowseRecord &record : collection.records) {
        const auto rows = collection.byArtist.constFind(names.key(record.artist));
        if (rows == collection.byArtist.cend()) {
            record.sources.clear();
            continue;
        }
        // The rows that cite the record go first and the artist's other rows follow in their own
        // order. With five rows of which 1 and 3 cite it, the result is 1, 3, 0, 2, 4. The merge
        // walks forward once, so it relies on the citing positions being ascending.
        QList<qsizetype> order = citations.citing(record, *rows);
        order.reserve(rows->size());
        const qsizetype citing = order.size();
        for (qsizetype i = 0, next = 0; i < rows->size(); ++i) {
            if (next < citing && order.at(next) == i) {
                ++next;
                continue;
            }
            order.append(i);
        }
        record.sources = BrowseSources(*rows, std::move(order));
    }

    {
        // Sort keys make the locale's comparison affordable for tens of thousands of names.
        std::vector<std::pair<QCollatorSortKey, const BrowseArtist *>> keyed;
        keyed.reserve(collection.artists.size());
        // The pointers lead into the hash, so it must stay unchanged until the sorted copies are
        // made.
        for (const BrowseArtist &artist : std::as_const(collection.artists))
            keyed.emplace_back(localizedStandardSortKey(artist.name), &artist);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        collection.sortedArtists.reserve(qsizetype(keyed.size()));
        for (const auto &entry : keyed)
            collection.sortedArtists.append(*entry.second);
    }

    collection.shelves = discoverShelves(collection.records, now, library, names);
    collection.completeDiscoverSections();
    return collection;
}

} // namespace lirn
