#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace lirn {

/// One running research job, as the progress overlay, the board tabs and the canvas show it.
struct ResearchJob {
    QUuid id;
    QString message;
    /// Shape ids of the cards the job works on.
    QStringList nodeIDs;
    /// The connection it works on, if any.
    std::optional<QString> edgeID;
    /// The board it belongs to, if any.
    std::optional<QUuid> boardID;

    bool operator==(const ResearchJob &other) const = default;
};

} // namespace lirn
