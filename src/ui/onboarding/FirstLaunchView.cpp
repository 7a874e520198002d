/*
 * Shows the first launch as two panels in one place: connecting and importing the library, then
 * the optional AI step. Signals from the music service, the library, the setup flags and the
 * motion setting lead to refresh(), which derives a new FirstLaunchState and sets texts,
 * visibility, motion and keyboard focus from it. The buttons don't switch panels themselves; they
 * change the setup or start an import, and the resulting signals bring the view up to date. Both
 * panels exist from construction on, so refresh() can set either one at any time.
 */
#include "ui/onboarding/FirstLaunchView.h"

#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "music/MusicService.h"
#include "platform/desktop/ReduceMotion.h"
#include "ui/ShellResources.h"
#include "ui/onboarding/AnimatedCount.h"
#include "ui/onboarding/ImportHeap.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/onboarding/MorphingText.h"
#include "ui/onboarding/OnboardingMotion.h"
#include "ui/onboarding/OnboardingPalette.h"
#include "ui/onboarding/SetupActionButton.h"
#include "ui/onboarding/WelcomeCovers.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lirn {

namespace {

// The order is a rule: listSize() picks a list by position here, and buildLibraryPanel() pairs
// these keys with its column titles by index. The same strings look up the import counts and the
// failed requests.
const QStringList kindKeys{QStringLiteral("artists"), QStringLiteral("albums"), QStringLiteral("songs"),
                           QStringLiteral("playlists")};

// The "secondary" property is more than a note: applyColors() finds labels by it and picks their
// colour from its value. A label without the property is left uncoloured there.
QLabel *textLabel(const QString &text, int pixelSize, QWidget *parent, bool secondary = true) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("secondary", secondary);
    return label;
}

// A key that is none of the first three counts as playlists, so a new kind needs its own branch
// before the last return.
qsizetype listSize(const MusicService &music, const QString &key) {
    if (key == kindKeys[0])
        return music.library()->libraryArtists().size();
    if (key == kindKeys[1])
        return music.library()->libraryAlbums().size();
    if (key == kindKeys[2])
        return music.library()->librarySongs().size();
    return music.library()->libraryPlaylists().size();
}

} // namespace

// Either the music service or the setup may be null: their connections are then skipped and
// state() returns the defaults. The children are built before applyColors() and refresh(), which
// use the widgets of both panels without checking them.
FirstLaunchView::FirstLaunchView(MusicService *music, LibrarySetup *setup, Defaults &defaults,
                                 ReduceMotion *reduceMotion, AIStep aiStep, std::function<void()> finish,
                                 QWidget *parent)
    : QWidget(parent), m_music(music), m_setup(setup), m_defaults(defaults), m_reduceMotion(reduceMotion),
      m_aiStep(std::move(aiStep)), m_onFinish(std::move(finish)) {
    initShellResources();
    setWindowTitle(QStringLiteral("Lirn"));
    // The backdrop and its constellation lie behind everything else.
    m_covers = new WelcomeCovers(this);
    m_libraryPanel = buildLibraryPanel();
    m_aiPanel = buildAIPanel();
    // In front of the panels, taking no clicks, while the setup is under way.
    m_heap = new ImportHeap(m_music, this);
    m_heap->hide();

    applyColors();

    if (m_music) {
        // These signals share one slot because refresh() works everything out again, so it doesn't
        // matter which one arrives first or how many arrive for one change.
        for (auto signal : {&MusicService::authorizationStatusChanged, &MusicService::lastErrorChanged})
            connect(m_music, signal, this, &FirstLaunchView::refresh);
        for (auto signal : {&MusicLibrary::isLoadingLibraryChanged, &MusicLibrary::importStageChanged,
                            &MusicLibrary::importCountsChanged, &MusicLibrary::failedLibraryRequestsChanged,
                            &MusicLibrary::libraryArtistsChanged, &MusicLibrary::libraryAlbumsChanged,
                            &MusicLibrary::librarySongsChanged, &MusicLibrary::libraryPlaylistsChanged})
            connect(m_music->library(), signal, this, &FirstLaunchView::refresh);
    }
    if (m_setup) {
        for (auto signal :
             {&LibrarySetup::busyChanged, &LibrarySetup::attemptedChanged, &LibrarySetup::settingUpAIChanged})
            connect(m_setup, signal, this, &FirstLaunchView::refresh);
    }
    if (m_reduceMotion)
        connect(m_reduceMotion, &ReduceMotion::changed, this, &FirstLaunchView::refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            onApplicationActive();
    });
    // Return presses the primary button of whichever panel shows.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // click() also works on a hidden button, so the visibility test keeps Return from
            // pressing the primary button while an import has it hidden.
            if (m_showingAI)
                m_finish->click();
            else if (m_primary->isVisible())
                m_primary->click();
        });
    }
    // Puts the widgets into their first state; until here both panels hold empty or default texts.
    refresh();
}

