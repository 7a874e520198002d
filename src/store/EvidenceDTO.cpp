/*
 * Turns a piece of evidence into JSON and back, derives a readable id from it and hashes it.
 * toJson and fromJson use the same key names, so a value written by one can be read by the other;
 * a new field has to be added to both or it is lost on the way. The hash takes in the fields that
 * the defaulted equality compares, so equal values hash alike.
 */
#include "store/EvidenceDTO.h"

#include "core/Json.h"
#include "core/TextLimits.h"

#include <QHashFunctions>

namespace lirn {

// Two statements with the same link and speaker whose quotes differ only after the 32nd character
// get the same id, so it is coarser than operator==.
QString EvidenceDTO::id() const {
    return canonicalSourceURL + u'|' + speaker + u'|' + firstCharacters(quote, 32);
}

QJsonObject EvidenceDTO::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("subjectArtist"), subjectArtist);
    object.insert(QStringLiteral("influencedArtist"), influencedArtist);
    // An absent work gets no key at all, which optionalString has to accept when the object is
    // read back.
    putOptional(object, QStringLiteral("artistWork"), artistWork);
    putOptional(object, QStringLiteral("subjectWork"), subjectWork);
    object.insert(QStringLiteral("relationType"), relationType);
    object.insert(QStringLiteral("speaker"), speaker);
    object.insert(QStringLiteral("quote"), quote);
    object.insert(QStringLiteral("context"), context);
    object.insert(QStringLiteral("sourceURL"), sourceURL);
    object.insert(QStringLiteral("canonicalSourceURL"), canonicalSourceURL);
    object.insert(QStringLiteral("sourceHost"), sourceHost);
    object.insert(QStringLiteral("sourceTitle"), sourceTitle);
    object.insert(QStringLiteral("authors"), QJsonArray::fromStringList(authors));
    object.insert(QStringLiteral("locator"), locator);
    object.insert(QStringLiteral("researchID"), researchID);
    object.insert(QStringLiteral("publisher"), publisher);
    putOptional(object, QStringLiteral("publishedAt"), publishedAt);
    object.insert(QStringLiteral("mediaType"), mediaType);
    object.insert(QStringLiteral("directness"), directness);
    return object;
}

std::optional<EvidenceDTO> EvidenceDTO::fromJson(const QJsonObject &object, QString *error) {
    JsonReader r(object);
    EvidenceDTO value;
    value.subjectArtist = r.requireString(u"subjectArtist");
    value.influencedArtist = r.requireString(u"influencedArtist");
    value.artistWork = r.optionalString(u"artistWork");
    value.subjectWork = r.optionalString(u"subjectWork");
    value.relationType = r.requireString(u"relationType");
    value.speaker = r.requireString(u"speaker");
    value.quote = r.requireString(u"quote");
    value.context = r.requireString(u"context");
    value.sourceURL = r.requireString(u"sourceURL");
    value.canonicalSourceURL = r.requireString(u"canonicalSourceURL");
    value.sourceHost = r.requireString(u"sourceHost");
    value.sourceTitle = r.requireString(u"sourceTitle");
    value.authors = r.requireStringArray(u"authors");
    value.locator = r.requireString(u"locator");
    value.researchID = r.requireString(u"researchID");
    value.publisher = r.requireString(u"publisher");
    value.publishedAt = r.optionalString(u"publishedAt");
    value.mediaType = r.requireString(u"mediaType");
    value.directness = r.requireString(u"directness");
    // The reader is asked once, after all the reads, so a value with some fields unfilled never
    // leaves this function.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return value;
}

size_t qHash(const EvidenceDTO &v, size_t seed) {
    QtPrivate::QHashCombine combine;
    const auto optional = [&](const std::optional<QString> &text) {
        // Hashing the presence flag first keeps an absent text apart from one that is present but
        // empty.
        seed = combine(seed, text.has_value());
        if (text)
            seed = combine(seed, *text);
    };
    seed = combine(seed, v.subjectArtist);
    seed = combine(seed, v.influencedArtist);
    optional(v.artistWork);
    optional(v.subjectWork);
    // The list holds pointers so that the strings aren't copied just to be looped over.
    for (const QString *text : {&v.relationType, &v.speaker, &v.quote, &v.context, &v.sourceURL,
                                &v.canonicalSourceURL, &v.sourceHost, &v.sourceTitle})
        seed = combine(seed, *text);
    // The count marks where the authors end, so one author more or fewer changes the hash input
    // even before the names are mixed in.
    seed = combine(seed, v.authors.size());
    for (const QString &author : v.authors)
        seed = combine(seed, author);
    for (const QString *text : {&v.locator, &v.researchID, &v.publisher})
        seed = combine(seed, *text);
    optional(v.publishedAt);
    seed = combine(seed, v.mediaType);
    seed = combine(seed, v.directness);
    return seed;
}

} // namespace lirn
