#include "store/ScoredInfluence.h"

#include "store/InfluenceEvidence.h"

#include "core/NameKeys.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

// Name keys repeat a lot within one ranking (one subject, few speakers); fold each text once.
class NameKeyMemo {
public:
    QString key(const QString &text) {
        auto found = m_keys.constFind(text);
        if (found == m_keys.cend())
            found = m_keys.insert(text, normaliseName(text));
        return *found;
    }

private:
    QHash<QString, QString> m_keys;
};

void appendWork(QStringList &works, const std::optional<QString> &work) {
    if (!work || work->isEmpty())
        return;
    for (const QString &taken : std::as_const(works)) {
        if (taken.compare(*work, Qt::CaseInsensitive) == 0)
            return;
    }
    works.append(*work);
}

ScoredInfluence score(const QList<EvidenceDTO> &group, NameKeyMemo &names) {
    ScoredInfluence result;
    result.evidence = group;
    result.evidenceCount = int(group.size());
    if (group.isEmpty()) {
        result.artist = QStringLiteral("Unknown");
        result.confidence = 0.28;
        return result;
    }

    QSet<QString> sources;
    QSet<QString> speakers;
    QSet<QString> media;
    for (const EvidenceDTO &statement : group) {
        sources.insert(statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost);
        if (const QString speaker = names.key(statement.speaker); !speaker.isEmpty())
            speakers.insert(speaker);
        media.insert(statement.mediaType);
        if (statement.directness == QLatin1String("direct_quote"))
            ++result.directQuoteCount;
        appendWork(result.citedArtistWorks, statement.artistWork);
        appendWork(result.citedSubjectWorks, statement.subjectWork);
    }
    const int n = result.evidenceCount;
    const int s = int(sources.size());
    const int p = int(speakers.size());
    const int d = result.directQuoteCount;
    const int m = int(media.size());

    // Every term is a whole number of hundredths; summing hundredths keeps the result exact.
    int hundredths = 20 + std::min(38, 13 * s) + std::min(20, 8 * std::max(1, p)) + std::min(12, 4 * d) +
                     std::min(6, 3 * std::max(0, m - 1)) + std::min(4, std::max(0, n - s));
    hundredths = std::clamp(hundredths, 0, 99);
    result.confidence = hundredths / 100.0;

    result.artist = group.first().influencedArtist;
    result.primaryRelation = influenceRelationTypeFromRaw(group.first().relationType)
                                 .value_or(InfluenceRelationType::ExplicitInfluence);
    result.independentSourceCount = s;
    result.speakerCount = std::max(1, p);
    return result;
}

bool ranksBefore(const ScoredInfluence &a, const ScoredInfluence &b) {
    if (a.confidence != b.confidence)
        return a.confidence > b.confidence;
    if (a.independentSourceCount != b.independentSourceCount)
        return a.independentSourceCount > b.independentSourceCount;
    return a.evidenceCount > b.evidenceCount;
}

} // namespace

ScoredInfluence ScoredInfluence::fromEvidence(const QList<EvidenceDTO> &group) {
    NameKeyMemo names;
    return score(group, names);
}

QString ScoredInfluence::id() const {
    return normaliseName(artist);
}

QList<ScoredInfluence> scoreEvidenceGroups(const QHash<QString, QList<EvidenceDTO>> &groups) {
    NameKeyMemo names;
    QList<ScoredInfluence> scored;
    scored.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        scored.append(score(it.value(), names));
    return scored;
}

void mergeSortScoredInfluences(QList<ScoredInfluence> &influences) {
    std::stable_sort(influences.begin(), influences.end(), ranksBefore);
}

void sortScoredInfluences(QList<ScoredInfluence> &influences) {
    mergeSortScoredInfluences(influences);
}

QList<ScoredInfluence> rankInfluences(const QList<EvidenceDTO> &statements, int limit) {
    NameKeyMemo names;
    QSet<QString> seen;
    QHash<QString, QList<EvidenceDTO>> groups;
    // Groups in order of first appearance so that ties come out in a fixed order.
    QStringList order;
    for (const EvidenceDTO &statement : statements) {
        if (statement.relationType == QLatin1String("admiration") ||
            statement.relationType == QLatin1String("favorite_only"))
            continue;
        const QString key = names.key(statement.influencedArtist);
        if (key.isEmpty())
            continue;
        const QString dedupe = names.key(statement.subjectArtist) + u'|' +
                               statement.canonicalSourceURL.toLower() + u'|' + key + u'|' +
                               names.key(statement.speaker);
        if (seen.contains(dedupe))
            continue;
        seen.insert(dedupe);
        auto group = groups.find(key);
        if (group == groups.end()) {
            group = groups.insert(key, {});
            order.append(key);
        }
        group->append(statement);
    }

    QList<ScoredInfluence> scored;
    scored.reserve(order.size());
    for (const QString &key : std::as_const(order))
        scored.append(score(groups.value(key), names));
    sortScoredInfluences(scored);
    if (limit < scored.size())
        scored.resize(std::max(0, limit));
    return scored;
}

} // namespace lirn
