#pragma once

#include <QString>
#include <QStringList>

namespace lirn {

class LibrarySetup;
class MusicService;

/// What the first-launch view shows, derived afresh from the music service and the onboarding
/// flags each time either changes; nothing about the steps is stored.
struct FirstLaunchState {
    bool busy = false;
    bool attempted = false;
    bool settingUpAI = false;
    bool isLoadingLibrary = false;
    bool authorized = false;
    bool denied = false;
    bool hasError = false;
    QString importStage;
    QStringList failedLibraryRequests;

    static FirstLaunchState of(const MusicService &music, const LibrarySetup &setup);

    bool importWorking() const { return busy || isLoadingLibrary; }
    bool importVisible() const { return authorized && (busy || isLoadingLibrary || attempted); }
    bool setupActive() const {
        return importWorking() || importVisible() || settingUpAI || (attempted && hasError);
    }
    bool accessDenied() const { return attempted && denied; }
    /// The import headline: the stage before " · ", or the finished texts.
    QString headline() const;
    /// The primary button's text.
    QString primaryTitle() const;
    /// True when the primary action finishes the import step ("Continue" after a clean import).
    bool importComplete() const { return importVisible() && failedLibraryRequests.isEmpty() && attempted; }
};

} // namespace lirn
