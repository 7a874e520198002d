#pragma once

#include "ai/page/WebCanvasCard.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

/// The page's "playWorks": two cards and, for each, the title of the recording to look for.
struct WebPlayWorksRequest {
    QList<WebCanvasCard> items;
    QStringList titles;

    /// Strict decoding (what the page sends is outside input): every card must decode.
    static std::optional<WebPlayWorksRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
