#pragma once

#include "ai/page/WebCanvasCard.h"
#include "canvas/page/WebCanvasEdgeSelection.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The page's "selectionChanged": the selected cards and the selected connection, if any.
struct WebSelectionChange {
    QList<WebCanvasCard> selectedItems;
    std::optional<WebCanvasEdgeSelection> selectedEdge;

    /// Strict decoding (what the page sends is outside input): every card must decode.
    static std::optional<WebSelectionChange> fromJson(const QJsonObject &object);
};

} // namespace lirn
