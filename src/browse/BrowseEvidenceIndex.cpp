#include "browse/BrowseEvidenceIndex.h"

#include "core/LinkRules.h"
#include "core/NameKeys.h"

#include <QHash>

namespace lirn {

BrowseEvidenceIndex::BrowseEvidenceIndex(const QList<EvidenceDTO> &evidence) {
    QHash<QString, int> names;
    QHash<QString, int> keyIndexes;
    QHash<QString, std::optional<QUrl>> sources;
    const auto indexOf = [&](const QString &name) {
        auto it = names.constFind(name);
        if (it == names.cend()) {
            const QString key = normaliseName(name);
            auto known = keyIndexes.constFind(key);
            if (known == keyIndexes.cend()) {
                known = keyIndexes.insert(key, int(keys.size()));
                keys.push_back(key);
            }
            it = names.insert(name, *known);
        }
        return *it;
    };
    sources.reserve(evidence.size());
    rows.reserve(size_t(evidence.size()));
    for (const EvidenceDTO &row : evidence) {
        auto source = sources.constFind(row.sourceURL);
        if (source == sources.cend())
            source = sources.insert(row.sourceURL, publicSourceLink(row.sourceURL));
        rows.push_back(Row{indexOf(row.subjectArtist), indexOf(row.influencedArtist), *source});
    }
}

} // namespace lirn
