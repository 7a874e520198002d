/*
 * Turns the library cache into JSON and back, and moves it to and from disk. Decoding is all or
 * nothing: one bad field or list element rejects the whole text, so a caller gets a complete cache
 * or none. Writing is tied to a reset counter shared by the whole process: the caller takes
 * epoch() before it starts and hands it to write, which gives up if it finds that advanceEpoch()
 * has run since. The key names in encode and decode must stay the same on both sides.
 */
#include "music/PersistedLibraryCache.h"

#include "core/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace lirn {

namespace {

// Atomic because a reset may move it on while a write on another thread compares against it.
std::atomic<quint64> resetEpoch{0};

QJsonArray summariesArray(const QList<MusicItemSummary> &items) {
    QJsonArray array;
    for (const MusicItemSummary &item : items)
        array.append(item.toJsonObject());
    return array;
}

// Decodes a long list in chunks on the thread pool: the launch waits for this file.
std::optional<QList<MusicItemSummary>> decodeSummaries(const QJsonArray &array) {
    // A list up to this size is decoded directly on the calling thread. A longer one is split:
    // 4500 elements become parts of 2000, 2000 and 500.
    constexpr qsizetype chunk = 2000;
    if (array.size() <= chunk)
        return decodeMusicItemSummaries(array);
    QList<QJsonArray> parts;
    for (qsizetype start = 0; start < array.size(); start += chunk) {
        QJsonArray part;
        for (qsizetype i = start; i < std::min(array.size(), start + chunk); ++i)
            part.append(array.at(i));
        parts.append(part);
    }
    // Blocks until every part is done. The results come back in the order of the parts, so joining
    // them restores the original order of the list.
    const QList<std::optional<QList<MusicItemSummary>>> decoded = QtConcurrent::blockingMapped(
        parts, [](const QJsonArray &part) { return decodeMusicItemSummaries(part); });
    QList<MusicItemSummary> items;
    items.reserve(array.size());
    for (const std::optional<QList<MusicItemSummary>> &part : decoded) {
        if (!part)
            return std::nullopt;
        items += *part;
    }
    return items;
}

// A required list of summaries: absent when missing, not an array or any element is bad.
std::optional<QList<MusicItemSummary>> requiredSummaries(const QJsonObject &top, const QString &key) {
    // A missing key yields an undefined value, which is not an array, so it fails the same check
    // as a wrong type.
    const QJsonValue value = top.value(key);
    if (!value.isArray())
        return std::nullopt;
    return decodeSummaries(value.toArray());
}

// Accepts only a JSON number that gives a valid date; text, null and a missing value all come back
// as absent.
std::optional<QDateTime> dateValue(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const QDateTime date = dateFromReferenceSeconds(value.toDouble());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QString> PersistedLibraryCache::location() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    const QString folder = data + QStringLiteral("/Lirn");
    QDir().mkpath(folder);
    return folder + u'/' + fileName();
}

QDateTime PersistedLibraryCache::distantPast() {
    // Seconds counted back from 2001-01-01: 63114076800 / 86400 is 730487 days, about two thousand
    // years.
    return dateFromReferenceSeconds(-63114076800.0);
}

// Writes every key, even for the two optional fields: absent artists become an empty list and an
// absent import date becomes distantPast(). After a round trip both are therefore present, and a
// reader has to compare with distantPast() to recognise "never".
QByteArray PersistedLibraryCache::encode() const {
    QJsonObject top;
    top.insert(QStringLiteral("libraryArtists"),
               summariesArray(libraryArtists.value_or(QList<MusicItemSummary>())));
    top.insert(QStringLiteral("updatedAt"), referenceSecondsFromDate(updatedAt));
    top.insert(QStringLiteral("lastCompleteImport"),
               referenceSecondsFromDate(lastCompleteImport.value_or(distantPast())));
    top.insert(QStringLiteral("recentlyPlayed"), summariesArray(recentlyPlayed));
    top.insert(QStringLiteral("recentlyAdded"), summariesArray(recentlyAdded));
    top.insert(QStringLiteral("recentArtists"), summariesArray(recentArtists));
    top.insert(QStringLiteral("favoriteSongs"), summariesArray(favoriteSongs));
    top.insert(QStringLiteral("favoriteIDs"), QJsonArray::fromStringList(favoriteIDs));
    top.insert(QStringLiteral("libraryAlbums"), summariesArray(libraryAlbums));
    top.insert(QStringLiteral("librarySongs"), summariesArray(librarySongs));
    top.insert(QStringLiteral("libraryPlaylists"), summariesArray(libraryPlaylists));
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

std::optional<PersistedLibraryCache> PersistedLibraryCache::decode(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    PersistedLibraryCache cache;

    // The two fields older writers did not store may be missing or null.
    const QJsonValue artists = top.value(u"libraryArtists");
    // Missing or null leaves the field absent, but a value of the wrong type still rejects the
    // whole cache.
    if (!artists.isUndefined() && !artists.isNull()) {
        if (!artists.isArray())
            return std::nullopt;
        cache.libraryArtists = decodeSummaries(artists.toArray());
        if (!cache.libraryArtists)
            return std::nullopt;
    }
    const QJsonValue complete = top.value(u"lastCompleteImport");
    if (!complete.isUndefined() && !complete.isNull()) {
        cache.lastCompleteImport = dateValue(complete);
        if (!cache.lastCompleteImport)
            return std::nullopt;
    }
    const std::optional<QDateTime> updated = dateValue(top.value(u"updatedAt"));
    if (!updated)
        return std::nullopt;
    cache.updatedAt = *updated;

    // Pairs each required key with the member it fills, so one loop applies the same rule to all
    // seven lists. The pointers refer to the local cache above and are used only before it is
    // returned.
    const struct {
        const char16_t *key;
        QList<MusicItemSummary> *list;
    } lists[] = {{u"recentlyPlayed", &cache.recentlyPlayed},    {u"recentlyAdded", &cache.recentlyAdded},
                 {u"recentArtists", &cache.recentArtists},      {u"favoriteSongs", &cache.favoriteSongs},
                 {u"libraryAlbums", &cache.libraryAlbums},      {u"librarySongs", &cache.librarySongs},
                 {u"libraryPlaylists", &cache.libraryPlaylists}};
    for (const auto &entry : lists) {
        std::optional<QList<MusicItemSummary>> items = requiredSummaries(top, QString::fromUtf16(entry.key));
        if (!items)
            return std::nullopt;
        *entry.list = std::move(*items);
    }
    const QJsonValue ids = top.value(u"favoriteIDs");
    if (!ids.isArray())
        return std::nullopt;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString())
            return std::nullopt;
        cache.favoriteIDs.append(id.toString());
    }
    return cache;
}

std::optional<PersistedLibraryCache> PersistedLibraryCache::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

bool PersistedLibraryCache::write(const PersistedLibraryCache &cache, const QString &path,
                                  const CancelToken &cancel, quint64 epoch) {
    // This early check spares the encoding of a whole library when the write is already outdated.
    // For example, a caller holding epoch 3 gets false here once a reset has made it 4.
    if (cancel.isCancelled() || epoch != resetEpoch.load())
        return false;
    const QByteArray json = cache.encode();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile collects the data in a temporary file, so after a short write the cancel discards
    // that file and leaves the previous cache in place.
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return false;
    }
    // Checked once more right before the rename: a cancel or a reset may have come meanwhile.
    if (cancel.isCancelled() || epoch != resetEpoch.load()) {
        file.cancelWriting();
        return false;
    }
    // Only here does the new content replace the old file; false means that the replacement
    // failed.
    return file.commit();
}

// Take this before collecting the data to be saved, not just before calling write; otherwise a
// reset in between goes unnoticed and old data passes the checks.
quint64 PersistedLibraryCache::epoch() {
    return resetEpoch.load();
}

void PersistedLibraryCache::advanceEpoch() {
    resetEpoch.fetch_add(1);
}

} // namespace lirn
