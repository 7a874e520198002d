#pragma once

#include "canvas/page/WebCardConnectionSummary.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// A card's notes and connections, as the page's card context returns them.
struct WebCardContext {
    QString shapeID;
    QString title;
    QString subtitle;
    QString notes;
    /// In the page's order; one bad connection fails the context.
    QList<WebCardConnectionSummary> connections;

    static std::optional<WebCardContext> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace lirn
