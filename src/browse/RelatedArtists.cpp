#include "browse/BrowseCollection.h"

#include "browse/BrowseEvidenceIndex.h"

#include <QHash>
#include <QSet>

#include <iterator>
#include <vector>

namespace lirn {

namespace {

struct Wording {
    QLatin1StringView relation;
    /// On the subject's page, about the influence: prefix + subject name.
    QLatin1StringView onSubjectPage;
    /// On the influence's page, about the subject: prefix + influence name + suffix.
    QLatin1StringView onInfluencePage;
    QLatin1StringView onInfluencePageSuffix;
};

constexpr Wording kStrong[] = {
    {QLatin1StringView("explicit_influence"),
     QLatin1StringView("Inspired "),
     QLatin1StringView("Inspired by "),
     {}},
    {QLatin1StringView("formative_listening"),
     QLatin1StringView("Early listening for "),
     QLatin1StringView("Listened to "),
     {}},
    {QLatin1StringView("technique_model"),
     QLatin1StringView("A model for "),
     QLatin1StringView("Learned from "),
     {}},
};
constexpr Wording kWeak[] = {
    {QLatin1StringView("admiration"), QLatin1StringView("Admired by "), QLatin1StringView("Admires "), {}},
    {QLatin1StringView("favorite_only"), QLatin1StringView("A favorite of "), QLatin1StringView("Named "),
     QLatin1StringView(" a favorite")},
};

template <size_t N> const Wording *wordingFor(const Wording (&table)[N], const QString &relation) {
    for (const Wording &wording : table)
        if (relation == wording.relation)
            return &wording;
    return nullptr;
}

} // namespace

void BrowseCollection::relatedArtists(const QList<EvidenceDTO> &evidence) {
    relatedArtists(evidence, BrowseEvidenceIndex(evidence));
}

void BrowseCollection::relatedArtists(const QList<EvidenceDTO> &evidence, const BrowseEvidenceIndex &index) {
    // Names are worked by their index in the evidence's keys: a page's list, its shown
    // artists and the collection's artist of a key are looked up once per key, not per row.
    const size_t keyCount = index.keys.size();
    std::vector<QList<RelatedArtist>> lists(keyCount);
    std::vector<const Artist *> known(keyCount, nullptr);
    for (size_t i = 0; i < keyCount; ++i) {
        const auto it = artists.constFind(index.keys[i]);
        if (it != artists.cend())
            known[i] = &*it;
    }
    {
        // Each usable row adds at most one entry to each of its two pages.
        std::vector<qsizetype> most(keyCount, 0);
        for (const BrowseEvidenceIndex::Row &keys : index.rows) {
            if (keys.source && keys.subject != keys.influence) {
                ++most[size_t(keys.subject)];
                ++most[size_t(keys.influence)];
            }
        }
        for (size_t i = 0; i < keyCount; ++i)
            lists[i].reserve(most[i]);
    }
    QSet<quint64> listed;
    listed.reserve(2 * evidence.size());
    // The reason is made only for an entry that is kept: prefix + name + suffix. Names recur
    // across rows, so each wording of a name is made once and shared by the entries that say it.
    QHash<quint64, QString> reasons;
    const auto add = [&](int page, int shown, const QString &shownName, int wording, QLatin1StringView prefix,
                         int name, const QString &nameText, QLatin1StringView suffix, const QUrl &url,
                         const QString &sourceTitle) {
        const quint64 pair = quint64(quint32(page)) << 32 | quint32(shown);
        const qsizetype before = listed.size();
        listed.insert(pair);
        if (listed.size() == before)
            return;
        const quint64 said = quint64(quint32(wording)) << 32 | quint32(name);
        auto reason = reasons.constFind(said);
        if (reason == reasons.cend())
            reason = reasons.insert(said, prefix + nameText + suffix);
        const Artist *const artist = known[size_t(shown)];
        lists[size_t(page)].append(
            RelatedArtist{artist ? *artist : Artist{shownName, index.keys[size_t(shown)], {}, {}, {}, {}},
                          *reason, url, sourceTitle});
    };

    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < evidence.size(); ++i) {
            const EvidenceDTO &row = evidence.at(i);
            const Wording *wording =
                pass == 0 ? wordingFor(kStrong, row.relationType) : wordingFor(kWeak, row.relationType);
            if (!wording)
                continue;
            const BrowseEvidenceIndex::Row &keys = index.rows.at(size_t(i));
            if (!keys.source)
                continue;
            if (index.keys[size_t(keys.subject)].isEmpty() || index.keys[size_t(keys.influence)].isEmpty() ||
                keys.subject == keys.influence)
                continue;
            // Two wordings a relation, one for each page; the tables are told apart by the pass.
            const int number =
                2 * int(pass == 0 ? wording - kStrong : std::size(kStrong) + (wording - kWeak));
            add(keys.subject, keys.influence, row.influencedArtist, number, wording->onSubjectPage,
                keys.subjectName, row.subjectArtist, {}, *keys.source, row.sourceTitle);
            add(keys.influence, keys.subject, row.subjectArtist, number + 1, wording->onInfluencePage,
                keys.influenceName, row.influencedArtist, wording->onInfluencePageSuffix, *keys.source,
                row.sourceTitle);
        }
    }
    for (size_t i = 0; i < keyCount; ++i) {
        if (lists[i].isEmpty())
            continue;
        QList<RelatedArtist> &list = related[index.keys[i]];
        if (list.isEmpty())
            list = std::move(lists[i]);
        else
            list.append(lists[i]);
        // Reserved for every row that could add to it; repeated pairs added nothing.
        list.squeeze();
    }
}

} // namespace lirn
