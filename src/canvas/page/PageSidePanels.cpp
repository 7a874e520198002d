#include "canvas/page/PageSidePanels.h"

#include "core/Json.h"

#include <algorithm>

namespace lirn {

namespace {

// Wider than any screen: a larger figure says no more, and keeps the sums in int.
constexpr qint64 widestSpan = 100000;

} // namespace

std::optional<PageSidePanels> PageSidePanels::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const qint64 left = r.requireInt(u"left");
    const qint64 right = r.requireInt(u"right");
    if (!r.ok() || left < 0 || right < 0)
        return std::nullopt;
    return PageSidePanels{int(std::min(left, widestSpan)), int(std::min(right, widestSpan))};
}

} // namespace lirn
