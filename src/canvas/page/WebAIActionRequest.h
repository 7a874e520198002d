#pragma once

#include "ai/ResearchAction.h"
#include "ai/page/WebCanvasCard.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The page's "requestAIAction": an action on cards (and a connection); mix is the raw text
/// as sent. An action the page may not ask for fails the record.
struct WebAIActionRequest {
    std::optional<QString> mix;
    ResearchAction action = ResearchAction::legacy;
    std::optional<QString> edgeID;
    QList<WebCanvasCard> items;

    /// Strict decoding (what the page sends is outside input): every card must decode.
    static std::optional<WebAIActionRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
