#pragma once

#include "canvas/page/WebCanvasCard.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The page's "requestAIAction": an action on cards (and a connection); mix is the raw text
/// as sent.
struct WebAIActionRequest {
    std::optional<QString> mix;
    QString action;
    std::optional<QString> edgeID;
    QList<WebCanvasCard> items;

    /// Strict decoding (what the page sends is outside input): every card must decode.
    static std::optional<WebAIActionRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