QWidget *FirstLaunchView::buildLibraryPanel() {
    auto *panel = new QWidget(this);
    panel->setFixedWidth(420);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_wordmark = new QSvgWidget(QStringLiteral(":/lirn/images/LirnWordmark.svg"), panel);
    const QSize natural = m_wordmark->sizeHint();
    // Keeps the artwork's proportions at a width of 210: a natural size of 420 by 80 gives a
    // height of 210 * 80 / 420 = 40. Without a natural width the height is 64, which also avoids
    // dividing by zero.
    m_wordmark->setFixedSize(210, natural.width() > 0 ? 210 * natural.height() / natural.width() : 64);
    m_wordmark->setAccessibleName(QStringLiteral("Lirn"));
    layout->addWidget(m_wordmark, 0, Qt::AlignHCenter);
    layout->addSpacing(22);

    m_progressBlock = new QWidget(panel);
    auto *progress = new QVBoxLayout(m_progressBlock);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(0);
    m_headline = new MorphingText(m_progressBlock);
    QFont headlineFont = m_headline->font();
    headlineFont.setPixelSize(28);
    headlineFont.setWeight(QFont::DemiBold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    m_headline->setFont(headlineFont);
    m_headline->setMinimumWidth(420);
    progress->addWidget(m_headline);
    progress->addSpacing(20);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(14);
    counts->addStretch(1);
    const QStringList titles{QStringLiteral("Artists"), QStringLiteral("Albums"), QStringLiteral("Songs"),
                             QStringLiteral("Playlists")};
    // Four columns of 78 with three gaps of 14 take 354 of the panel's 420. The fixed width keeps
    // the columns still while the numbers run and gain digits.
    for (int i = 0; i < titles.size(); ++i) {
        auto *column = new QVBoxLayout;
        column->setSpacing(5);
        auto *number = new AnimatedCount(m_progressBlock);
        QFont numberFont = number->font();
        numberFont.setPixelSize(20);
        numberFont.setWeight(QFont::Medium);
        numberFont.setStyleHint(QFont::Monospace);
        number->setFont(numberFont);
        number->setAlignment(Qt::AlignCenter);
        number->setProperty("secondary", false);
        number->setFixedWidth(78);
        column->addWidget(number);
        column->addWidget(textLabel(titles[i], 12, m_progressBlock));
        counts->addLayout(column);
        // refresh() and countText() reach the numbers through this map, so the key has to be the
        // one the library uses for the kind.
        m_counts.insert(kindKeys[i], number);
    }
    counts->addStretch(1);
    progress->addLayout(counts);
    m_failures = textLabel(QString(), 13, m_progressBlock);
    progress->addSpacing(14);
    progress->addWidget(m_failures);
    layout->addWidget(m_progressBlock);

    m_error = textLabel(QString(), 14, panel);
    m_error->setFixedWidth(340);
    layout->addSpacing(18);
    layout->addWidget(m_error, 0, Qt::AlignHCenter);

    m_safeToClose = textLabel(
        QStringLiteral("You can safely close this window while your library is imported."), 13, panel);
    layout->addSpacing(20);
    layout->addWidget(m_safeToClose);
    m_waiting = new QProgressBar(panel);
    // An empty range makes the bar a busy indicator, as there is no known amount to measure before
    // the import shows its counts.
    m_waiting->setRange(0, 0);
    m_waiting->setFixedSize(120, 6);
    m_waiting->setTextVisible(false);
    layout->addWidget(m_waiting, 0, Qt::AlignHCenter);
    m_primary = new SetupActionButton(panel);
    layout->addWidget(m_primary, 0, Qt::AlignHCenter);
    connect(m_primary, &QAbstractButton::clicked, this, &FirstLaunchView::primaryAction);
    return panel;
}

QWidget *FirstLaunchView::buildAIPanel() {
    auto *panel = new QWidget(this);
    panel->setFixedWidth(364);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *title = textLabel(QStringLiteral("Personal AI"), 34, panel, false);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(10);
    layout->addWidget(
        textLabel(QStringLiteral("Influences, bridges, and the sonic map work out of the box. Add an "
                                 "optional key for AI board curation and deeper digs."),
                  15, panel));
    layout->addSpacing(20);
    // The factory may be unset or may return null; both lead to the explanatory label, so the
    // layout below has a widget either way.
    QWidget *settings = m_aiStep.makeSettingsPanel ? m_aiStep.makeSettingsPanel(panel) : nullptr;
    if (!settings)
        settings =
            textLabel(QStringLiteral("Choosing an AI provider and key is not built yet in this version; "
                                     "Lirn opens without one."),
                      13, panel);
    settings->setMaximumHeight(240);
    layout->addWidget(settings);
    layout->addSpacing(20);
    layout->addWidget(
        textLabel(QStringLiteral("Optional · Saved in Keychain · Change anytime in Settings."), 12, panel));
    layout->addSpacing(24);
    m_finish = new SetupActionButton(panel);
    layout->addWidget(m_finish, 0, Qt::AlignHCenter);
    connect(m_finish, &QAbstractButton::clicked, this, [this] {
        if (m_onFinish)
            m_onFinish();
    });
    layout->addSpacing(8);
    m_back = new QPushButton(QStringLiteral("Back"), panel);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFixedHeight(32);
    m_back->setFlat(true);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);
    // Back just clears the flag. The panels change places when settingUpAIChanged reaches
    // refresh().
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_setup)
            m_setup->setSettingUpAI(false);
    });
    // The shortcut belongs to this panel, and Qt ignores a shortcut whose parent is hidden, so
    // Escape has no effect during the library step.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    connect(escape, &QShortcut::activated, m_back, &QPushButton::click);
    return panel;
}

