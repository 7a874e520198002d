#pragma once

#include "browse/BrowseAlbumGroup.h"
#include "browse/BrowseAlbums.h"
#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "browse/BrowseRelatedArtist.h"
#include "browse/DiscoveryLibrary.h"
#include "store/CanvasBoard.h"
#include "store/EvidenceDTO.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

class BoardCardsCache;
struct BrowseEvidenceIndex;
class BrowseNameKeys;

/// One board's document as the builder reads it.
struct BoardSnapshot {
    QUuid id;
    QString name;
    QString documentJSON;
};

/// The value the browse screens show: the albums and artists of the boards and the library,
/// the discovery shelves, the artists related by cited evidence and that evidence. A plain
/// value, built off the main thread and swapped in whole.
struct BrowseCollection {
    using Record = BrowseRecord;
    using Artist = BrowseArtist;
    using RelatedArtist = BrowseRelatedArtist;
    using Group = BrowseAlbumGroup;

    /// Name key → artists related to it; strong influences before admiration and favourites.
    QHash<QString, QList<RelatedArtist>> related;
    /// Name key → artist.
    QHash<QString, Artist> artists;
    /// The values of `artists`, by name in the locale's file-name order.
    QList<Artist> sortedArtists;
    /// `shelves` followed by the "Connections" and "Shared influences" groups.
    QList<Group> discoverSections;
    QList<Group> shelves;
    QList<MusicItemSummary> savedAlbums;
    /// `savedAlbums` by the name key of their artist, newest first.
    QHash<QString, QList<MusicItemSummary>> albumsByArtist;
    bool hasAlbumIndex = false;
    /// Record key → record.
    QHash<QString, Record> records;
    /// Retained evidence by the name key of the influence.
    QHash<QString, QList<EvidenceDTO>> byArtist;

    /// The collection of the given boards, evidence and library. Pure and never fails; reads
    /// the clock once for the shelves.
    static BrowseCollection build(const QList<BoardSnapshot> &boards, const QList<EvidenceDTO> &evidence,
                                  const DiscoveryLibrary &library);
    /// As build(), with the time given (tests and the benchmark).
    static BrowseCollection build(const QList<BoardSnapshot> &boards, const QList<EvidenceDTO> &evidence,
                                  const DiscoveryLibrary &library, const QDateTime &now);
    /// As build(), reading the boards' cards through the cache, which then holds these boards only.
    static BrowseCollection build(const QList<BoardSnapshot> &boards, const QList<EvidenceDTO> &evidence,
                                  const DiscoveryLibrary &library, const QDateTime &now,
                                  BoardCardsCache &cards);

    /// name key of the artist + "|" + the title trimmed and lower-cased.
    static QString recordKey(const QString &title, const QString &artist);
    /// As above, with the artist's name key from `names`.
    static QString recordKey(const QString &title, const QString &artist, BrowseNameKeys &names);
    /// The record key of a library album or of a library song's album; none for other kinds,
    /// a song without album, or an empty album title or artist.
    static std::optional<QString> libraryRecordKey(const MusicItemSummary &item);
    /// As above, with the artist's name key from `names`.
    static std::optional<QString> libraryRecordKey(const MusicItemSummary &item, BrowseNameKeys &names);
    /// The name key of each record's artist, one per record.
    static QStringList recordArtistKeys(const QHash<QString, Record> &records);

    /// Up to four shelves of library albums.
    static QList<Group> discoverShelves(const QHash<QString, Record> &boardRecords, const QDateTime &now,
                                        const DiscoveryLibrary &library);
    /// As above, with the artists' name keys from `names`.
    static QList<Group> discoverShelves(const QHash<QString, Record> &boardRecords, const QDateTime &now,
                                        const DiscoveryLibrary &library, BrowseNameKeys &names);
    /// Fills `related` from the evidence, reading `artists`.
    void relatedArtists(const QList<EvidenceDTO> &evidence);
    /// As above with the rows' keys and sources already worked out.
    void relatedArtists(const QList<EvidenceDTO> &evidence, const BrowseEvidenceIndex &index);

    /// The albums an artist page starts from.
    BrowseAlbums albums(const QString &artistKey, const std::optional<BrowseAlbums> &cached) const;
    /// Makes or updates the record of one album item (other kinds change nothing).
    void mergeAlbum(const MusicItemSummary &item);
    /// mergeAlbum() for each, then completeDiscoverSections() once; nothing for an empty list.
    void mergeAlbums(const QList<MusicItemSummary> &items);
    /// `discoverSections` = `shelves` + "Connections" + "Shared influences".
    void completeDiscoverSections();
    /// Adds an unknown artist, keeping `sortedArtists` ordered; a known id changes nothing.
    void addArtist(const Artist &artist);
    /// The sections of an artist page: "In Lirn", "In Your Library", "More by <name>".
    QList<Group> profileSections(const Artist &artist, const BrowseAlbums &albums) const;
};

/// Orders evidence groups: more distinct subject artists first, then by the first row's
/// influence name.
void sortSharedInfluenceGroups(QList<QList<EvidenceDTO>> &groups);
bool isSharedInfluenceBefore(const QList<EvidenceDTO> &a, const QList<EvidenceDTO> &b);
/// Most recently updated board first; equal times keep their order.
void sortBrowseBoards(QList<CanvasBoard> &boards);
bool isBoardMoreRecent(const CanvasBoard &a, const CanvasBoard &b);

} // namespace lirn
