#include "canvas/page/WebAIActionRequest.h"

#include "core/Json.h"

#include <QtGlobal>

namespace lirn {

std::optional<WebAIActionRequest> WebAIActionRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const auto mix = r.optionalString(u"mix");
    const QString raw = r.requireString(u"action");
    const auto edgeID = r.optionalString(u"edgeId");
    auto items = WebCanvasCard::requireList(r, u"items");
    if (!items || !r.ok())
        return std::nullopt;
    // The one place the page's word becomes an action: a word it may not send stops here.
    const std::optional<ResearchAction> action = researchActionFromRawValue(raw);
    if (!action || !isPageResearchAction(*action)) {
        qWarning("canvas: the page asked for research action \"%s\", which is not one",
                 qPrintable(raw.left(40)));
        return std::nullopt;
    }
    return WebAIActionRequest{mix, *action, edgeID, std::move(*items)};
}

} // namespace lirn
