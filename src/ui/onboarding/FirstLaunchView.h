#pragma once

#include "music/MusicService.h"
#include "platform/desktop/ReduceMotion.h"
#include "ui/onboarding/FirstLaunchState.h"
#include "ui/onboarding/LibrarySetup.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractAnimation;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QSvgWidget;

namespace lirn {
class ImportHeap;
class WelcomeCovers;
} // namespace lirn

namespace lirn {

class AnimatedCount;
class Defaults;
class LibrarySetup;
class MorphingText;
class MusicService;
class ReduceMotion;
class SetupActionButton;

/// Fills the main window while onboarding is needed: connect Apple Music, watch the library
/// import, optionally choose an AI provider, then hand over to the main window through finish.
/// What it shows follows from the music service and the onboarding flags alone.
class FirstLaunchView : public QWidget {
    Q_OBJECT
public:
    /// The AI step's parts, which the AI settings provide: whether a provider is configured,
    /// and the panel that edits them (absent: the step says the choice comes later).
    struct AIStep {
        std::function<bool()> isConfigured;
        std::function<QWidget *(QWidget *parent)> makeSettingsPanel;
    };

    FirstLaunchView(MusicService *music, LibrarySetup *setup, Defaults &defaults, ReduceMotion *reduceMotion,
                    AIStep aiStep, std::function<void()> finish, QWidget *parent = nullptr);

    FirstLaunchState state() const;
    /// The primary button's action (Return).
    void primaryAction();

    // What is on screen, for tests and accessibility checks.
    QString headlineText() const;
    QString primaryButtonText() const;
    QString errorLineText() const;
    QString failuresLineText() const;
    /// The text a count settles on.
    QString countText(const QString &kindKey) const;
    /// Whether the AI step is the panel shown (or being faded in).
    bool isShowingAIStep() const;
    QPushButton *backButton() const { return m_back; }
    SetupActionButton *finishButton() const { return m_finish; }
    SetupActionButton *primaryButton() const { return m_primary; }
    WelcomeCovers *covers() const { return m_covers; }

public slots:
    /// Shows what the state now calls for.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Gives the keyboard to the first control that shows when the window has it nowhere.
    void takeKeyboardIfLost();
    QWidget *buildLibraryPanel();
    QWidget *buildAIPanel();
    void placePanels();
    void applyColors();
    void onApplicationActive();

    QPointer<MusicService> m_music;
    QPointer<LibrarySetup> m_setup;
    Defaults &m_defaults;
    QPointer<ReduceMotion> m_reduceMotion;
    AIStep m_aiStep;
    std::function<void()> m_onFinish;

    QWidget *m_libraryPanel = nullptr;
    QWidget *m_aiPanel = nullptr;
    ImportHeap *m_heap = nullptr;
    WelcomeCovers *m_covers = nullptr;
    QSvgWidget *m_wordmark = nullptr;
    QColor m_wordmarkInk;
    QWidget *m_progressBlock = nullptr;
    MorphingText *m_headline = nullptr;
    QHash<QString, AnimatedCount *> m_counts;
    QLabel *m_failures = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_safeToClose = nullptr;
    QProgressBar *m_waiting = nullptr;
    SetupActionButton *m_primary = nullptr;
    SetupActionButton *m_finish = nullptr;
    QPushButton *m_back = nullptr;
    bool m_accessDeniedWhenBuilt = false;
    bool m_showingAI = false;
    qreal m_centre = 0.52;
    qreal m_centreTarget = 0.52;
    QPointer<QAbstractAnimation> m_centreMotion;
};

} // namespace lirn
