#include "canvas/page/WebAIActionRequest.h"

#include "core/Json.h"

namespace lirn {

std::optional<WebAIActionRequest> WebAIActionRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const auto mix = r.optionalString(u"mix");
    const QString action = r.requireString(u"action");
    const auto edgeID = r.optionalString(u"edgeId");
    auto items = WebCanvasCard::requireList(r, u"items");
    if (!items || !r.ok())
        return std::nullopt;
    return WebAIActionRequest{mix, action, edgeID, std::move(*items)};
}

} // namespace lirn
