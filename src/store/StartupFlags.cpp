/*
 * Decides from two stored flags whether start-up asks for music authorization.
 */
#include "store/StartupFlags.h"

#include "core/Defaults.h"
#include "core/StateKeys.h"

namespace lirn {

bool shouldQueryMusicAuthorization(const Defaults &defaults) {
    const QString connected = statekeys::musicConnected();
    // Presence is tested first, so a stored false wins.
    if (defaults.contains(connected))
        return defaults.boolean(connected);
    return !defaults.boolean(statekeys::setupComplete(), false);
}

} // namespace lirn