// Without a service or a setup the default state stands for "not connected, nothing running": the
// wordmark shows, with the primary button offering to connect.
FirstLaunchState FirstLaunchView::state() const {
    if (!m_music || !m_setup)
        return {};
    return FirstLaunchState::of(*m_music, *m_setup);
}

// Brings every part of the view in line with the current state. It may run many times during an
// import, so the steps that start motion have to cope with being repeated for an unchanged state.
void FirstLaunchView::refresh() {
    const FirstLaunchState s = state();
    const bool reduce = m_reduceMotion && m_reduceMotion->enabled();
    // An error from before the first attempt stays hidden, since the user has not asked for
    // anything yet.
    const bool showError = s.attempted && s.hasError;
    m_headline->setReduceMotion(reduce);
    m_primary->setReduceMotion(reduce);
    m_finish->setReduceMotion(reduce);

    m_wordmark->setVisible(!s.importVisible() && !s.importWorking());
    // The progress block fades in where the wordmark stood; leaving, it goes at once so the
    // panel never holds both.
    Transition::setShown(m_progressBlock, s.importVisible(),
                         s.importVisible() ? Motion::easeInOut(0.3) : Motion::none(), m_reduceMotion);
    m_headline->setText(s.headline());
    for (const QString &key : kindKeys) {
        // A running import shows its own counts, with 0 for a kind not reported yet; afterwards
        // the real list sizes take over. If the import counted 1200 songs and the list holds 1198,
        // the number moves on to 1198. An unchanged value returns early in setCount(), so a
        // repeated refresh doesn't restart the motion.
        const qint64 value = !m_music            ? 0
                             : s.importWorking() ? m_music->library()->importCounts().value(key, 0)
                                                 : qint64(listSize(*m_music, key));
        m_counts.value(key)->setCount(value, s.failedLibraryRequests.contains(key), reduce);
    }
    // Failures wait until the work has stopped. Two failed kinds read, for example, "Could not
    // load albums, songs".
    const bool showFailures = !s.importWorking() && !s.failedLibraryRequests.isEmpty();
    m_failures->setText(showFailures ? QStringLiteral("Could not load ") +
                                           s.failedLibraryRequests.join(QStringLiteral(", "))
                                     : QString());
    m_failures->setVisible(showFailures);
    // The error line gives way to the progress block, which has its own line for failures.
    m_error->setVisible(!s.importVisible() && showError);
    m_error->setText(showError && m_music ? m_music->lastError().value_or(QString()) : QString());
    // The hint and the waiting bar split a running import between them: the hint once the progress
    // block shows, the bar before that, while access is not yet authorized.
    m_safeToClose->setVisible(s.importWorking() && s.importVisible());
    m_waiting->setVisible(s.importWorking() && !s.importVisible());
    m_primary->setVisible(!s.importWorking());
    m_primary->setText(s.primaryTitle());
    m_primary->setIcon(!s.importVisible() && !s.accessDenied()
                           ? QIcon(QStringLiteral(":/lirn/images/AppleMusicIcon.svg"))
                           : QIcon());
    m_primary->updateGeometry();
    // Kept for onApplicationActive(), which needs to know that the view was showing a denial even
    // though the service may report a new status by then.
    m_accessDeniedWhenBuilt = s.accessDenied();

    // The AI step is asked again on each refresh, so the button text follows its answer as of the
    // last one.
    const bool configured = m_aiStep.isConfigured && m_aiStep.isConfigured();
    m_finish->setText(configured ? QStringLiteral("Save & Open Lirn") : QStringLiteral("Open Lirn"));
    m_finish->updateGeometry();
    m_covers->setReduceMotion(reduce);
    m_covers->setNeedsSpace(s.setupActive());
    m_covers->lower();
    m_heap->setReduceMotion(reduce);
    m_heap->setImporting(s.importWorking());
    m_heap->setSettingUpAI(s.settingUpAI);
    Transition::setShown(m_heap, s.setupActive(), Motion::easeInOut(0.3), m_reduceMotion);
    m_heap->raise();
    // Has to be set before takeKeyboardIfLost() below, which chooses the panel to search by it;
    // the Return shortcut reads it too.
    m_showingAI = s.settingUpAI;
    Transition::setShown(m_libraryPanel, !s.settingUpAI, Motion::easeInOut(0.22), m_reduceMotion);
    Transition::setShown(m_aiPanel, s.settingUpAI, Motion::easeInOut(0.22), m_reduceMotion);
    // The panel rises a little when the setup gets under way.
    const qreal centre = s.setupActive() ? 0.5 : 0.52;
    // Comparing with the target rather than the present position lets a running motion go on
    // through further refreshes. In a view 800 high the centre moves from 416 (0.52) to 400 (0.5),
    // a rise of 16 pixels.
    if (centre != m_centreTarget) {
        m_centreTarget = centre;
        // Two motions would both write m_centre, so the old one goes first. The new one starts
        // from where the panel now is, so turning back halfway makes no jump; under Reduce Motion,
        // or while the view is hidden, the motion is asked for in its reduced form.
        delete m_centreMotion.data();
        m_centreMotion = onboarding::animateValue(this, m_centre, centre, Motion::easeInOut(0.3), 0,
                                                  reduce || !isVisible(), [this](double value) {
                                                      m_centre = value;
                                                      placePanels();
                                                  });
    }
    // Needed even without a motion: the texts and visible rows set above change the panels'
    // heights, and a panel has to be centred again for its new size.
    placePanels();
    update();
    takeKeyboardIfLost();
}

