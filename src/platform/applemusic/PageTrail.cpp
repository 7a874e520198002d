/*
 * Bounds a paged read by remembering the addresses admitted and counting them; a refused address
 * changes neither.
 */
#include "platform/applemusic/PageTrail.h"

#include <algorithm>

namespace lirn::applemusic {

PageTrail::PageTrail(int maxPages) : m_maxPages(std::max(maxPages, 0)) {}

AppleMusicResult<void> PageTrail::admit(const QUrl &address) {
    QUrl key = address;
    // Fragments are not sent to the server, so addresses differing only there are the same page.
    key.setFragment(QString());
    const QString text = key.toString(QUrl::FullyEncoded);
    if (m_visited.contains(text))
        return AppleMusicError::repeatedPage;
    if (isFull())
        return AppleMusicError::tooManyPages;
    m_visited.insert(text);
    ++m_pages;
    return {};
}

} // namespace lirn::applemusic
