/*
 * Maps relation cases to their stored texts and back. The texts are written once, in rawValue, and
 * the reverse lookup runs it over the case array, so a new case needs an entry in both.
 */
#include "store/InfluenceRelationType.h"

#include <iterator>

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
    // Reached just for a value outside the enum, such as a bad cast.
    return QString();
}

namespace {

// Ranking reads the relation of every influence it keeps: a fixed array, not a list made anew.
constexpr InfluenceRelationType kAllTypes[] = {
    InfluenceRelationType::explicitInfluence, InfluenceRelationType::formativeListening,
    InfluenceRelationType::techniqueModel, InfluenceRelationType::admiration,
    InfluenceRelationType::favoriteOnly};

} // namespace

// The comparison is exact: "Admiration" finds nothing, and neither does an empty text, as no case
// has an empty raw value.
std::optional<InfluenceRelationType> influenceRelationTypeFromRaw(const QString &raw) {
    for (InfluenceRelationType type : kAllTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

QList<InfluenceRelationType> allInfluenceRelationTypes() {
    return QList<InfluenceRelationType>(std::begin(kAllTypes), std::end(kAllTypes));
}

} // namespace lirn
