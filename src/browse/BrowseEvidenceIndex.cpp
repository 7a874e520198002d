/*
 * Walks the evidence once and turns each row's two artist names into indexes and its source text
 * into a checked link. Three hashes remember the names, keys and links met before, so each
 * distinct text is worked out once.
 */
#include "browse/BrowseEvidenceIndex.h"

#include "browse/BrowseSourceLinks.h"
#include "core/NameKeys.h"

#include <QHash>

namespace lirn {

BrowseEvidenceIndex::BrowseEvidenceIndex(const QList<EvidenceDTO> &evidence) {
    // A name as written to its number and its key's index.
    QHash<QString, std::pair<int, int>> names;
    QHash<QString, int> keyIndexes;
    QHash<QString, std::optional<QUrl>> sources;
    BrowseSourceLinks links;
    const auto indexOf = [&](const QString &name) {
        auto it = names.constFind(name);
        if (it == names.cend()) {
            // Two spellings with one key get two name numbers but share the key's index. The size
            // is read before the push, so it is the position the new key takes.
            const QString key = normaliseName(name);
            auto known = keyIndexes.constFind(key);
            if (known == keyIndexes.cend()) {
                known = keyIndexes.insert(key, int(keys.size()));
                keys.push_back(key);
            }
            it = names.insert(name, {nameCount++, *known});
        }
        return *it;
    };
    sources.reserve(evidence.size());
    rows.reserve(size_t(evidence.size()));
    for (const EvidenceDTO &row : evidence) {
        auto source = sources.constFind(row.sourceURL);
        if (source == sources.cend())
            source = sources.insert(row.sourceURL, links.link(row.sourceURL));
        const auto [subjectName, subject] = indexOf(row.subjectArtist);
        const auto [influenceName, influence] = indexOf(row.influencedArtist);
        rows.push_back(Row{subject, influence, subjectName, influenceName, *source});
    }
}

} // namespace lirn
