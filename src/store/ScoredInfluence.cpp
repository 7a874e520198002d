#include "store/ScoredInfluence.h"

#include "core/NameKeys.h"
#include "store/InfluenceEvidence.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>

namespace lirn {

namespace {

// Names repeat a lot within one ranking (one subject, few speakers, each influence many times).
// Each distinct spelling is folded once and each distinct key gets a small number, so grouping
// and dropping repeats compare numbers instead of texts.
class NameKeyIDs {
public:
    /// Stands for every name without letters or digits.
    static constexpr int kEmpty = -1;

    int id(const QString &name) {
        auto found = m_idOfName.constFind(name);
        if (found == m_idOfName.cend())
            found = m_idOfName.insert(name, idOfKey(normaliseName(name)));
        return *found;
    }

private:
    int idOfKey(const QString &key) {
        if (key.isEmpty())
            return kEmpty;
        auto found = m_idOfKey.constFind(key);
        if (found == m_idOfKey.cend())
            found = m_idOfKey.insert(key, int(m_idOfKey.size()));
        return *found;
    }

    QHash<QString, int> m_idOfName;
    QHash<QString, int> m_idOfKey;
};

// The key number of the name looked up last, kept: statements next to one another mostly share
// their subject and often their speaker, and comparing with the last name is cheaper than hashing.
class LastNameKey {
public:
    int id(const QString &name, NameKeyIDs &ids) {
        if (!m_known || name != m_name) {
            m_name = name;
            m_id = ids.id(name);
            m_known = true;
        }
        return m_id;
    }

private:
    QString m_name;
    int m_id = NameKeyIDs::kEmpty;
    bool m_known = false;
};

// A set that is usually small, where a linear scan beats hashing; it turns into a hash set
// when it grows.
template <typename T> class SmallSet {
public:
    /// False when the value was in the set already.
    bool insert(const T &value) {
        if (!m_set.isEmpty()) {
            const qsizetype before = m_set.size();
            m_set.insert(value);
            return m_set.size() != before;
        }
        if (m_few.contains(value))
            return false;
        m_few.append(value);
        if (m_few.size() > 16)
            m_set = QSet<T>(m_few.cbegin(), m_few.cend());
        return true;
    }
    int count() const { return int(m_set.isEmpty() ? m_few.size() : m_set.size()); }

private:
    QVarLengthArray<T, 16> m_few;
    QSet<T> m_set;
};

// Equal to QString::compare(a, b, Qt::CaseInsensitive) == 0, sooner: that comparison folds one
// code unit at a time, so equal texts have equal lengths, and ASCII units fold to ASCII alone.
bool equalIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

// Distinct works in order of first mention, compared ignoring case; the first spelling stays.
void appendWork(QStringList &works, const std::optional<QString> &work) {
    if (!work || work->isEmpty())
        return;
    for (const QString &taken : std::as_const(works)) {
        if (equalIgnoringCase(taken, *work))
            return;
    }
    works.append(*work);
}

// Source key of a statement: its host, or its canonical link when it has none.
const QString &sourceKey(const EvidenceDTO &statement) {
    return statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost;
}

// One group's counts, taken statement by statement in group order.
class GroupTally {
public:
    explicit GroupTally(qsizetype expected = 0) { m_evidence.reserve(expected); }

    /// speaker: the key number of the statement's speaker.
    void add(const EvidenceDTO &statement, int speaker) {
        m_evidence.append(statement);
        if (speaker != NameKeyIDs::kEmpty)
            m_speakers.insert(speaker);
        m_sources.insert(sourceKey(statement));
        m_media.insert(statement.mediaType);
        if (statement.directness == QLatin1String("direct_quote"))
            ++m_directQuotes;
        appendWork(m_artistWorks, statement.artistWork);
        appendWork(m_subjectWorks, statement.subjectWork);
    }

