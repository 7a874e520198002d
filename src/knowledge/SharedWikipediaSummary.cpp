/*
 * Decodes one stored summary in a single pass: the fields are read without stopping, and the one
 * check at the end turns a failed read into none, so no half-filled summary gets out.
 */
#include "knowledge/SharedWikipediaSummary.h"

#include "core/Json.h"

namespace lirn {

std::optional<SharedWikipediaSummary> SharedWikipediaSummary::fromJson(const QByteArray &text) {
    const std::optional<QJsonObject> object = parseJsonObject(text);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    SharedWikipediaSummary summary;
    summary.title = r.requireString(u"title");
    summary.description = r.optionalString(u"description");
    summary.extract = r.requireString(u"extract");
    summary.pageURL = r.optionalString(u"pageURL");
    if (!r.ok())
        return std::nullopt;
    return summary;
}

} // namespace lirn
