#include "store/StartupFlags.h"

#include "core/Defaults.h"

namespace lirn {

bool shouldQueryMusicAuthorization(const Defaults &defaults) {
    const QString connected = QStringLiteral("music.connected");
    if (defaults.contains(connected))
        return defaults.boolean(connected);
    return !defaults.boolean(QStringLiteral("setup.complete"), false);
}

} // namespace lirn
