#include "store/ScoredInfluence.h"

#include "store/InfluenceEvidence.h"

#include "core/NameKeys.h"

#include <QSet>
#include <QVarLengthArray>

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

// Counts distinct texts; most groups are small, where a linear scan beats hashing.
class DistinctTexts {
public:
    void add(const QString &text) {
        if (!m_set.isEmpty()) {
            m_set.insert(text);
            return;
        }
        if (m_few.contains(text))
            return;
        if (m_few.size() < 16) {
            m_few.append(text);
            return;
        }
        for (const QString &few : std::as_const(m_few))
            m_set.insert(few);
        m_set.insert(text);
    }
    int count() const { return int(m_set.isEmpty() ? m_few.size() : m_set.size()); }

private:
    QVarLengthArray<QString, 16> m_few;
    QSet<QString> m_set;
};

// QString::toLower, with a fast path for the plain ASCII links nearly every source has.
QString lowercasedLink(const QString &link) {
    bool upper = false;
    for (QChar c : link) {
        if (c.unicode() >= 0x80)
            return link.toLower();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!upper)
        return link;
    QString lowered = link;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lowered;
}

void appendWork(QStringList &works, const std::optional<QString> &work) {
    if (!work || work->isEmpty())
        return;
    for (const QString &taken : std::as_const(works)) {
        if (taken.compare(*work, Qt::CaseInsensitive) == 0)
            return;
    }
    works.append(*work);
}

// speakerKeys holds normaliseName of each statement's speaker, in group order.
ScoredInfluence score(const QList<EvidenceDTO> &group, const QStringList &speakerKeys) {
    ScoredInfluence result;
    result.evidence = group;
    result.evidenceCount = int(group.size());
    if (group.isEmpty()) {
        result.artist = QStringLiteral("Unknown");
        result.confidence = 0.28;
        return result;
    }

    DistinctTexts sources;
    DistinctTexts speakers;
    DistinctTexts media;
    for (qsizetype i = 0; i < group.size(); ++i) {
        const EvidenceDTO &statement = group.at(i);
        sources.add(statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost);
        if (const QString &speaker = speakerKeys.at(i); !speaker.isEmpty())
            speakers.add(speaker);
        media.add(statement.mediaType);
        if (statement.directness == QLatin1String("direct_quote"))
            ++result.directQuoteCount;
        appendWork(result.citedArtistWorks, statement.artistWork);
        appendWork(result.citedSubjectWorks, statement.subjectWork);
    }
    const int n = result.evidenceCount;
    const int s = sources.count();
    const int p = speakers.count();
    const int d = result.directQuoteCount;
    const int m = media.count();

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

QStringList speakerKeysOf(const QList<EvidenceDTO> &group, NameKeyMemo &names) {
    QStringList keys;
    keys.reserve(group.size());
    for (const EvidenceDTO &statement : group)
        keys.append(names.key(statement.speaker));
    return keys;
}

} // namespace

ScoredInfluence ScoredInfluence::fromEvidence(const QList<EvidenceDTO> &group) {
    NameKeyMemo names;
    return score(group, speakerKeysOf(group, names));
}

QString ScoredInfluence::id() const {
    return normaliseName(artist);
}

QList<ScoredInfluence> scoreEvidenceGroups(const QHash<QString, QList<EvidenceDTO>> &groups) {
    NameKeyMemo names;
    QList<ScoredInfluence> scored;
    scored.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        scored.append(score(it.value(), speakerKeysOf(it.value(), names)));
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
    // Repeated statements are found by the hash of their dedupe key's parts and confirmed part
    // by part, which spares building and storing one joined key per statement.
    QHash<size_t, qsizetype> seen;
    QMultiHash<size_t, qsizetype> seenCollisions; // distinct statements whose hashes meet
    seen.reserve(statements.size());
    QStringList subjectKeys(statements.size());
    QStringList links(statements.size());
    QList<qsizetype> groupOfStatement(statements.size(), -1);
    // Members are gathered as indices first so each group's list is built once, at its final size.
    // Groups keep the order of their first statement, so ties come out in a fixed order.
    QHash<QString, qsizetype> groupOfKey;
    QHash<QString, qsizetype> groupOfSpelling; // the artist as written, straight to its group
    QList<QList<qsizetype>> members;
    QStringList groupKeys;
    QStringList speakerKeys(statements.size());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const EvidenceDTO &statement = statements.at(i);
        if (statement.relationType == QLatin1String("admiration") ||
            statement.relationType == QLatin1String("favorite_only"))
            continue;
        auto group = groupOfSpelling.constFind(statement.influencedArtist);
        if (group == groupOfSpelling.cend()) {
            const QString key = normaliseName(statement.influencedArtist);
            qsizetype index = -1;
            if (!key.isEmpty()) {
                index = groupOfKey.value(key, members.size());
                if (index == members.size()) {
                    groupOfKey.insert(key, index);
                    groupKeys.append(key);
                    members.append(QList<qsizetype>());
                }
            }
            group = groupOfSpelling.insert(statement.influencedArtist, index);
        }
        if (*group < 0)
            continue; // the name has no letters or digits
        speakerKeys[i] = names.key(statement.speaker);
        subjectKeys[i] = names.key(statement.subjectArtist);
        links[i] = lowercasedLink(statement.canonicalSourceURL);
        groupOfStatement[i] = *group;
        // The parts of evidenceDedupeKey: subject, link, influence (the group) and speaker.
        const size_t hash = qHashMulti(0, *group, subjectKeys.at(i), links.at(i), speakerKeys.at(i));
        const auto same = [&](qsizetype j) {
            return groupOfStatement.at(j) == *group && subjectKeys.at(j) == subjectKeys.at(i) &&
                   links.at(j) == links.at(i) && speakerKeys.at(j) == speakerKeys.at(i);
        };
        if (const auto first = seen.constFind(hash); first == seen.cend()) {
            seen.insert(hash, i);
        } else {
            if (same(first.value()))
                continue;
            bool repeated = false;
            for (auto it = seenCollisions.constFind(hash); it != seenCollisions.cend() && it.key() == hash;
                 ++it)
                repeated = repeated || same(it.value());
            if (repeated)
                continue;
            seenCollisions.insert(hash, i);
        }
        members[*group].append(i);
    }

    QList<ScoredInfluence> scored;
    scored.reserve(members.size());
    for (const QList<qsizetype> &indices : std::as_const(members)) {
        QList<EvidenceDTO> group;
        QStringList groupSpeakers;
        group.reserve(indices.size());
        groupSpeakers.reserve(indices.size());
        for (qsizetype index : indices) {
            group.append(statements.at(index));
            groupSpeakers.append(speakerKeys.at(index));
        }
        scored.append(score(group, groupSpeakers));
    }
    sortScoredInfluences(scored);
    if (limit < scored.size())
        scored.resize(std::max(0, limit));
    return scored;
}

} // namespace lirn
