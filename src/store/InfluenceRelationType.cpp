#include "store/InfluenceRelationType.h"

namespace lirn {

QString rawValue(InfluenceRelationType type) {
    switch (type) {
    case InfluenceRelationType::ExplicitInfluence:
        return QStringLiteral("explicit_influence");
    case InfluenceRelationType::FormativeListening:
        return QStringLiteral("formative_listening");
    case InfluenceRelationType::TechniqueModel:
        return QStringLiteral("technique_model");
    case InfluenceRelationType::Admiration:
        return QStringLiteral("admiration");
    case InfluenceRelationType::FavoriteOnly:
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
    return {InfluenceRelationType::ExplicitInfluence, InfluenceRelationType::FormativeListening,
            InfluenceRelationType::TechniqueModel, InfluenceRelationType::Admiration,
            InfluenceRelationType::FavoriteOnly};
}

} // namespace lirn
