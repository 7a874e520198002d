/*
 * Remembers the normalised key of each text, so repeats cost only a hash lookup.
 */
#include "browse/BrowseNameKeys.h"

#include "core/NameKeys.h"

namespace lirn {

const QString &BrowseNameKeys::key(const QString &text) {
    auto it = m_keys.constFind(text);
    if (it == m_keys.cend())
        it = m_keys.insert(text, normaliseName(text));
    return *it;
}

} // namespace lirn
