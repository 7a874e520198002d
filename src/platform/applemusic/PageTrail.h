#pragma once

#include "platform/applemusic/AppleMusicResult.h"

#include <QSet>
#include <QString>
#include <QUrl>

namespace lirn::applemusic {

/// The pages one paged read has been through. Every read that follows "next" links goes through
/// one, so that a server whose links loop or never end costs a bounded number of requests: a
/// page address met a second time fails the read, and no more than maxPages pages are read.
/// A read that must have the whole listing admits every page and fails when one more is
/// refused; a read that may stop early checks isFull() and keeps what it has.
class PageTrail {
public:
    explicit PageTrail(int maxPages);

    /// Records that the page at address is about to be read; repeatedPage when it was read
    /// before, tooManyPages when maxPages pages have been read already.
    AppleMusicResult<void> admit(const QUrl &address);
    /// True once maxPages pages have been admitted.
    bool isFull() const { return m_pages >= m_maxPages; }
    int pagesRead() const { return m_pages; }

private:
    int m_maxPages;
    int m_pages = 0;
    QSet<QString> m_visited;
};

} // namespace lirn::applemusic
