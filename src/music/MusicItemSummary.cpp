/*
 * Carries one music item between its in-memory value, its hash, its canvas card and its JSON
 * forms. Equality and hashing cover the same fields, so a summary can serve as a key in hashed
 * containers. Two writers and one field-by-field reader share a single set of keys, and a change
 * to a field has to reach all of them. The value holds no shared state, and the const methods
 * build new values instead of changing the one they are called on.
 */
#include "music/MusicItemSummary.h"

#include "core/Json.h"
#include "music/ValueHashing.h"
#include "store/CanvasNode.h"

#include <cmath>

namespace lirn {

namespace {

// Non-finite numbers have no JSON form; such a duration is written as absent.
std::optional<double> finiteOrAbsent(const std::optional<double> &value) {
    // The presence test comes first because reading an empty optional is undefined. A duration of
    // 215.5 passes through unchanged, while NaN and either infinity come out absent.
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

} // namespace

bool MusicItemSummary::operator==(const MusicItemSummary &other) const {
    // Sharing an id is not enough: two summaries of one song that differ only in isFavorite are
    // unequal, so a change of flag or play count shows up in a comparison.
    return id == other.id && kind == other.kind && title == other.title && subtitle == other.subtitle &&
           albumTitle == other.albumTitle && artworkURLString == other.artworkURLString &&
           accentHex == other.accentHex && releaseYear == other.releaseYear &&
           valuehash::sameOptionalDouble(durationSeconds, other.durationSeconds) &&
           genreNames == other.genreNames && isLibraryItem == other.isLibraryItem &&
           isFavorite == other.isFavorite && libraryPlays == other.libraryPlays &&
           lastPlayed == other.lastPlayed;
}

// Whatever is fed in here must also be compared by operator==; a field hashed but not compared
// could give equal values different hashes, and lookups would miss them.
size_t qHash(const MusicItemSummary &item, size_t seed) {
    using namespace valuehash;
    // The combiner depends on order: each step mixes into the previous seed, so swapping title and
    // subtitle normally gives another hash.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, rawValue(item.kind));
    seed = combine(seed, item.title);
    seed = combine(seed, item.subtitle);
    seed = combineOptional(seed, item.albumTitle);
    seed = combineOptional(seed, item.artworkURLString);
    seed = combine(seed, item.accentHex);
    seed = combineOptional(seed, item.releaseYear);
    seed = combineOptional(seed, item.durationSeconds);
    // The length marks where the list ends and the later fields begin: one genre feeds 1 and then
    // its name, an empty list feeds just 0.
    seed = combine(seed, item.genreNames.size());
    for (const QString &genre : item.genreNames)
        seed = combine(seed, genre);
    seed = combine(seed, item.isLibraryItem);
    seed = combine(seed, item.isFavorite);
    seed = combineOptional(seed, item.libraryPlays);
    seed = combineOptional(seed, item.lastPlayed);
    return seed;
}

// The library flags, play count and last play stay behind; the card receives only the descriptive
// fields and the caller's notes, origin flag and position.
CanvasNode MusicItemSummary::makeCanvasNode(const QString &notes, bool isAIGenerated, double x, double y,
                                            double zIndex) const {
    CanvasNodeInit init;
    init.kind = kind;
    init.title = title;
    init.subtitle = subtitle;
    init.notes = notes;
    // The item's id is kept as the card's music reference, not as the identity of the card itself.
    init.musicKitID = id;
    init.artworkURLString = artworkURLString;
    init.accentHex = accentHex;
    init.albumTitle = albumTitle;
    init.releaseYear = releaseYear;
    init.durationSeconds = durationSeconds;
    init.genreNames = genreNames;
    init.isAIGenerated = isAIGenerated;
    init.x = x;
    init.y = y;
    init.zIndex = zIndex;
    return CanvasNode(init);
}

MusicItemSummary MusicItemSummary::withLibraryFlags(bool inLibrary, bool favourite) const {
    MusicItemSummary copy = *this;
    // With OR, a flag already true survives a false argument: isFavorite true and favourite false
    // still gives true.
    copy.isLibraryItem = isLibraryItem || inLibrary;
    copy.isFavorite = isFavorite || favourite;
    // Only the copy loses its play history; this item keeps its own.
    copy.libraryPlays.reset();
    copy.lastPlayed.reset();
    return copy;
}

// QJsonObject keeps its keys sorted, so text made from this object would start with accentHex, not
// id. Where key order matters, toJson() is the one to use.
QJsonObject MusicItemSummary::toJsonObject() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("subtitle"), subtitle);
    putOptional(o, QStringLiteral("albumTitle"), albumTitle);
    putOptional(o, QStringLiteral("artworkURLString"), artworkURLString);
    o.insert(QStringLiteral("accentHex"), accentHex);
    putOptional(o, QStringLiteral("releaseYear"), releaseYear);
    // The duration is filtered in both writers, so an infinite one is left out and reads back as
    // absent, not as the original value.
    putOptional(o, QStringLiteral("durationSeconds"), finiteOrAbsent(durationSeconds));
    o.insert(QStringLiteral("genreNames"), QJsonArray::fromStringList(genreNames));
    o.insert(QStringLiteral("isLibraryItem"), isLibraryItem);
    o.insert(QStringLiteral("isFavorite"), isFavorite);
    putOptional(o, QStringLiteral("libraryPlays"), libraryPlays);
    putOptional(o, QStringLiteral("lastPlayed"), lastPlayed);
    return o;
}