// Both panels are placed, as both can be on screen while one fades into the other. The size is
// settled first because the position depends on it: in a view of 1000 by 800 with the centre at
// 0.5, a panel of 420 by 300 lands at 290, 250.
void FirstLaunchView::placePanels() {
    for (QWidget *panel : {m_libraryPanel, m_aiPanel}) {
        panel->adjustSize();
        const qreal centreY = m_centre * height();
        panel->move(int(width() / 2.0 - panel->width() / 2.0), int(centreY - panel->height() / 2.0));
    }
}

void FirstLaunchView::applyColors() {
    // Text colours follow the appearance the view is drawn in, which may change while it shows.
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);
    // The wordmark's letters are drawn in the primary text colour: the artwork's own near-white
    // vanishes on the light backdrop.
    if (m_wordmark && colors.textPrimary != m_wordmarkInk) {
        // Remembering the ink avoids loading the artwork again when the colour is unchanged. The
        // file is read anew for each colour, since the replacement looks for the original fill,
        // which an already recoloured copy would no longer contain.
        m_wordmarkInk = colors.textPrimary;
        QFile artwork(QStringLiteral(":/lirn/images/LirnWordmark.svg"));
        if (artwork.open(QIODevice::ReadOnly))
            m_wordmark->load(artwork.readAll().replace(
                QByteArrayLiteral("fill=\"#F4F7FA\""),
                QByteArray(QByteArrayLiteral("fill=\"") + colors.textPrimary.name().toLatin1() + '"')));
    }
    // Each of its own texts and the Back button get their colour alone: a style sheet on the
    // view would keep its children from the window's palette, the backdrop's dark included.
    for (QLabel *label : findChildren<QLabel *>()) {
        // An invalid value means the label was never tagged, for instance one inside a settings
        // panel from outside, and it keeps its own colours.
        const QVariant secondary = label->property("secondary");
        if (secondary.isValid())
            label->setStyleSheet(
                QStringLiteral("color: %1;")
                    .arg((secondary.toBool() ? colors.textSecondary : colors.textPrimary).name()));
    }
    m_back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                              .arg(colors.textSecondary.name()));
}

