#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

/// The payload of the page's "mapRequest": a sonic map or lens the sonic map answers through
/// the page's mapResult function. Decode-only and strict, like every page record.
struct MapRequest {
    QString id;
    QString kind;
    /// Endpoint phrases, two per axis; empty for the plain sonic map.
    QStringList axes;
    /// The cards concerned; duplicates collapse.
    QSet<QString> ids;

    static std::optional<MapRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