    ScoredInfluence finish() && {
        ScoredInfluence result;
        result.evidenceCount = int(m_evidence.size());
        if (m_evidence.isEmpty()) {
            result.artist = QStringLiteral("Unknown");
            result.confidence = 0.28;
            return result;
        }
        const int n = result.evidenceCount;
        const int s = m_sources.count();
        const int p = m_speakers.count();
        const int d = m_directQuotes;
        const int m = m_media.count();

        // Every term is a whole number of hundredths; summing hundredths keeps the result exact.
        int hundredths = 20 + std::min(38, 13 * s) + std::min(20, 8 * std::max(1, p)) + std::min(12, 4 * d) +
                         std::min(6, 3 * std::max(0, m - 1)) + std::min(4, std::max(0, n - s));
        hundredths = std::clamp(hundredths, 0, 99);
        result.confidence = hundredths / 100.0;

        const EvidenceDTO &first = m_evidence.first();
        result.artist = first.influencedArtist;
        result.primaryRelation = influenceRelationTypeFromRaw(first.relationType)
                                     .value_or(InfluenceRelationType::explicitInfluence);
        result.independentSourceCount = s;
        result.speakerCount = std::max(1, p);
        result.directQuoteCount = d;
        result.citedArtistWorks = std::move(m_artistWorks);
        result.citedSubjectWorks = std::move(m_subjectWorks);
        result.evidence = std::move(m_evidence);
        return result;
    }

private:
    QList<EvidenceDTO> m_evidence;
    SmallSet<int> m_speakers; // non-empty name keys only
    SmallSet<QString> m_sources;
    SmallSet<QString> m_media;
    int m_directQuotes = 0;
    QStringList m_artistWorks;
    QStringList m_subjectWorks;
};

ScoredInfluence score(const QList<EvidenceDTO> &group, NameKeyIDs &names) {
    GroupTally tally(group.size());
    for (const EvidenceDTO &statement : group)
        tally.add(statement, names.id(statement.speaker));
    return std::move(tally).finish();
}

bool ranksBefore(const ScoredInfluence &a, const ScoredInfluence &b) {
    if (a.confidence != b.confidence)
        return a.confidence > b.confidence;
    if (a.independentSourceCount != b.independentSourceCount)
        return a.independentSourceCount > b.independentSourceCount;
    return a.evidenceCount > b.evidenceCount;
}

// Within one group (one influence), the other parts of evidenceDedupeKey, with names as key
// numbers. Comparing the parts tells apart exactly what comparing the joined key does: no name
// key holds the "|" that joins them.
//
// The link part is the lowercased link. Nearly every link is plain ASCII, and lowering ASCII
// only maps A-Z, so such a link is kept as it is and folded while hashing and comparing, with
// no copy. Any other link is lowered once into `lowered`; since QString::toLower lowers A-Z as
// well, folding A-Z again leaves a lowered text unchanged, so both kinds compare alike.
struct DedupeKey {
    int subject = 0;
    int speaker = 0;
    size_t linkHash = 0; // compared before the link itself
    QStringView link;    // lowercased once A-Z are folded
    QString lowered;     // holds the link's text when it had to be lowered

    bool operator==(const DedupeKey &other) const {
        if (subject != other.subject || speaker != other.speaker || linkHash != other.linkHash ||
            link.size() != other.link.size())
            return false;
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        for (qsizetype i = 0; i < link.size(); ++i) {
            if (fold(link[i].unicode()) != fold(other.link[i].unicode()))
                return false;
        }
        return true;
    }
};

size_t qHash(const DedupeKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.subject, key.speaker, key.linkHash);
}

// Sets the key's link from a statement's canonical link.
void setLink(DedupeKey &key, const QString &link) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const QChar *units = link.constData();
    const qsizetype size = link.size();
    for (qsizetype i = 0; i < size; ++i) {
        char16_t c = units[i].unicode();
        if (c >= 0x80) {
            key.lowered = link.toLower();
            key.link = key.lowered;
            hash = 0xcbf29ce484222325ull;
            for (QChar lowered : std::as_const(key.lowered)) {
                c = lowered.unicode();
                hash = (hash ^ (c >= u'A' && c <= u'Z' ? c + 32u : c)) * 0x100000001b3ull;
            }
            key.linkHash = size_t(hash);
            return;
        }
        hash = (hash ^ (c >= u'A' && c <= u'Z' ? c + 32u : c)) * 0x100000001b3ull;
    }
    key.link = link;
    key.linkHash = size_t(hash);
}

// A statement's texts lie in blocks of their own all over memory. Asking for them a few
// statements ahead lets their loads overlap instead of each one stalling the loop in turn.
void prefetch(const void *address) {
    __builtin_prefetch(address, 1);
}

void prefetchRecord(const EvidenceDTO &statement) {
    const char *const bytes = reinterpret_cast<const char *>(&statement);
    for (size_t offset = 0; offset < sizeof(EvidenceDTO); offset += 64)
        prefetch(bytes + offset);
}

