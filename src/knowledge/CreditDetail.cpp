/*
 * Decodes one credit and its findings from JSON, all or nothing: a single element that is not an
 * object, or that SharedFinding refuses, discards the whole result.
 */
#include "knowledge/CreditDetail.h"

#include "core/Json.h"

namespace lirn {

std::optional<CreditDetail> CreditDetail::fromJson(const QByteArray &text) {
    const std::optional<QJsonObject> object = parseJsonObject(text);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    CreditDetail detail;
    detail.kind = r.requireString(u"kind");
    detail.name = r.requireString(u"name");
    const QJsonArray findings = r.requireArray(u"findings");
    // One check covers the three reads above; the findings are walked only once it passes.
    if (!r.ok())
        return std::nullopt;
    for (const QJsonValue &element : findings) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<SharedFinding> finding = SharedFinding::fromJson(element.toObject());
        if (!finding)
            return std::nullopt;
        detail.findings.append(*finding);
    }
    return detail;
}

} // namespace lirn
