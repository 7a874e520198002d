#include "browse/BrowseCollection.h"

#include "browse/BrowseEvidenceIndex.h"

#include <QSet>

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
    QHash<QString, QSet<QString>> listed;
    const auto add = [&](const QString &pageKey, const QString &shownKey, const QString &shownName,
                         const QString &reason, const QUrl &url, const QString &sourceTitle) {
        QSet<QString> &keys = listed[pageKey];
        const qsizetype before = keys.size();
        keys.insert(shownKey);
        if (keys.size() == before)
            return;
        const auto known = artists.constFind(shownKey);
        BrowseArtist person =
            known != artists.cend() ? *known : BrowseArtist{shownName, shownKey, {}, {}, {}, {}};
        related[pageKey].append(BrowseRelatedArtist{std::move(person), reason, url, sourceTitle});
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
            if (keys.subjectKey.isEmpty() || keys.influenceKey.isEmpty() ||
                keys.subjectKey == keys.influenceKey)
                continue;
            add(keys.subjectKey, keys.influenceKey, row.influencedArtist,
                wording->onSubjectPage + row.subjectArtist, *keys.source, row.sourceTitle);
            add(keys.influenceKey, keys.subjectKey, row.subjectArtist,
                wording->onInfluencePage + row.influencedArtist + wording->onInfluencePageSuffix,
                *keys.source, row.sourceTitle);
        }
    }
}

} // namespace lirn
