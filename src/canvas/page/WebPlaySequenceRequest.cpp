/*
 * Decodes a request to play cards in order. The card list and the reader are both checked after
 * the last read, so a bad card or label refuses the whole request.
 */
#include "canvas/page/WebPlaySequenceRequest.h"

#include "core/Json.h"

namespace lirn {

std::optional<WebPlaySequenceRequest> WebPlaySequenceRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    auto items = WebCanvasCard::requireList(r, u"items");
    const QString contextLabel = r.requireString(u"contextLabel");
    const auto resume = r.optionalBool(u"resume");
    if (!items || !r.ok())
        return std::nullopt;
    return WebPlaySequenceRequest{std::move(*items), contextLabel, resume};
}

} // namespace lirn
