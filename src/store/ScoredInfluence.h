#pragma once

#include "store/EvidenceDTO.h"
#include "store/EvidenceRows.h"
#include "store/InfluenceRelationType.h"

#include <QHash>
#include <QList>

namespace lirn {

/// One influencing artist with its grouped evidence and a confidence in hundredths.
struct ScoredInfluence {
    /// As spelled by the group's first statement; "Unknown" for an empty group.
    QString artist;
    /// 0.41 to 0.99 for a non-empty group, 0.28 for an empty one.
    double confidence = 0;
    int evidenceCount = 0;
    int independentSourceCount = 0;
    int speakerCount = 1;
    int directQuoteCount = 0;
    InfluenceRelationType primaryRelation = InfluenceRelationType::explicitInfluence;
    QStringList citedArtistWorks;
    QStringList citedSubjectWorks;
    /// The group's statements in input order, shared with the list they were ranked from.
    EvidenceRows evidence;

    /// Scores one artist's statements (in input order).
    static ScoredInfluence fromEvidence(const QList<EvidenceDTO> &group);

    /// normaliseName of the artist.
    QString id() const;
};

/// One scored influence per map entry (in the map's iteration order).
QList<ScoredInfluence> scoreEvidenceGroups(const QHash<QString, QList<EvidenceDTO>> &groups);
/// Stable sort: higher confidence first, then more independent sources, then more evidence.
void mergeSortScoredInfluences(QList<ScoredInfluence> &influences);
/// Sorts the list in place by the ranking order.
void sortScoredInfluences(QList<ScoredInfluence> &influences);
/// Groups the statements by influencing artist (admiration and favourites left out, repeated
/// statements counted once), scores and ranks the groups, and keeps the best `limit`.
QList<ScoredInfluence> rankInfluences(const QList<EvidenceDTO> &statements, int limit);

} // namespace lirn
