#include "browse/BrowseEvidenceIndex.h"

#include "core/LinkRules.h"
#include "core/NameKeys.h"

#include <QHash>

namespace lirn {

BrowseEvidenceIndex::BrowseEvidenceIndex(const QList<EvidenceDTO> &evidence) {
    QHash<QString, QString> keys;
    QHash<QString, std::optional<QUrl>> sources;
    const auto keyOf = [&](const QString &name) {
        auto it = keys.constFind(name);
        if (it == keys.cend())
            it = keys.insert(name, normaliseName(name));
        return *it;
    };
    rows.reserve(size_t(evidence.size()));
    for (const EvidenceDTO &row : evidence) {
        auto source = sources.constFind(row.sourceURL);
        if (source == sources.cend())
            source = sources.insert(row.sourceURL, publicSourceLink(row.sourceURL));
        rows.push_back(Row{keyOf(row.subjectArtist), keyOf(row.influencedArtist), *source});
    }
}

} // namespace lirn
