// The window's overlays: the right drawer's two pages, the command palette and the delete
// confirmation, each made when it shows and gone when it closes.
#include "ui/window/ContentViewWidgets.h"

#include "canvas/host/TldrawCanvasView.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/drawer/SettingsView.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BridgeCommandPaletteSource.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/ContentView.h"
#include "ui/window/Motion.h"
#include "ui/window/PlainText.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace lirn {

void ContentViewWidgets::updateDrawer() {
    ContentView *v = m_view;
    // Each page exists only while it shows, so it starts from its defaults every time.
    const bool settingsShown = v->showRightDrawer() && v->rightDrawerTab() == RightPanelTab::settings;
    const Motion &motion = v->currentMotion();
    const ReduceMotion *reduce = m_theme->motion();
    // The settings panel grows from its top-trailing corner as it fades in.
    const Transition::Look settingsLook{0.975, Qt::AlignTop | Qt::AlignRight};
    if (!settingsShown && m_settings) {
        SettingsPanel *leaving = std::exchange(m_settings, nullptr);
        // Over the boards home, the keyboard on the page goes back to the home's grid rather
        // than on along the window's chain (over a board, the view hands it to the board).
        QWidget *focused = QApplication::focusWidget();
        if (focused && leaving->isAncestorOf(focused) && v->isBoardsHomeVisible())
            m_home->takeKeyboardFocus(Qt::OtherFocusReason);
        Transition::fadeOut(
            leaving, motion, reduce, [leaving] { leaving->deleteLater(); }, settingsLook);
    } else if (settingsShown && !m_settings) {
        m_settings = new SettingsPanel(v->musicService(), v->aiSettings(), v->defaults(), m_theme, m_area);
        m_settings->onClose = [v] { v->closeRightDrawer(); };
        m_settings->hide();
        layoutArea();
        Transition::fadeIn(m_settings, motion, reduce, settingsLook);
    }
    const std::optional<CanvasBoard> board = v->selectedBoard();
    const bool launcherShown =
        v->showRightDrawer() && v->rightDrawerTab() == RightPanelTab::ai && v->isBoardShowing() && board;
    if (m_launcher && (!launcherShown || m_launcher->boardID() != board->id)) {
        AIStudioPanel *leaving = std::exchange(m_launcher, nullptr);
        Transition::fadeOut(leaving, motion, reduce, [leaving] { leaving->deleteLater(); });
    }
    if (launcherShown && !m_launcher) {
        AIStudioPanel::Services services;
        services.bridge = v->bridge();
        services.music = v->musicService();
        services.research = v->researchService();
        services.aiSettings = v->aiSettings();
        services.knowledge = v->knowledge();
        services.artwork = v->canvasView() ? v->canvasView()->artworkHandler() : nullptr;
        m_launcher = new AIStudioPanel(*board, services, m_theme, v);
        connect(m_launcher, &AIStudioPanel::preferredHeightChanged, this, [this] { layoutOverlays(); });
        m_launcher->onClose = [v] { v->closeRightDrawer(); };
        m_launcher->onOpenSettings = [this, v] {
            v->setRightDrawerTab(RightPanelTab::settings);
            // The form could not run for want of a setting: the keyboard goes to it.
            if (QWidget *missing = m_settings ? m_settings->settingsView()->configurationControl() : nullptr)
                missing->setFocus(Qt::OtherFocusReason);
        };
        const QUuid boardID = board->id;
        m_launcher->onDraftRename = [v, boardID](const QString &prompt) {
            v->saving().renameDraftFromPrompt(boardID, prompt);
        };
        m_launcher->hide();
        layoutOverlays();
        Transition::fadeIn(m_launcher, motion, reduce);
    } else if (m_launcher && board) {
        m_launcher->setBoard(*board);
    }
}

void ContentViewWidgets::updatePalette() {
    // A palette is built each time it opens and goes when it closes.
    if (!m_view->showCommandPalette()) {
        if (m_palette) {
            CommandPaletteView *leaving = std::exchange(m_palette, nullptr);
            Transition::fadeOut(leaving, m_view->currentMotion(), m_theme->motion(),
                                [leaving] { leaving->deleteLater(); });
        }
        return;
    }
    if (m_palette)
        return;
    m_palette = new CommandPaletteView(m_theme, m_paletteSource.get(), m_view);
    m_palette->setObjectName(QStringLiteral("commandPalette"));
    ContentView *view = m_view;
    connect(m_palette, &CommandPaletteView::closed, view, [view] { view->setShowCommandPalette(false); });
    m_palette->hide();
    Transition::fadeIn(m_palette, m_view->currentMotion(), m_theme->motion());
    m_palette->raise();
}

void ContentViewWidgets::updateDeleteAlert() {
    const std::optional<CanvasBoard> &pending = m_view->pendingDeletion();
    if (!pending) {
        if (m_deleteAlert) {
            QMessageBox *alert = m_deleteAlert;
            m_deleteAlert = nullptr;
            alert->deleteLater();
        }
        return;
    }
    if (m_deleteAlert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete Board?"),
                                  QStringLiteral("This will permanently delete “") + pending->name +
                                      QStringLiteral("” and its cards. You cannot undo this action."),
                                  QMessageBox::NoButton, m_view);
    alert->setObjectName(QStringLiteral("deleteBoardAlert"));
    showPlainTexts(alert);
    QPushButton *remove = alert->addButton(QStringLiteral("Delete Board"), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The deletion cannot be undone: Return keeps the board, only a deliberate choice deletes it.
    alert->setDefaultButton(cancel);
    m_deleteAlert = alert;
    ContentView *view = m_view;
    connect(alert, &QMessageBox::finished, view,
            [view, alert, remove] { view->answerDeletion(alert->clickedButton() == remove); });
    alert->open();
}

} // namespace lirn
