#pragma once

#include "ai/page/WebCanvasCard.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The page's "playSequence": cards to play in order under a label; an absent resume counts
/// as false.
struct WebPlaySequenceRequest {
    QList<WebCanvasCard> items;
    QString contextLabel;
    std::optional<bool> resume;

    /// Strict decoding (what the page sends is outside input): every card must decode.
    static std::optional<WebPlaySequenceRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
