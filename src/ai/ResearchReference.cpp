/*
 * Reads cited sources and participants from JSON objects and writes a source back out as a payload
 * object. Reading is strict about types but not about presence: a missing or null member leaves
 * its field alone, while one of the wrong type rejects the whole object. Links are checked and
 * gaps filled only on writing, so a reference that was read successfully can still give no
 * payload.
 */
#include "ai/ResearchReference.h"

#include "core/LinkRules.h"

#include <QJsonArray>

namespace lirn {

namespace {

// Absent or null: nothing; text: the text; anything else fails the whole value.
bool readText(const QJsonObject &object, const QString &key, std::optional<QString> *out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

// The same rule for a list, applied to its elements too: ["a", 3] fails as a whole, and so does
// ["a", null]. An empty array sets an empty list, whereas an absent key leaves the output
// untouched.
bool readTexts(const QJsonObject &object, const QString &key, std::optional<QStringList> *out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return false;
        texts.append(element.toString());
    }
    *out = texts;
    return true;
}

} // namespace

std::optional<ResearchReference> ResearchReference::fromJson(const QJsonObject &object) {
    ResearchReference r;
    // The chain stops at the first member of the wrong type; the fields filled until then are
    // dropped with r.
    const bool ok = readText(object, QStringLiteral("sourceUrl"), &r.sourceUrl) &&
                    readText(object, QStringLiteral("sourceTitle"), &r.sourceTitle) &&
                    readTexts(object, QStringLiteral("authors"), &r.authors) &&
                    readText(object, QStringLiteral("publisher"), &r.publisher) &&
                    readText(object, QStringLiteral("publishedAt"), &r.publishedAt) &&
                    readText(object, QStringLiteral("mediaType"), &r.mediaType) &&
                    readText(object, QStringLiteral("speaker"), &r.speaker) &&
                    readText(object, QStringLiteral("locator"), &r.locator) &&
                    readText(object, QStringLiteral("quote"), &r.quote) &&
                    readText(object, QStringLiteral("directness"), &r.directness) &&
                    readText(object, QStringLiteral("context"), &r.context) &&
                    readText(object, QStringLiteral("relationType"), &r.relationType);
    if (!ok)
        return std::nullopt;
    return r;
}

std::optional<QJsonObject> ResearchReference::payloadDictionary() const {
    // The payload carries the normalized link rather than sourceUrl as read, and without one there
    // is no payload.
    const std::optional<QString> link = normalizedSourceURL(sourceUrl);
    if (!link)
        return std::nullopt;
    // Unset and empty texts look the same in the payload, both as "".
    const auto blank = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    // Any directness but exactly "direct_quote", unset included, goes out as "clear_paraphrase".
    // The relationType default applies only when the field is unset, so an empty text stays empty.
    return QJsonObject{
        {QStringLiteral("sourceUrl"), *link},
        {QStringLiteral("sourceTitle"), blank(sourceTitle)},
        {QStringLiteral("authors"), QJsonArray::fromStringList(authors.value_or(QStringList()))},
        {QStringLiteral("publisher"), blank(publisher)},
        {QStringLiteral("publishedAt"), blank(publishedAt)},
        {QStringLiteral("mediaType"), blank(mediaType)},
        {QStringLiteral("speaker"), blank(speaker)},
        {QStringLiteral("locator"), blank(locator)},
        {QStringLiteral("quote"), blank(quote)},
        {QStringLiteral("directness"),
         directness == u"direct_quote" ? QStringLiteral("direct_quote") : QStringLiteral("clear_paraphrase")},
        {QStringLiteral("context"), blank(context)},
        {QStringLiteral("relationType"), relationType.value_or(QStringLiteral("suggested_connection"))},
        {QStringLiteral("artistWork"), QString()},
        {QStringLiteral("subjectWork"), QString()},
    };
}

// Success says only that no member had a wrong type: an empty object passes too, so a caller can't
// rely on the name being set.
std::optional<ResearchParticipant> ResearchParticipant::fromJson(const QJsonObject &object) {
    ResearchParticipant p;
    if (!readText(object, QStringLiteral("name"), &p.name) ||
        !readText(object, QStringLiteral("kind"), &p.kind) ||
        !readText(object, QStringLiteral("role"), &p.role))
        return std::nullopt;
    return p;
}

} // namespace lirn
