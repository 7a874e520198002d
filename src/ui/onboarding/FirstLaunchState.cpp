/*
 * Takes a snapshot of the music service and the setup flags, then derives the view's texts from
 * that snapshot alone. Nothing here is kept between calls, so a caller builds a new state after a
 * change.
 */
#include "ui/onboarding/FirstLaunchState.h"

#include "music/MusicService.h"
#include "ui/onboarding/LibrarySetup.h"

namespace lirn {

FirstLaunchState FirstLaunchState::of(const MusicService &music, const LibrarySetup &setup) {
    FirstLaunchState state;
    state.busy = setup.busy();
    state.attempted = setup.attempted();
    state.settingUpAI = setup.settingUpAI();
    state.isLoadingLibrary = music.library()->isLoadingLibrary();
    state.authorized = music.authorizationStatus() == MusicService::AuthorizationStatus::authorized;
    state.denied = music.authorizationStatus() == MusicService::AuthorizationStatus::denied;
    state.hasError = music.lastError().has_value();
    state.importStage = music.library()->importStage();
    state.failedLibraryRequests = music.library()->failedLibraryRequests();
    return state;
}

QString FirstLaunchState::headline() const {
    if (!importWorking())
        return failedLibraryRequests.isEmpty() ? QStringLiteral("Your library is ready")
                                               : QStringLiteral("Import incomplete");
    // Cuts at the first separator: "Songs · 3 of 9" gives "Songs", and a stage without a separator
    // stays whole. An empty stage falls through to the general headline below.
    const QString stage = importStage.section(QStringLiteral(" · "), 0, 0);
    if (stage.isEmpty() || stage == QStringLiteral("Importing library"))
        return QStringLiteral("Importing your library");
    return stage;
}

QString FirstLaunchState::primaryTitle() const {
    // A visible import is tested first, so a denial counts only when no import shows.
    if (importVisible())
        return failedLibraryRequests.isEmpty() ? QStringLiteral("Continue") : QStringLiteral("Retry Import");
    if (accessDenied())
        return QStringLiteral("Try Again");
    return QStringLiteral("Connect Apple Music");
}

} // namespace lirn
