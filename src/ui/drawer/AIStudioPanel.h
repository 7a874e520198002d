#pragma once

#include "ai/page/WebCanvasCard.h"
#include "research/CurateCountOption.h"
#include "store/CanvasBoard.h"
#include "ui/drawer/ResearchTopics.h"
#include "ui/window/FloatingPanelSurface.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace lirn {

class AISettingsStore;
class LirnArtworkSchemeHandler;
class MusicService;
class OmbrelResearchService;
class StoreContext;
class Theme;
class TldrawCanvasBridge;

/// The research launcher, the drawer's "Research" page: a searchable list of the research
/// topics that fit the canvas selection, each topic's form, a summary of the selected cards
/// and one row per running research job, on the floating panel surface the settings page has
/// (without its shadow, so that it fades in and out), so that its edge shows over the board in
/// either appearance. It is made for one board and
/// starts from its defaults each time it is made; the research service registers every job it
/// starts.
///
/// Definitions: AIStudioPanel.cpp (state, list, keys), AIStudioPanel_Form.cpp (the forms),
/// AIStudioPanel_Run.cpp (running a topic), AIStudioPanel_Summary.cpp (the selection summary,
/// the job rows, the scroll area's height).
class AIStudioPanel : public FloatingPanelSurface {
    Q_OBJECT
public:
    struct Services {
        TldrawCanvasBridge *bridge = nullptr;
        MusicService *music = nullptr;
        OmbrelResearchService *research = nullptr;
        AISettingsStore *aiSettings = nullptr;
        /// The knowledge store's context, for the influence research.
        StoreContext *knowledge = nullptr;
        /// The canvas's artwork handler, for the selected cards' thumbnails.
        LirnArtworkSchemeHandler *artwork = nullptr;
    };

    AIStudioPanel(const CanvasBoard &board, Services services, Theme *theme, QWidget *parent = nullptr);
    ~AIStudioPanel() override;

    /// Switches the drawer to its settings page (a blocked form's button).
    std::function<void()> onOpenSettings;
    /// Hides the drawer.
    std::function<void()> onClose;
    /// Names a board still bearing its placeholder name after a curation prompt.
    std::function<void(const QString &prompt)> onDraftRename;

    /// The board's stored card count may change while the panel shows.
    void setBoard(const CanvasBoard &board);
    QUuid boardID() const { return m_board.id; }

    QList<ResearchAction> availableTopics() const;
    QList<ResearchAction> matchingTopics() const;
    /// What a click on a row or Return in the search field does with a topic.
    void pick(ResearchAction topic);
    /// Return in the search field: picks the highlighted row.
    void submitSelection();
    /// Escape: back to the list, then clear the query, then close.
    void handleExit();
    /// Closes the drawer and hands the topic's work on.
    void run(ResearchAction topic);
    /// Clears the page's research selection.
    void useBoard();

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int index() const { return m_index; }
    void setIndex(int index);
    std::optional<ResearchAction> choice() const { return m_choice; }
    void setChoice(std::optional<ResearchAction> topic);
    /// The form's controls for the chosen topic (empty in the list).
    QList<ResearchFormField> focusOrder() const;
    std::optional<ResearchFormField> focusField() const { return m_focus; }
    void setFocusField(std::optional<ResearchFormField> field);
    /// The chosen topic is blocked with the current settings.
    ResearchTopicGate gate(ResearchAction topic) const;
    /// The prompt of a prompt topic is empty after trimming.
    bool promptEmpty(ResearchAction topic) const;

    QString scene() const { return m_scene; }
    void setScene(const QString &text);
    QString curatePrompt() const { return m_curatePrompt; }
    void setCuratePrompt(const QString &text);
    CurateCountOption curateCountOption() const { return m_countOption; }
    void setCurateCountOption(CurateCountOption option);
    int passCount() const { return m_passCount; }
    void setPassCount(int passes);
    int bridgeStepCount() const { return m_stepCount; }
    void setBridgeStepCount(int steps);
    bool refreshSaved() const { return m_refresh; }
    void setRefreshSaved(bool refresh);

    /// The one-line message of a blocked form ("Add an API key to start research." …); empty
    /// when the chosen topic is not blocked.
    QString blockedText() const;
    /// The selection summary's label ("A · B", "5 selected"); empty with nothing selected.
    QString selectionLabel() const;

    /// The height of the scroll content, padding included, as last measured.
    int contentHeight() const { return m_contentHeight; }
    /// The height the scroll area settles at: the content's, at most 340.
    int scrollHeight() const;

signals:
    /// The panel's preferred height changed (the list or form grew or shrank).
    void preferredHeightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildHead();
    void rebuildContent();
    void rebuildJobs();
    void rebuildSummary();
    /// A topic row's fill and trailing symbol, highlighted or not.
    void styleTopicRow(QWidget *row, ResearchAction topic, bool highlighted) const;
    /// Measures the content and fits the scroll area to it, following the spring when asked.
    void fitScrollArea(bool animated);
    QWidget *buildForm(ResearchAction topic);
    QWidget *buildOptionRow(const QString &label, const QStringList &values, std::function<void(int)> choose,
                            ResearchFormField field);
    void syncForm();
    void applyFocus();
    void selectionChanged();
    bool moveFocus(int step);
    bool handleFormKey(QKeyEvent *event);

    CanvasBoard m_board;
    Services m_services;
    Theme *m_theme;
    QString m_scene;
    QString m_curatePrompt;
    CurateCountOption m_countOption = CurateCountOption::automatic;
    int m_passCount = 2;
    int m_stepCount = 3;
    std::optional<ResearchAction> m_choice;
    QString m_query;
    int m_index = 0;
    std::optional<ResearchFormField> m_focus;
    bool m_refresh = false;
    QStringList m_lastSelection;
    // The form shown, and what it was built for, so typing does not rebuild it.
    std::optional<ResearchAction> m_formTopic;
    bool m_formBlocked = false;
    bool m_formShared = false;

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_head = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_summary = nullptr;
    // The cards the summary shows, so it is rebuilt (and its artwork fetched) only when they change.
    std::optional<QList<WebCanvasCard>> m_summaryCards;
    int m_contentHeight = 340;
    QVariantAnimation *m_heightAnimation = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_jobs = nullptr;
    QHash<int, QWidget *> m_fieldWidgets;
    QList<QWidget *> m_rows;
    // The topics the rows show, and whether a change waits for a held row to be let go.
    std::optional<QList<ResearchAction>> m_rowTopics;
    bool m_rowsStale = false;
    QPointer<QPushButton> m_submit;
    QPointer<QLineEdit> m_prompt;
};

} // namespace lirn