void prefetchTexts(const EvidenceDTO &statement) {
    for (const QString *text :
         {&statement.subjectArtist, &statement.influencedArtist, &statement.relationType, &statement.speaker,
          &statement.quote, &statement.context, &statement.sourceURL, &statement.canonicalSourceURL,
          &statement.sourceHost, &statement.sourceTitle, &statement.locator, &statement.researchID,
          &statement.publisher, &statement.mediaType, &statement.directness})
        prefetch(text->constData());
    for (const std::optional<QString> *text :
         {&statement.artistWork, &statement.subjectWork, &statement.publishedAt}) {
        if (*text)
            prefetch((*text)->constData());
    }
    prefetch(statement.authors.constData());
    // Links run longer than one cache line, and all of each link is read.
    for (qsizetype unit = 32; unit < statement.canonicalSourceURL.size(); unit += 32)
        prefetch(statement.canonicalSourceURL.constData() + unit);
}

void prefetchGroupingTexts(const EvidenceDTO &statement) {
    prefetch(statement.relationType.constData());
    prefetch(statement.influencedArtist.constData());
}

} // namespace

ScoredInfluence ScoredInfluence::fromEvidence(const QList<EvidenceDTO> &group) {
    NameKeyIDs names;
    return score(group, names);
}

QString ScoredInfluence::id() const {
    return normaliseName(artist);
}

QList<ScoredInfluence> scoreEvidenceGroups(const QHash<QString, QList<EvidenceDTO>> &groups) {
    NameKeyIDs names;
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
    constexpr qsizetype kAhead = 8;
    const qsizetype count = statements.size();
    NameKeyIDs names;

    // First pass, in input order: the group each statement joins (-1: left out). Groups are
    // numbered in the order of their first statement, so ties come out in a fixed order.
    QHash<int, qsizetype> groupOfKey;
    QList<qsizetype> groupOf(count, -1);
    QList<qsizetype> groupSizes;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetchGroupingTexts(statements.at(i + kAhead));
        const EvidenceDTO &statement = statements.at(i);
        if (statement.relationType == QLatin1String("admiration") ||
            statement.relationType == QLatin1String("favorite_only"))
            continue;
        const int influence = names.id(statement.influencedArtist);
        if (influence == NameKeyIDs::kEmpty)
            continue;
        auto group = groupOfKey.constFind(influence);
        if (group == groupOfKey.cend()) {
            group = groupOfKey.insert(influence, groupSizes.size());
            groupSizes.append(0);
        }
        groupOf[i] = *group;
        ++groupSizes[*group];
    }

    // The members of every group, group after group, each group in input order.
    QList<qsizetype> groupStart(groupSizes.size() + 1, 0);
    for (qsizetype g = 0; g < groupSizes.size(); ++g)
        groupStart[g + 1] = groupStart.at(g) + groupSizes.at(g);
    QList<qsizetype> members(groupStart.last());
    QList<qsizetype> filled = groupStart;
    for (qsizetype i = 0; i < count; ++i) {
        if (const qsizetype g = groupOf.at(i); g >= 0)
            members[filled[g]++] = i;
    }

    // Second pass, one group at a time, so the group's list, counts and keys stay at hand.
    // A repeated statement names the same influence, so repeats are found within the group.
    QList<ScoredInfluence> scored;
    scored.reserve(groupSizes.size());
    LastNameKey lastSubject;
    LastNameKey lastSpeaker;
    for (qsizetype g = 0; g < groupSizes.size(); ++g) {
        GroupTally tally(groupSizes.at(g));
        SmallSet<DedupeKey> seen;
        for (qsizetype m = groupStart.at(g); m < groupStart.at(g + 1); ++m) {
            if (m + 2 * kAhead < members.size())
                prefetchRecord(statements.at(members.at(m + 2 * kAhead)));
            if (m + kAhead < members.size())
                prefetchTexts(statements.at(members.at(m + kAhead)));
            const EvidenceDTO &statement = statements.at(members.at(m));
            DedupeKey key;
            key.subject = lastSubject.id(statement.subjectArtist, names);
            key.speaker = lastSpeaker.id(statement.speaker, names);
            setLink(key, statement.canonicalSourceURL);
            if (seen.insert(key))
                tally.add(statement, key.speaker);
        }
        scored.append(std::move(tally).finish());
    }
    sortScoredInfluences(scored);
    if (limit < scored.size())
        scored.resize(std::max(0, limit));
    return scored;
}

} // namespace lirn
