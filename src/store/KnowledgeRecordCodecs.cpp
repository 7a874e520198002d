/*
 * Converts evidence, embeddings, import markers and finding origins to and from SQL rows. For each
 * type, table names the columns, bind streams the fields into a query and read takes them out
 * again. Position alone ties the three together: neither bind nor read mentions a column name, so
 * adding, moving or removing a column means the same change at the same place in all three.
 * Conversions come in pairs, such as uuid with toUuid and date with toDate, and both halves must
 * be changed together.
 */
#include "store/RecordCodec.h"
#include "store/StorageValues.h"
#include "store/StoredRecords.h"

namespace lirn {

using namespace storage;

// The table is built on the first call and lives until the process ends, so callers may keep the
// reference. C++ makes the initialisation of such a local static thread-safe. These 24 names set
// the order that bind and read below follow.
const RecordTable &RecordTraits<InfluenceEvidence>::table() {
    static const RecordTable table{RecordType::influenceEvidence,
                                   QStringLiteral("InfluenceEvidence"),
                                   {QStringLiteral("id"),
                                    QStringLiteral("subjectArtist"),
                                    QStringLiteral("subjectArtistNormalized"),
                                    QStringLiteral("influencedArtist"),
                                    QStringLiteral("influencedArtistNormalized"),
                                    QStringLiteral("artistWork"),
                                    QStringLiteral("subjectWork"),
                                    QStringLiteral("subjectKind"),
                                    QStringLiteral("relationTypeRaw"),
                                    QStringLiteral("speaker"),
                                    QStringLiteral("quote"),
                                    QStringLiteral("context"),
                                    QStringLiteral("sourceURL"),
                                    QStringLiteral("canonicalSourceURL"),
                                    QStringLiteral("sourceHost"),
                                    QStringLiteral("sourceTitle"),
                                    QStringLiteral("authors"),
                                    QStringLiteral("locator"),
                                    QStringLiteral("researchID"),
                                    QStringLiteral("publisher"),
                                    QStringLiteral("publishedAt"),
                                    QStringLiteral("mediaType"),
                                    QStringLiteral("directness"),
                                    QStringLiteral("discoveredAt")},
                                   {}};
    return table;
}

// Fields that may be absent go through optionalText or optionalTextList, and read uses the
// matching toOptional helpers. Making a field optional, or no longer so, therefore needs a change
// on both sides.
void RecordTraits<InfluenceEvidence>::bind(QSqlQuery &query, const InfluenceEvidence &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.subjectArtist) << text(r.subjectArtistNormalized)
                        << text(r.influencedArtist) << text(r.influencedArtistNormalized)
                        << optionalText(r.artistWork) << optionalText(r.subjectWork)
                        << optionalText(r.subjectKind) << text(r.relationTypeRaw) << text(r.speaker)
                        << text(r.quote) << text(r.context) << text(r.sourceURL) << text(r.canonicalSourceURL)
                        << text(r.sourceHost) << text(r.sourceTitle) << optionalTextList(r.authors)
                        << optionalText(r.locator) << optionalText(r.researchID) << text(r.publisher)
                        << optionalText(r.publishedAt) << text(r.mediaType) << text(r.directness)
                        << date(r.discoveredAt);
}

// Fills a default-made row field by field instead of using the constructor that takes an init.
// Nothing is trimmed or derived again, so name keys, canonical link and host come back as they
// were stored, even if the rules that derive them have changed since.
InfluenceEvidence RecordTraits<InfluenceEvidence>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    InfluenceEvidence r;
    // Each next() moves on by one column, so these lines must keep the table's order. Separate
    // statements guarantee that order; as arguments of one function call, the reads could be
    // evaluated in another.
    r.id = toUuid(c.next());
    r.subjectArtist = c.next().toString();
    r.subjectArtistNormalized = c.next().toString();
    r.influencedArtist = c.next().toString();
    r.influencedArtistNormalized = c.next().toString();
    r.artistWork = toOptionalText(c.next());
    r.subjectWork = toOptionalText(c.next());
    r.subjectKind = toOptionalText(c.next());
    // Taken as plain text without a check against the known relations, so an unknown one is
    // neither lost nor an error.
    r.relationTypeRaw = c.next().toString();
    r.speaker = c.next().toString();
    r.quote = c.next().toString();
    r.context = c.next().toString();
    r.sourceURL = c.next().toString();
    r.canonicalSourceURL = c.next().toString();
    r.sourceHost = c.next().toString();
    r.sourceTitle = c.next().toString();
    // Column 17, between sourceTitle and locator: a list here, unlike its text neighbours, so a
    // slip in the order would pass the wrong kind of value to the list conversion.
    r.authors = toOptionalTextList(c.next());
    r.locator = toOptionalText(c.next());
    r.researchID = toOptionalText(c.next());
    r.publisher = c.next().toString();
    r.publishedAt = toOptionalText(c.next());
    r.mediaType = c.next().toString();
    r.directness = c.next().toString();
    r.discoveredAt = toDate(c.next());
    return r;
}

