#include "store/InfluenceRelationType.h"

namespace lirn {

QString rawValue(InfluenceRelationType type) {
    switch (type) {
    case InfluenceRelationType::explicitInfluence:
        return QStringLiteral("explicit_influence");
    case InfluenceRelationType::formativeListening:
        return QStringLiteral("formative_listening");
    case InfluenceRelationType::techniqueModel:
        return QStringLiteral("technique_model");
    case InfluenceRelationType::admiration:
        return QStringLiteral("admiration");
    case InfluenceRelationType::favoriteOnly:
        return QStringLiteral("favorite_only");
    }
    return QString();
}

std::optional<InfluenceRelationType> influenceRelationTypeFromRaw(const QString &raw) {
    for (InfluenceRelationType type : allInfluenceRelationTypes()) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

QList<InfluenceRelationType> allInfluenceRelationTypes() {
    return {InfluenceRelationType::explicitInfluence, InfluenceRelationType::formativeListening,
            InfluenceRelationType::techniqueModel, InfluenceRelationType::admiration,
            InfluenceRelationType::favoriteOnly};
}

} // namespace lirn
