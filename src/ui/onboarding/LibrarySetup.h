#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace lirn {

class MusicService;

/// The onboarding's own state beyond the music service's: whether its request for Apple Music
/// access (and the import that follows) runs, whether one has been made, and whether the AI
/// step shows. Setters notify only on a change.
class LibrarySetup : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool attempted READ attempted NOTIFY attemptedChanged)
    Q_PROPERTY(bool settingUpAI READ settingUpAI WRITE setSettingUpAI NOTIFY settingUpAIChanged)
public:
    explicit LibrarySetup(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool attempted() const { return m_attempted; }
    bool settingUpAI() const { return m_settingUpAI; }
    void setSettingUpAI(bool value);

    /// Requests access and, when granted, the first import; does nothing while a request it
    /// started runs or while the music service is importing already. Returns at once.
    void startImport(MusicService *music);

signals:
    void busyChanged();
    void attemptedChanged();
    void settingUpAIChanged();

private:
    QCoro::Task<void> runImport(MusicService *music);
    void setBusy(bool value);
    void setAttempted(bool value);

    bool m_busy = false;
    bool m_attempted = false;
    bool m_settingUpAI = false;
    std::optional<QCoro::Task<void>> m_running;
};

} // namespace lirn
