/*
 * Holds the onboarding's flags and runs its request for music access. startImport marks the object
 * busy and starts runImport, which waits for the service and then updates the flags.
 */
#include "ui/onboarding/LibrarySetup.h"

#include "music/MusicService.h"

#include <QPointer>

namespace lirn {

LibrarySetup::LibrarySetup(QObject *parent) : QObject(parent) {}

void LibrarySetup::setSettingUpAI(bool value) {
    if (m_settingUpAI == value)
        return;
    m_settingUpAI = value;
    emit settingUpAIChanged();
}

void LibrarySetup::setBusy(bool value) {
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged();
}

void LibrarySetup::setAttempted(bool value) {
    if (m_attempted == value)
        return;
    m_attempted = value;
    emit attemptedChanged();
}

void LibrarySetup::startImport(MusicService *music) {
    // The guard and the write happen in one stretch on the main thread: two quick clicks
    // start one request.
    if (m_busy || !music || music->library()->isLoadingLibrary())
        return;
    setBusy(true);
    m_running.emplace(runImport(music));
}

QCoro::Task<void> LibrarySetup::runImport(MusicService *music) {
    QPointer<LibrarySetup> self(this);
    QPointer<MusicService> service(music);
    if (service)
        co_await service->requestAuthorization();
    // This object may be destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    // Set whatever the answer was, and before busy clears, so listeners to busyChanged already see
    // the attempt.
    setAttempted(true);
    setBusy(false);
}

} // namespace lirn
