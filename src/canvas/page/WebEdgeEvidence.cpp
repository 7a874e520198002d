/*
 * Converts one cited evidence item from JSON and back, hashes it, and derives a text id from it.
 * Only authors and locator are optional; the other fields must be present for fromJson to succeed,
 * and toJson writes them unconditionally so that its output can be read again.
 */
#include "canvas/page/WebEdgeEvidence.h"

#include "ai/page/PageRecordHash.h"
#include "core/Json.h"
#include "core/TextLimits.h"

namespace lirn {

// Two items with the same source and speaker whose quotes agree in their first 28 characters share
// an id, even if operator== tells them apart by the rest of the quote or another field.
QString WebEdgeEvidence::id() const {
    return sourceURL + QLatin1Char('|') + speaker + QLatin1Char('|') + firstCharacters(quote, 28);
}

std::optional<WebEdgeEvidence> WebEdgeEvidence::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebEdgeEvidence e;
    e.authors = r.optionalStringArray(u"authors");
    e.locator = r.optionalString(u"locator");
    e.speaker = r.requireString(u"speaker");
    e.quote = r.requireString(u"quote");
    e.context = r.requireString(u"context");
    e.sourceURL = r.requireString(u"sourceUrl");
    e.sourceTitle = r.requireString(u"sourceTitle");
    e.publisher = r.requireString(u"publisher");
    e.publishedAt = r.requireString(u"publishedAt");
    e.relationType = r.requireString(u"relationType");
    e.directness = r.requireString(u"directness");
    e.artistWork = r.requireString(u"artistWork");
    e.subjectWork = r.requireString(u"subjectWork");
    // Checked once, after the last read, so e is handed out only when every required field was
    // read.
    if (!r.ok())
        return std::nullopt;
    return e;
}

QJsonObject WebEdgeEvidence::toJson() const {
    QJsonObject object{
        {QStringLiteral("speaker"), speaker},         {QStringLiteral("quote"), quote},
        {QStringLiteral("context"), context},         {QStringLiteral("sourceUrl"), sourceURL},
        {QStringLiteral("sourceTitle"), sourceTitle}, {QStringLiteral("publisher"), publisher},
        {QStringLiteral("publishedAt"), publishedAt}, {QStringLiteral("relationType"), relationType},
        {QStringLiteral("directness"), directness},   {QStringLiteral("artistWork"), artistWork},
        {QStringLiteral("subjectWork"), subjectWork}};
    putOptional(object, QStringLiteral("authors"), authors);
    putOptional(object, QStringLiteral("locator"), locator);
    return object;
}

// Takes in all the fields, unlike id(), and so matches what operator== compares; a field added to
// the struct needs adding here too.
size_t qHash(const WebEdgeEvidence &e, size_t seed) {
    PageRecordHash h(seed);
    h << e.authors << e.locator << e.speaker << e.quote << e.context << e.sourceURL << e.sourceTitle
      << e.publisher << e.publishedAt << e.relationType << e.directness << e.artistWork << e.subjectWork;
    return h.value();
}

} // namespace lirn
