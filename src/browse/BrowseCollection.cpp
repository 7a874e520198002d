/*
 * Holds the rules by which the browse collection matches, keys and orders its contents. Records
 * are identified by a key made of artist and title, and library items are mapped to the same form
 * of key so that they can be matched with records. Artists are kept both in a hash by id and in a
 * list sorted by name, which addArtist() fills together.
 */
#include "browse/BrowseCollection.h"

#include "browse/BrowseNameKeys.h"
#include "browse/BrowseText.h"
#include "core/AsciiText.h"
#include "core/NameKeys.h"

#include <QSet>

#include <algorithm>

namespace lirn {

bool BrowseRecord::isCitedBy(const EvidenceDTO &evidence) const {
    if (!evidence.artistWork || evidence.artistWork->isEmpty())
        return false;
    const QString &work = *evidence.artistWork;
    if (equalsIgnoringCase(work, title))
        return true;
    return std::any_of(songs.cbegin(), songs.cend(),
                       [&](const QString &song) { return equalsIgnoringCase(work, song); });
}

namespace {

/// The title part of a record key: trimmed and lower-cased.
QString recordTitleKey(const QString &title) {
    QString trimmed = title.trimmed();
    // Lowering A-Z is all that plain Unicode lower-casing does to ASCII text.
    return isAscii(trimmed) ? lowerAscii(trimmed) : trimmed.toLower();
}

} // namespace

// The artist's name key comes first, then the title: " Abbey Road " ends the key with "|abbey
// road".
QString BrowseCollection::recordKey(const QString &title, const QString &artist) {
    return normaliseName(artist) + QLatin1Char('|') + recordTitleKey(title);
}

// Keys from the two overloads match only as long as names.key() agrees with normaliseName().
QString BrowseCollection::recordKey(const QString &title, const QString &artist, BrowseNameKeys &names) {
    return names.key(artist) + QLatin1Char('|') + recordTitleKey(title);
}

std::optional<QString> BrowseCollection::libraryRecordKey(const MusicItemSummary &item) {
    BrowseNameKeys names;
    return libraryRecordKey(item, names);
}

std::optional<QString> BrowseCollection::libraryRecordKey(const MusicItemSummary &item,
                                                          BrowseNameKeys &names) {
    // Points into the item to avoid a copy. An album gives its own title and a song its album's;
    // the subtitle serves as the artist for both.
    const QString *albumTitle = nullptr;
    if (item.kind == CanvasNodeKind::album)
        albumTitle = &item.title;
    else if (item.kind == CanvasNodeKind::song && item.albumTitle)
        albumTitle = &*item.albumTitle;
    else
        return std::nullopt;
    // With either half empty, unrelated items would share one key.
    if (albumTitle->isEmpty() || item.subtitle.isEmpty())
        return std::nullopt;
    return recordKey(*albumTitle, item.subtitle, names);
}

QStringList BrowseCollection::recordArtistKeys(const QHash<QString, Record> &records) {
    QStringList keys;
    keys.reserve(records.size());
    // Gives one key per record in the hash's unspecified order; an artist with several records
    // appears several times.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        keys.append(normaliseName(it->artist));
    return keys;
}

void BrowseCollection::addArtist(const Artist &artist) {
    // The first artist added under an id stays; later ones with the same id change nothing.
    if (artists.contains(artist.id))
        return;
    artists.insert(artist.id, artist);
    // Finds the first artist whose name sorts after the new one, so equal names keep the order
    // they were added in. The list must already be sorted.
    const auto at = std::find_if(sortedArtists.begin(), sortedArtists.end(), [&](const Artist &other) {
        return localizedStandardCompare(artist.name, other.name) < 0;
    });
    sortedArtists.insert(at, artist);
}

bool isSharedInfluenceBefore(const QList<EvidenceDTO> &a, const QList<EvidenceDTO> &b) {
    // Counts subjects and not rows: three rows with subjects A, A, B count 2 and come before three
    // rows that all have subject A.
    const auto distinctSubjects = [](const QList<EvidenceDTO> &group) {
        QSet<QString> subjects;
        for (const EvidenceDTO &row : group)
            subjects.insert(row.subjectArtist);
        return subjects.size();
    };
    const qsizetype countA = distinctSubjects(a);
    const qsizetype countB = distinctSubjects(b);
    if (countA != countB)
        return countA > countB;
    // Ties go by the first row's influenced artist in plain text order; an empty group counts as
    // an empty name.
    const QString firstA = a.isEmpty() ? QString() : a.first().influencedArtist;
    const QString firstB = b.isEmpty() ? QString() : b.first().influencedArtist;
    return firstA < firstB;
}

void sortSharedInfluenceGroups(QList<QList<EvidenceDTO>> &groups) {
    std::stable_sort(groups.begin(), groups.end(), isSharedInfluenceBefore);
}

bool isBoardMoreRecent(const CanvasBoard &a, const CanvasBoard &b) {
    // Newest first. The comparison is strict, as sorting requires, and boards with equal times
    // keep their order in the stable sort below.
    return a.updatedAt > b.updatedAt;
}

void sortBrowseBoards(QList<CanvasBoard> &boards) {
    std::stable_sort(boards.begin(), boards.end(), isBoardMoreRecent);
}

} // namespace lirn
