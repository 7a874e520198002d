/*
 * Decodes a map request strictly: the reader collects all four required fields before ok is tested
 * once, and a failed read discards the whole request.
 */
#include "ai/page/MapRequest.h"

#include "core/Json.h"

namespace lirn {

std::optional<MapRequest> MapRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString id = r.requireString(u"id");
    const QString kind = r.requireString(u"kind");
    const QStringList axes = r.requireStringArray(u"axes");
    const QStringList ids = r.requireStringArray(u"ids");
    if (!r.ok())
        return std::nullopt;
    return MapRequest{id, kind, axes, QSet<QString>(ids.begin(), ids.end())};
}

} // namespace lirn
