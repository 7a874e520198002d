/*
 * Pairs a hash of images with a list of ids in order of use; each entry holds its list position,
 * so both change together.
 */
#include "canvas/host/ArtworkByteCache.h"

namespace lirn {

std::optional<ArtworkByteCache::Image> ArtworkByteCache::take(const QString &id) {
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return std::nullopt;
    // Splicing moves the node without invalidating the stored iterator.
    m_order.splice(m_order.begin(), m_order, found->place);
    return found->image;
}

void ArtworkByteCache::insert(const QString &id, const Image &image) {
    remove(id);
    const qint64 size = image.bytes.size();
    if (size > m_limit)
        return;
    // With a limit of 100 and 90 held, adding 30 evicts from the back until at most 70 remain.
    while (!m_order.empty() && m_size + size > m_limit)
        remove(m_order.back());
    m_order.push_front(id);
    m_entries.insert(id, Entry{image, m_order.begin()});
    m_size += size;
}

void ArtworkByteCache::remove(const QString &id) {
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    m_size -= found->image.bytes.size();
    // When evicting, id refers to this very node, so it must not be read afterwards.
    m_order.erase(found->place);
    m_entries.erase(found);
}

} // namespace lirn
