/*
 * Decodes a selection message into cards plus an optional edge.
 */
#include "canvas/page/WebSelectionChange.h"

#include "core/Json.h"

namespace lirn {

std::optional<WebSelectionChange> WebSelectionChange::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    auto items = WebCanvasCard::requireList(r, u"selectedItems");
    const auto edgeObject = r.optionalObject(u"selectedEdge");
    if (!items || !r.ok())
        return std::nullopt;
    WebSelectionChange change{std::move(*items), std::nullopt};
    if (edgeObject) {
        change.selectedEdge = WebCanvasEdgeSelection::fromJson(*edgeObject);
        // No edge object leaves selectedEdge empty, but one that fails to decode rejects the whole
        // message, cards included.
        if (!change.selectedEdge)
            return std::nullopt;
    }
    return change;
}

} // namespace lirn
