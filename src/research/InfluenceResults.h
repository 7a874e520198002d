#pragma once

#include "music/MusicItemSummary.h"
#include "store/EvidenceDTO.h"
#include "store/InfluenceRelationType.h"
#include "store/ScoredInfluence.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lirn {

/// How ranked influences are shown on the board.
namespace InfluenceResults {

/// "Reported Influence", "Formative Listening", "Technique Model", "Admiration", "Favorite".
QString relationLabel(InfluenceRelationType relation);
/// The catalog artist when its name key equals the influence's.
std::optional<MusicItemSummary> artistMatch(const MusicItemSummary &item, const ScoredInfluence &influence);
/// The note of an influence: a saved context, else a direct quote, else a count of sources.
QString curatorNote(const ScoredInfluence &influence, const QString &subject);
/// The fifteen-key evidence object of one statement.
QJsonObject evidenceEntry(const EvidenceDTO &statement);
/// The card for the influencing artist itself ("musicKitId" empty when no artist matched).
QJsonObject artistCard(const ScoredInfluence &influence, const std::optional<MusicItemSummary> &matched);

} // namespace InfluenceResults

} // namespace lirn
