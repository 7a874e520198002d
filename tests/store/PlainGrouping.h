#pragma once

#include "store/EvidenceDTO.h"
#include "store/InfluenceEvidence.h"

#include "core/NameKeys.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace lirn::test {

/// The groups a ranking scores, found as plainly described: admiration and favourites skipped,
/// statements grouped by normalised influence, those whose joined dedupe key was seen dropped;
/// groups in the order of their first statement.
inline QList<QList<EvidenceDTO>> plainGroups(const QList<EvidenceDTO> &statements) {
    QStringList order;
    QHash<QString, QList<EvidenceDTO>> groups;
    QSet<QString> seen;
    for (const EvidenceDTO &s : statements) {
        if (s.relationType == QLatin1String("admiration") || s.relationType == QLatin1String("favorite_only"))
            continue;
        const QString key = normaliseName(s.influencedArtist);
        if (key.isEmpty())
            continue;
        const QString dedupe =
            evidenceDedupeKey(s.subjectArtist, s.canonicalSourceURL, s.influencedArtist, s.speaker);
        if (seen.contains(dedupe))
            continue;
        seen.insert(dedupe);
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(s);
    }
    QList<QList<EvidenceDTO>> ordered;
    for (const QString &key : order)
        ordered.append(groups.value(key));
    return ordered;
}

} // namespace lirn::test