void FirstLaunchView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void FirstLaunchView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    takeKeyboardIfLost();
    // The content this view replaces is deleted, and the window made again with its system
    // frame, after the view shows: either can take the keyboard along, so look once more then.
    QTimer::singleShot(0, this, &FirstLaunchView::takeKeyboardIfLost);
}

void FirstLaunchView::takeKeyboardIfLost() {
    // Content that left the window (after a log-out), or a button that hid while an import ran,
    // takes the keyboard with it: the first control that shows gets it, as a Tab would, so
    // Space and its ring work. The content leaving may still be there as this view shows, and
    // take the keyboard with it when it goes: the keyboard outside this view is lost too.
    QWidget *top = window();
    QWidget *focused = top->focusWidget();
    // The keyboard counts as lost when the window remembers no focus widget, a hidden one or one
    // outside this view, or when the window is active and yet no widget in the application has the
    // focus.
    const bool lost = !focused || !focused->isVisible() || !isAncestorOf(focused) ||
                      (top->isActiveWindow() && !QApplication::focusWidget());
    if (!isVisible() || !lost)
        return;
    // Only the panel coming in: the other may still be fading out.
    QWidget *panel = m_showingAI ? m_aiPanel : m_libraryPanel;
    // The focus chain is a ring, so the walk starts after the panel and ends on coming back to it.
    // Widgets outside the panel are passed over. If nothing qualifies, as when the import has
    // hidden the primary button, the focus stays as it is and the next refresh tries again.
    for (QWidget *w = panel->nextInFocusChain(); w != panel; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && w->isVisibleTo(panel) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The covers and the heap fill the whole view and are in no layout, so they have to be resized by
// hand, and the panels centred again.
void FirstLaunchView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_covers->setGeometry(rect());
    m_heap->setGeometry(rect());
    placePanels();
}

// Does what the button's present text promises: go on after a clean import, otherwise start one,
// be it the first, a retry or a new request after a denial. The guard drops a press that arrives
// while an import is already running.
void FirstLaunchView::primaryAction() {
    if (!m_music || !m_setup || m_setup->busy() || m_music->library()->isLoadingLibrary())
        return;
    const FirstLaunchState s = state();
    if (s.importComplete()) {
        m_music->library()->setDidLoadDuringSetup(true);
        // When setup was completed before, the AI step is skipped and the view finishes at once;
        // otherwise that step comes next.
        if (m_defaults.boolean(statekeys::setupComplete())) {
            if (m_onFinish)
                m_onFinish();
            return;
        }
        m_setup->setSettingUpAI(true);
        return;
    }
    // A refused keychain has no settings page to open here: ask again.
    m_setup->startImport(m_music);
}

// Picks up access granted while the user was in another application. It acts only if the last
// refresh showed a denial and the status is now authorized, so merely switching back and forth
// doesn't start an import.
void FirstLaunchView::onApplicationActive() {
    if (!m_music || !m_setup || !m_accessDeniedWhenBuilt)
        return;
    if (m_music->authorizationStatus() == MusicService::AuthorizationStatus::authorized)
        m_setup->startImport(m_music);
}

// This and the next three getters return what the user can read, so a hidden part gives an empty
// string. Visibility is taken relative to the view, which lets them answer before the view itself
// is shown; a hidden panel hides its parts as well.
QString FirstLaunchView::headlineText() const {
    return m_progressBlock->isVisibleTo(this) ? m_headline->text() : QString();
}
QString FirstLaunchView::primaryButtonText() const {
    return m_primary->isVisibleTo(this) ? m_primary->text() : QString();
}
QString FirstLaunchView::errorLineText() const {
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}
QString FirstLaunchView::failuresLineText() const {
    return m_failures->isVisibleTo(this) ? m_failures->text() : QString();
}
// Returns the text the number settles on, not a value passed on the way, and does so even while
// the progress block is hidden. An unknown key finds a null pointer in the map and gives an empty
// string.
QString FirstLaunchView::countText(const QString &kindKey) const {
    const AnimatedCount *count = m_counts.value(kindKey);
    return count ? count->finalText() : QString();
}
// Tells what the last refresh set, so it is already true while the AI panel is still fading in.
bool FirstLaunchView::isShowingAIStep() const {
    return m_showingAI;
}

} // namespace lirn
