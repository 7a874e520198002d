/*
 * Decodes a request to play works, returning it only when the card list decoded and the reader
 * reports no failure after the titles.
 */
#include "canvas/page/WebPlayWorksRequest.h"

#include "core/Json.h"

namespace lirn {

std::optional<WebPlayWorksRequest> WebPlayWorksRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    auto items = WebCanvasCard::requireList(r, u"items");
    const QStringList titles = r.requireStringArray(u"titles");
    if (!items || !r.ok())
        return std::nullopt;
    return WebPlayWorksRequest{std::move(*items), titles};
}

} // namespace lirn
