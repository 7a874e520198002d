#include "browse/BrowseCollection.h"

#include "core/LinkRules.h"
#include "core/NameKeys.h"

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
    QHash<QString, QSet<QString>> listed;
    QHash<QString, std::optional<QUrl>> sources;
    const auto source = [&](const QString &text) -> std::optional<QUrl> {
        auto it = sources.constFind(text);
        if (it != sources.cend())
            return *it;
        std::optional<QUrl> url;
        if (const std::optional<QString> publicText = normalizedSourceURL(text)) {
            const QUrl parsed(*publicText, QUrl::StrictMode);
            if (parsed.isValid())
                url = parsed;
        }
        sources.insert(text, url);
        return url;
    };
    const auto add = [&](const QString &pageKey, const BrowseArtist &shown, const QString &reason,
                         const QUrl &url, const QString &sourceTitle) {
        QSet<QString> &keys = listed[pageKey];
        if (keys.contains(shown.id))
            return;
        keys.insert(shown.id);
        related[pageKey].append(
            BrowseRelatedArtist{artists.value(shown.id, shown), reason, url, sourceTitle});
    };

    for (int pass = 0; pass < 2; ++pass) {
        for (const EvidenceDTO &row : evidence) {
            const Wording *wording =
                pass == 0 ? wordingFor(kStrong, row.relationType) : wordingFor(kWeak, row.relationType);
            if (!wording)
                continue;
            const std::optional<QUrl> url = source(row.sourceURL);
            if (!url)
                continue;
            const BrowseArtist subject{row.subjectArtist, normaliseName(row.subjectArtist), {}, {}, {}, {}};
            const BrowseArtist influence{
                row.influencedArtist, normaliseName(row.influencedArtist), {}, {}, {}, {}};
            if (subject.id.isEmpty() || influence.id.isEmpty() || subject.id == influence.id)
                continue;
            add(subject.id, influence, wording->onSubjectPage + row.subjectArtist, *url, row.sourceTitle);
            add(influence.id, subject,
                wording->onInfluencePage + row.influencedArtist + wording->onInfluencePageSuffix, *url,
                row.sourceTitle);
        }
    }
}

} // namespace lirn
