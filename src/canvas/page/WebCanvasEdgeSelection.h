#pragma once

#include "canvas/page/WebEdgeEvidence.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The connection that the user selected on the page, with its evidence.
struct WebCanvasEdgeSelection {
    QString edgeID;
    QString sourceTitle;
    QString targetTitle;
    QString label;
    QString curatorNote;
    std::optional<double> confidence;
    std::optional<qint64> independentSourceCount;
    /// In the page's order; the key must be present (an empty array is fine).
    QList<WebEdgeEvidence> evidence;

    QString id() const { return edgeID; }

    /// One bad evidence item fails the selection.
    static std::optional<WebCanvasEdgeSelection> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    bool operator==(const WebCanvasEdgeSelection &other) const = default;
};

size_t qHash(const WebCanvasEdgeSelection &selection, size_t seed = 0);

} // namespace lirn