// Twelve columns, in the order that bind and read below repeat.
const RecordTable &RecordTraits<MusicEmbedding>::table() {
    static const RecordTable table{
        RecordType::musicEmbedding,
        QStringLiteral("MusicEmbedding"),
        {QStringLiteral("id"), QStringLiteral("cacheKey"), QStringLiteral("musicKitID"),
         QStringLiteral("kindRaw"), QStringLiteral("title"), QStringLiteral("subtitle"),
         QStringLiteral("modelName"), QStringLiteral("dimensions"), QStringLiteral("vectorData"),
         QStringLiteral("includedArtwork"), QStringLiteral("includedAudio"), QStringLiteral("updatedAt")},
        {}};
    return table;
}

// dimensions goes in as a plain number without a helper, while the vector is bound as raw bytes.
void RecordTraits<MusicEmbedding>::bind(QSqlQuery &query, const MusicEmbedding &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.cacheKey) << text(r.musicKitID) << text(r.kindRaw)
                        << text(r.title) << text(r.subtitle) << text(r.modelName) << r.dimensions
                        << bytes(r.vectorData) << boolean(r.includedArtwork) << boolean(r.includedAudio)
                        << date(r.updatedAt);
}

MusicEmbedding RecordTraits<MusicEmbedding>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    MusicEmbedding r;
    r.id = toUuid(c.next());
    r.cacheKey = c.next().toString();
    r.musicKitID = c.next().toString();
    r.kindRaw = c.next().toString();
    r.title = c.next().toString();
    r.subtitle = c.next().toString();
    r.modelName = c.next().toString();
    // Read as a 64-bit integer. The vector bytes after it are returned undecoded; giving them a
    // meaning is left to the user of the row.
    r.dimensions = c.next().toLongLong();
    r.vectorData = c.next().toByteArray();
    // Two booleans in a row: swapping these lines would still compile and run, but would exchange
    // the flags of every row read.
    r.includedArtwork = c.next().toBool();
    r.includedAudio = c.next().toBool();
    r.updatedAt = toDate(c.next());
    return r;
}

// LirnStorage::open counts the rows of this table to decide whether the import still has to run;
// it is the presence of a row that matters there, not its values.
const RecordTable &RecordTraits<KnowledgeImport>::table() {
    static const RecordTable table{RecordType::knowledgeImport,
                                   QStringLiteral("KnowledgeImport"),
                                   {QStringLiteral("id"), QStringLiteral("completed")},
                                   {}};
    return table;
}

void RecordTraits<KnowledgeImport>::bind(QSqlQuery &query, const KnowledgeImport &r) {
    ColumnBinder(query) << uuid(r.id) << date(r.completed);
}

// Reads the id first and the completion time second, as bind wrote them.
KnowledgeImport RecordTraits<KnowledgeImport>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    KnowledgeImport r;
    r.id = toUuid(c.next());
    r.completed = toDate(c.next());
    return r;
}

// Six columns: two ids, three texts and a flag.
const RecordTable &RecordTraits<FindingOrigin>::table() {
    static const RecordTable table{RecordType::findingOrigin,
                                   QStringLiteral("FindingOrigin"),
                                   {QStringLiteral("id"), QStringLiteral("findingID"),
                                    QStringLiteral("provider"), QStringLiteral("model"),
                                    QStringLiteral("method"), QStringLiteral("remote")},
                                   {}};
    return table;
}

// The origin's own id comes before the id of the finding it belongs to. Both have the same type,
// so the compiler would not notice an exchange.
void RecordTraits<FindingOrigin>::bind(QSqlQuery &query, const FindingOrigin &r) {
    ColumnBinder(query) << uuid(r.id) << uuid(r.findingID) << text(r.provider) << text(r.model)
                        << text(r.method) << boolean(r.remote);
}

// provider, model and method are three plain texts in a row; just their order here and in the
// table keeps them apart.
FindingOrigin RecordTraits<FindingOrigin>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    FindingOrigin r;
    r.id = toUuid(c.next());
    r.findingID = toUuid(c.next());
    r.provider = c.next().toString();
    r.model = c.next().toString();
    r.method = c.next().toString();
    r.remote = c.next().toBool();
    return r;
}

} // namespace lirn
