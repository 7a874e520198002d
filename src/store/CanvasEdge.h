#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

/// A labelled connection between two cards of a board; the ends are plain ids, not kept valid.
struct CanvasEdge {
    QUuid id;
    QUuid sourceNodeID;
    QUuid targetNodeID;
    QString label;
    bool isAIGenerated = false;
    QDateTime createdAt;
    std::optional<QUuid> boardID;

    CanvasEdge() = default;
    /// A new connection with a fresh id, created now.
    CanvasEdge(const QUuid &sourceNodeID, const QUuid &targetNodeID, const QString &label, bool isAIGenerated,
               std::optional<QUuid> boardID = std::nullopt);
};

} // namespace lirn
