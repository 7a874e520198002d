/*
 * Converts findings between stored evidence rows and the JSON exchanged with the knowledge server.
 * On the way out, fromEvidence() fills a finding and listToJson() writes the list; on the way in,
 * listFromJson() passes each element to fromJson(), and makeEvidence() turns an accepted finding
 * into a row. The fields are spelled out separately in each conversion, so a new one has to be
 * added to all of them or it is lost on one of the ways. Provider, model and method do not go into
 * the row; makeFindingOrigin() takes them.
 */
#include "knowledge/SharedFinding.h"

#include "core/Json.h"

#include <QJsonArray>

namespace lirn {

// Model and provider come from the caller, not the row. Both are plain strings, so swapping them
// compiles; the order here is model first, while makeFindingOrigin() passes provider first.
SharedFinding SharedFinding::fromEvidence(const InfluenceEvidence &row, const QString &model,
                                          const QString &provider) {
    SharedFinding finding;
    finding.subject = row.subjectArtist;
    finding.artist = row.influencedArtist;
    // The raw text is copied, so a relation this program does not know survives the trip.
    finding.relation = row.relationTypeRaw;
    finding.speaker = row.speaker;
    finding.quote = row.quote;
    finding.context = row.context;
    finding.sourceURL = row.sourceURL;
    finding.sourceTitle = row.sourceTitle;
    finding.publisher = row.publisher;
    finding.mediaType = row.mediaType;
    finding.directness = row.directness;
    finding.provider = provider;
    finding.model = model;
    // Always the current method tag: keepsFinding() refuses findings that carry another one.
    finding.method = kSharedFindingMethod;
    finding.artistWork = row.artistWork;
    finding.subjectWork = row.subjectWork;
    finding.subjectKind = row.subjectKind;
    finding.publishedAt = row.publishedAt;
    finding.locator = row.locator;
    finding.authors = row.authors;
    // Milliseconds become seconds with a fraction: 1700000000500 turns into 1700000000.5. Dividing
    // by a whole 1000 after an integer conversion would lose the half second.
    finding.created = double(row.discoveredAt.toMSecsSinceEpoch()) / 1000.0;
    return finding;
}

InfluenceEvidence SharedFinding::makeEvidence(const QUuid &id) const {
    InfluenceEvidenceInit init;
    init.id = id;
    init.subjectArtist = subject;
    init.influencedArtist = artist;
    init.artistWork = artistWork;
    init.subjectWork = subjectWork;
    init.speaker = speaker;
    init.quote = quote;
    init.context = context;
    init.sourceURL = sourceURL;
    init.sourceTitle = sourceTitle;
    init.publisher = publisher;
    init.publishedAt = publishedAt;
    init.mediaType = mediaType;
    init.directness = directness;
    // fromJson() refuses a date that cannot be represented; a value built in code that still
    // holds one falls back to the epoch rather than to a wrapped-around instant.
    init.discoveredAt =
        QDateTime::fromMSecsSinceEpoch(representableMilliseconds(created).value_or(0), Qt::UTC);
    InfluenceEvidence row(init);
    // The relation arrives as text and is kept as it came, also when it names no known relation.
    row.relationTypeRaw = relation;
    // These are assigned after construction, so they stay exactly as received, whatever the
    // constructor does with the texts in init.
    row.subjectKind = subjectKind;
    row.locator = locator;
    row.authors = authors;
    return row;
}

QJsonObject SharedFinding::toJsonObject() const {
    // QJsonObject keeps its keys sorted by name, so the order of the inserts does not show in the
    // output; toJson() is the one to use where declaration order matters.
    QJsonObject object;
    // The table points at the members instead of copying them, which works because it does not
    // outlive this call.
    const std::pair<const char *, const QString *> texts[] = {
        {"subject", &subject},       {"artist", &artist},
        {"relation", &relation},     {"speaker", &speaker},
        {"quote", &quote},           {"context", &context},
        {"sourceURL", &sourceURL},   {"sourceTitle", &sourceTitle},
        {"publisher", &publisher},   {"mediaType", &mediaType},
        {"directness", &directness}, {"provider", &provider},
        {"model", &model},           {"method", &method}};
    for (const auto &[key, value] : texts)
        object.insert(QLatin1String(key), *value);
    putOptional(object, QStringLiteral("artistWork"), artistWork);
    putOptional(object, QStringLiteral("subjectWork"), subjectWork);
    putOptional(object, QStringLiteral("subjectKind"), subjectKind);
    putOptional(object, QStringLiteral("publishedAt"), publishedAt);
    putOptional(object, QStringLiteral("locator"), locator);
    putOptional(object, QStringLiteral("authors"), authors);
    object.insert(QStringLiteral("created"), created);
    return object;
}

QByteArray SharedFinding::toJson() const {
    // The order of these calls is the order of the keys in the output, so a new field belongs at
    // its place in the struct's declaration.
    OrderedJsonWriter writer;
    writer.add(QStringLiteral("subject"), subject)
        .add(QStringLiteral("artist"), artist)
        .add(QStringLiteral("relation"), relation)
        .add(QStringLiteral("speaker"), speaker)
        .add(QStringLiteral("quote"), quote)
        .add(QStringLiteral("context"), context)
        .add(QStringLiteral("sourceURL"), sourceURL)
        .add(QStringLiteral("sourceTitle"), sourceTitle)
        .add(QStringLiteral("publisher"), publisher)
        .add(QStringLiteral("mediaType"), mediaType)
        .add(QStringLiteral("directness"), directness)
        .add(QStringLiteral("provider"), provider)
        .add(QStringLiteral("model"), model)
        .add(QStringLiteral("method"), method)
        .addOptional(QStringLiteral("artistWork"), artistWork)
        .addOptional(QStringLiteral("subjectWork"), subjectWork)
        .addOptional(QStringLiteral("subjectKind"), subjectKind)
        .addOptional(QStringLiteral("publishedAt"), publishedAt)
        .addOptional(QStringLiteral("locator"), locator)
        .addOptional(QStringLiteral("authors"), authors)
        .add(QStringLiteral("created"), created);
    return writer.toJson();
}

std::optional<SharedFinding> SharedFinding::fromJson(const QJsonObject &object, QString *error) {
    // The reader remembers a failure while the remaining reads carry on, so one check at the end
    // is enough and a half-filled finding is never returned.
    JsonReader r(object);
    SharedFinding f;
    f.subject = r.requireString(u"subject");
    f.artist = r.requireString(u"artist");
    f.relation = r.requireString(u"relation");
    f.speaker = r.requireString(u"speaker");
    f.quote = r.requireString(u"quote");
    f.context = r.requireString(u"context");
    f.sourceURL = r.requireString(u"sourceURL");
    f.sourceTitle = r.requireString(u"sourceTitle");
    f.publisher = r.requireString(u"publisher");
    f.mediaType = r.requireString(u"mediaType");
    f.directness = r.requireString(u"directness");
    f.provider = r.requireString(u"provider");
    f.model = r.requireString(u"model");
    f.method = r.requireString(u"method");
    f.artistWork = r.optionalString(u"artistWork");
    f.subjectWork = r.optionalString(u"subjectWork");
    f.subjectKind = r.optionalString(u"subjectKind");
    f.publishedAt = r.optionalString(u"publishedAt");
    f.locator = r.optionalString(u"locator");
    f.authors = r.optionalStringArray(u"authors");
    f.created = r.requireDouble(u"created");
    // A number such as 1e300 is valid JSON but has no date in milliseconds. The test runs only
    // when all other fields were fine, so it does not disturb an earlier error.
    if (r.ok() && !representableMilliseconds(f.created))
        r.failField(u"created", QStringLiteral("expected a date within range"));
    // The error text is written on failure only; after a success it still holds what the caller
    // put there.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return f;
}

QByteArray SharedFinding::listToJson(const QList<SharedFinding> &findings) {
    return jsonArrayOf(findings);
}

std::optional<QList<SharedFinding>> SharedFinding::listFromJson(const QByteArray &text, QString *error) {
    // A text that is not a JSON array ends here, with the message left to the parser; an empty
    // array gives an empty list, which is a success.
    const std::optional<QJsonArray> array = parseJsonArray(text, error);
    if (!array)
        return std::nullopt;
    QList<SharedFinding> findings;
    findings.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QJsonValue element = array->at(i);
        // Indexes count from 0, so a bare number as third element is reported as "[2]: not an
        // object".
        if (!element.isObject()) {
            if (error)
                *error = QStringLiteral("[%1]: not an object").arg(i);
            return std::nullopt;
        }
        std::optional<SharedFinding> finding = fromJson(element.toObject(), error);
        if (!finding) {
            // fromJson() has already written its message to the same string; the index goes in
            // front, so a bad third element starts with "[2].".
            if (error)
                *error = QStringLiteral("[%1].").arg(i) + *error;
            return std::nullopt;
        }
        findings.append(*finding);
    }
    return findings;
}

// The remote flag is the caller's word; nothing in the finding itself tells whether it came from
// the server.
FindingOrigin makeFindingOrigin(const QUuid &findingID, const SharedFinding &finding, bool remote) {
    return FindingOrigin(findingID, finding.provider, finding.model, finding.method, remote);
}

} // namespace lirn