// Writes the same keys as toJsonObject(), but the order of the calls below is the order in the
// text, so a new field belongs at its declared position.
QByteArray MusicItemSummary::toJson() const {
    OrderedJsonWriter w;
    w.add(QStringLiteral("id"), id)
        .add(QStringLiteral("kind"), rawValue(kind))
        .add(QStringLiteral("title"), title)
        .add(QStringLiteral("subtitle"), subtitle)
        .addOptional(QStringLiteral("albumTitle"), albumTitle)
        .addOptional(QStringLiteral("artworkURLString"), artworkURLString)
        .add(QStringLiteral("accentHex"), accentHex)
        .addOptional(QStringLiteral("releaseYear"), releaseYear)
        .addOptional(QStringLiteral("durationSeconds"), finiteOrAbsent(durationSeconds))
        .add(QStringLiteral("genreNames"), QJsonArray::fromStringList(genreNames))
        .add(QStringLiteral("isLibraryItem"), isLibraryItem)
        .add(QStringLiteral("isFavorite"), isFavorite)
        .addOptional(QStringLiteral("libraryPlays"), libraryPlays)
        .addOptional(QStringLiteral("lastPlayed"), lastPlayed);
    return w.toJson();
}

// Reading goes on after a failure, since the reader remembers it; the half-filled summary is
// discarded by the single check at the end.
std::optional<MusicItemSummary> MusicItemSummary::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    MusicItemSummary s;
    s.id = r.requireString(u"id");
    const QString kindText = r.requireString(u"kind");
    // The word is looked up only if id and kind were both read, so a missing kind is not also
    // reported as an unknown one.
    if (r.ok()) {
        const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(kindText);
        // On an unknown word s.kind still holds its default, song, but the recorded failure keeps
        // that from reaching the caller.
        if (!kind)
            r.failField(u"kind", QStringLiteral("unknown kind"));
        else
            s.kind = *kind;
    }
    s.title = r.requireString(u"title");
    s.subtitle = r.requireString(u"subtitle");
    s.albumTitle = r.optionalString(u"albumTitle");
    s.artworkURLString = r.optionalString(u"artworkURLString");
    s.accentHex = r.requireString(u"accentHex");
    s.releaseYear = r.optionalInt(u"releaseYear");
    s.durationSeconds = r.optionalDouble(u"durationSeconds");
    s.genreNames = r.requireStringArray(u"genreNames");
    s.isLibraryItem = r.requireBool(u"isLibraryItem");
    s.isFavorite = r.requireBool(u"isFavorite");
    s.libraryPlays = r.optionalInt(u"libraryPlays");
    s.lastPlayed = r.optionalDate(u"lastPlayed");
    if (!r.ok())
        return std::nullopt;
    return s;
}

// Takes raw text; the template argument tells the shared helper which type to build.
std::optional<MusicItemSummary> MusicItemSummary::fromJson(const QByteArray &json) {
    return decodeJsonObject<MusicItemSummary>(json);
}

QByteArray encodeMusicItemSummaries(const QList<MusicItemSummary> &items) {
    return jsonArrayOf(items);
}

// For an array that is already parsed, such as one nested in a larger document; the overload below
// starts from text.
std::optional<QList<MusicItemSummary>> decodeMusicItemSummaries(const QJsonArray &array) {
    return decodeJsonObjects<MusicItemSummary>(array);
}

std::optional<QList<MusicItemSummary>> decodeMusicItemSummaries(const QByteArray &json) {
    return decodeJsonObjects<MusicItemSummary>(json);
}

} // namespace lirn
