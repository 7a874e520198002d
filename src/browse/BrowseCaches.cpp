#include "browse/BrowseCaches.h"

#include "browse/BrowseAlbumCache.h"
#include "browse/BrowseArtwork.h"
#include "browse/CitationDestination.h"

namespace lirn {

void resetBrowseCaches() {
    // The album cache works on its own thread; its generation moves at once, the files go in turn.
    (void)BrowseAlbumCache::shared().clear();
    BrowseArtwork::shared().clear();
    CitationDestination::shared().clear();
}

} // namespace lirn
