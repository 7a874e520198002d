/*
 * Builds a new zone with its own id and creation time, storing the centre and size as given,
 * without normalising them.
 */
#include "store/CanvasZone.h"

#include "core/Clock.h"

namespace lirn {

CanvasZone::CanvasZone(const QString &title, const QString &subtitle, const QString &colorHex, double x,
                       double y, double width, double height, std::optional<QUuid> boardID)
    : id(QUuid::createUuid()), title(title), subtitle(subtitle), colorHex(colorHex), x(x), y(y), width(width),
      height(height), createdAt(Clock::now()), boardID(boardID) {}

} // namespace lirn
