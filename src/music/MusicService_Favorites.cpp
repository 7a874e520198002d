// Favourites in Apple Music. The toggle itself (ratings and the favourites playlist) comes with
// the library work; until then a press says so rather than doing nothing.
#include "music/MusicService.h"

namespace lirn {

QCoro::Task<void> MusicService::toggleFavorite(MusicItemSummary item) {
    const MusicItemSummary wanted = item;
    if (!isAuthorized() || wanted.id.isEmpty())
        co_return;
    setLastError(QStringLiteral("Changing Apple Music favourites is not available yet."));
}

} // namespace lirn
