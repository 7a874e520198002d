#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// How a statement says one artist shaped another.
enum class InfluenceRelationType {
    explicitInfluence,
    formativeListening,
    techniqueModel,
    admiration,
    favoriteOnly
};

/// "explicit_influence", "formative_listening", "technique_model", "admiration", "favorite_only".
QString rawValue(InfluenceRelationType type);
/// The case whose raw value is exactly this text, or none.
std::optional<InfluenceRelationType> influenceRelationTypeFromRaw(const QString &raw);
/// Every case, in declaration order.
QList<InfluenceRelationType> allInfluenceRelationTypes();

} // namespace lirn
