/*
 * Runs a research launcher that shows either a searchable list of topics or the form of the chosen
 * one. The choice, query, highlighted row and focused field are the state; methods change them
 * first and then call rebuild() or rebuildContent(), which bring the widgets in line. Topics
 * depend on the selected canvas cards and the board's item count, so a choice that is no longer
 * available falls back to the list. Rebuilds can come from keys, the pointer or service signals,
 * so widgets still in use are kept where possible.
 */
#include "ui/drawer/AIStudioPanel.h"

#include "ai/AIProviderKind.h"
#include "ai/AISettingsStore.h"
#include "ai/page/WebCanvasCard.h"
#include "canvas/TldrawCanvasBridge.h"
#include "knowledge/KnowledgeAPI.h"
#include "research/OmbrelResearchService.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace lirn {

namespace {

// Keeps the order of the cards, so the same cards in another order count as a different selection.
QStringList shapeIDs(const QList<WebCanvasCard> &cards) {
    QStringList ids;
    for (const WebCanvasCard &card : cards)
        ids.append(card.shapeID);
    return ids;
}

} // namespace

// Sets up the lasting frame first, then the connections, then the first rebuild, which needs the
// content layout in place. The bridge, the research service, the AI settings and the theme may
// each be null; their connections are then left out.
AIStudioPanel::AIStudioPanel(const CanvasBoard &board, Services services, Theme *theme, QWidget *parent)
    : FloatingPanelSurface(theme, 18, parent, Shadow::none), m_board(board), m_services(services),
      m_theme(theme) {
    setObjectName(QStringLiteral("researchLauncher"));
    m_layout = new QVBoxLayout(this);
    // Clear of the hairline at the sides and of the rounded corners below, so that the list and
    // its scroll bar leave the panel's edge whole.
    m_layout->setContentsMargins(1, 0, 1, 12);
    m_layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(m_scroll);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(10);
    // Keeps the items at the top while the area is taller than them (during the spring).
    m_contentLayout->addStretch(1);
    m_scroll->setWidget(m_content);
    // After setWidget, which turns the content's fill on: the list lies on the panel.
    m_content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_theme)
        m_theme->styleScrollBar(m_scroll, PaletteColor::surfaceBackground);
    // Lets eventFilter() see the content's layout requests and refit the scroll area.
    m_content->installEventFilter(this);
    m_layout->addWidget(m_scroll);
    m_layout->addStretch(1);

    if (TldrawCanvasBridge *bridge = m_services.bridge) {
        // Recorded before connecting, so a first signal that reports the same cards does not reset
        // the panel.
        m_lastSelection = shapeIDs(bridge->selectedCards());
        connect(bridge, &TldrawCanvasBridge::selectedCardsChanged, this, [this] { selectionChanged(); });
        connect(bridge, &TldrawCanvasBridge::resultMixChanged, this, [this] { syncForm(); });
    }
    if (OmbrelResearchService *research = m_services.research)
        connect(research, &OmbrelResearchService::activeJobsChanged, this, [this] { rebuildJobs(); });
    if (AISettingsStore *ai = m_services.aiSettings) {
        // The braced list compiles only while the three signals share one signature. Provider and
        // key feed gate(), so a change can block or unblock the open form.
        for (auto signal : {&AISettingsStore::providerChanged, &AISettingsStore::apiKeyChanged,
                            &AISettingsStore::customBaseURLChanged})
            connect(ai, signal, this, [this] { rebuild(); });
    }
    if (m_theme)
        connect(m_theme, &Theme::changed, this, [this] {
            // These remember what the current widgets were built for. Without clearing them,
            // rebuildContent() would find the same topic or rows and keep widgets in the old
            // colours.
            m_formTopic.reset();
            m_summaryCards.reset();
            m_rowTopics.reset();
            rebuild();
        });
    rebuild();
    fitScrollArea(false);
}

AIStudioPanel::~AIStudioPanel() = default;

// Of the board's fields only cachedItemCount decides which topics are offered, so other changes
// are stored without a rebuild. The board is stored first because the rebuild reads it through
// availableTopics().
void AIStudioPanel::setBoard(const CanvasBoard &board) {
    const bool countChanged = board.cachedItemCount != m_board.cachedItemCount;
    m_board = board;
    if (countChanged)
        rebuild();
}

// Without a bridge the selection counts as empty, and only the board's item count is left to
// decide.
QList<ResearchAction> AIStudioPanel::availableTopics() const {
    const QList<WebCanvasCard> none;
    return availableResearchTopics(m_services.bridge ? m_services.bridge->selectedCards() : none,
                                   m_board.cachedItemCount);
}

QList<ResearchAction> AIStudioPanel::matchingTopics() const {
    return matchingResearchTopics(availableTopics(), m_query);
}

// The two attach actions and the library start at once; any other topic opens its form through
// setChoice().
void AIStudioPanel::pick(ResearchAction topic) {
    if (topic == ResearchAction::attachCluster || topic == ResearchAction::attachKeySongs) {
        run(topic);
    } else if (topic == ResearchAction::library) {
        run(topic);
    } else {
        setChoice(topic);
    }
}

// The index can lie past the end when the topics have shrunk since it was set, or when nothing
// matches; the key press then does nothing.
void AIStudioPanel::submitSelection() {
    const QList<ResearchAction> rows = matchingTopics();
    if (m_index < 0 || m_index >= rows.size())
        return;
    pick(rows.at(m_index));
}

// Undoes one layer per call. With a form open over the query "jazz", the first call closes the
// form, the second clears the query and the third calls onClose.
void AIStudioPanel::handleExit() {
    if (m_choice) {
        setChoice(std::nullopt);
    } else if (!m_query.isEmpty()) {
        setQuery(QString());
    } else if (onClose) {
        onClose();
    }
}

// Only asks the page to drop its selection; the panel itself resets in selectionChanged() once the
// bridge reports the change. The ?. operators make the script do nothing when the page lacks the
// object or the function.
void AIStudioPanel::useBoard() {
    if (m_services.bridge && m_services.bridge->webView())
        m_services.bridge->runScript(QStringLiteral("window.lirnBridge?.clearResearchSelection?.()"));
}

void AIStudioPanel::setQuery(const QString &query) {
    if (query == m_query)
        return;
    // Stored before the field is updated: setText() emits textChanged, which calls setQuery()
    // again, and that inner call must find the query equal and stop.
    m_query = query;
    // The old position means nothing in the new matches, so the highlight returns to the top.
    m_index = 0;
    if (m_search && m_search->text() != query)
        m_search->setText(query);
    rebuildContent();
}

// The index is taken as given, so callers clamp it. Scrolling comes after the rebuild because the
// rebuild may replace the row widgets.
void AIStudioPanel::setIndex(int index) {
    if (index == m_index)
        return;
    m_index = index;
    rebuildContent();
    if (m_index >= 0 && m_index < m_rows.size())
        m_scroll->ensureWidgetVisible(m_rows.at(m_index), 0, 0);
}

// Passing nullopt returns to the list. The query is left alone, so the list comes back filtered as
// it was. The focus is cleared because it belongs to the previous form.
void AIStudioPanel::setChoice(std::optional<ResearchAction> topic) {
    const bool changed = topic != m_choice;
    m_choice = topic;
    m_focus.reset();
    rebuild();
    fitScrollArea(changed);
}

// Without a settings store both provider conditions are false. The environment is read on each
// call, so the answer is not cached here.
ResearchTopicGate AIStudioPanel::gate(ResearchAction topic) const {
    AISettingsStore *ai = m_services.aiSettings;
    const bool configured = ai && ai->isConfigured();
    const bool webSearch = ai && aiProviderHasWebSearch(ai->provider());
    const bool shared = KnowledgeAPI::baseURL(QProcessEnvironment::systemEnvironment()).has_value();
    return researchTopicGate(topic, configured, webSearch, shared);
}

// Only scene and curate need typed text, and text made of blanks alone counts as empty. Other
// topics are never held back by this test.
bool AIStudioPanel::promptEmpty(ResearchAction topic) const {
    if (topic == ResearchAction::scene)
        return m_scene.trimmed().isEmpty();
    if (topic == ResearchAction::curate)
        return m_curatePrompt.trimmed().isEmpty();
    return false;
}

// Empty when no form can be shown; rebuildContent() then falls back to the submit field.
QList<ResearchFormField> AIStudioPanel::focusOrder() const {
    if (!m_choice || !availableTopics().contains(*m_choice))
        return {};
    return researchFormFocusOrder(*m_choice, gate(*m_choice));
}

// The text depends on why the gate is closed: with no configured provider it asks for a key,
// otherwise it names the providers to switch to.
QString AIStudioPanel::blockedText() const {
    if (!m_choice || !gate(*m_choice).blocked)
        return {};
    const bool configured = m_services.aiSettings && m_services.aiSettings->isConfigured();
    return configured ? tr("Web research requires Gemini, Anthropic or OpenRouter.")
                      : tr("Add an API key to start research.");
}

// Called only through the bridge's signal, so the bridge is not null here. The signal may repeat
// the same cards, and resetting then would throw away an open form.
void AIStudioPanel::selectionChanged() {
    const QStringList now = shapeIDs(m_services.bridge->selectedCards());
    if (now == m_lastSelection)
        return;
    m_lastSelection = now;
    m_choice.reset();
    m_focus.reset();
    m_index = 0;
    // Cleared before the field, so that the textChanged from m_search->clear() finds an equal
    // query and does not cause a rebuild of its own.
    m_query.clear();
    if (m_search)
        m_search->clear();
    rebuild();
}

void AIStudioPanel::rebuild() {
    rebuildHead();
    rebuildContent();
    rebuildJobs();
}

// Swaps between the search row and the form's title bar. While the mode stays the same the head is
// kept, so a board update in the middle of typing does not take away the field with its cursor and
// focus.
void AIStudioPanel::rebuildHead() {
    const bool formMode = m_choice && availableTopics().contains(*m_choice);
    const bool searchShown = m_search != nullptr;
    if (m_head && searchShown == !formMode)
        return;
    delete m_head;
    m_head = nullptr;
    // The field was a child of the deleted head. A null m_search also tells the other methods that
    // the form header is showing.
    m_search = nullptr;
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    // The head's row, then a 1-point line under it (the search field's, or the form header's divider).
    auto *head = new QWidget(this);
    auto *stack = new QVBoxLayout(head);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *bar = new QWidget(head);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    if (formMode) {
        auto *back = new QPushButton(head);
        back->setObjectName(QStringLiteral("back"));
        back->setFlat(true);
        back->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("chevron.left"), secondary, QSize(14, 14))));
        back->setToolTip(tr("Back"));
        back->setFocusPolicy(Qt::NoFocus);
        connect(back, &QPushButton::clicked, this, [this] { setChoice(std::nullopt); });
        auto *title = new QLabel(researchTopicTitle(*m_choice), head);
        title->setObjectName(QStringLiteral("formTitle"));
        QFont font = title->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        auto *close = new QPushButton(head);
        close->setObjectName(QStringLiteral("close"));
        close->setFlat(true);
        close->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("xmark"), secondary, QSize(14, 14))));
        close->setToolTip(tr("Close"));
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QPushButton::clicked, this, [this] {
            if (onClose)
                onClose();
        });
        row->addWidget(back);
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(close);
    } else {
        auto *icon = new QLabel(head);
        icon->setPixmap(SymbolImages::pixmap(QStringLiteral("safari"), secondary, QSize(16, 16)));
        m_search = new QLineEdit(head);
        m_search->setObjectName(QStringLiteral("researchSearch"));
        m_search->setFrame(false);
        m_search->setPlaceholderText(tr("What would you like to explore?"));
        QFont fieldFont = m_search->font();
        fieldFont.setPixelSize(14);
        m_search->setFont(fieldFont);
        // Set before textChanged is connected, so restoring the query does not start a rebuild
        // inside this one.
        m_search->setText(m_query);
        m_search->installEventFilter(this);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
        auto *hint = new QLabel(QStringLiteral("ESC"), head);
        hint->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(cssColor(secondary)));
        row->addWidget(icon);
        row->addWidget(m_search, 1);
        row->addWidget(hint);
    }
    stack->addWidget(bar);
    auto *line = new QWidget(head);
    line->setObjectName(QStringLiteral("headLine"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window,
                         m_theme ? m_theme->color(PaletteColor::hairline) : QColor(0, 0, 0, 28));
    line->setPalette(linePalette);
    stack->addWidget(line);
    m_head = head;
    m_layout->insertWidget(0, head);
    if (m_search)
        m_search->setFocus();
}

// Fills the area under the head with the form or the topic list, replacing the body only when what
// it shows has changed.
void AIStudioPanel::rebuildContent() {
    const bool formMode = m_choice && availableTopics().contains(*m_choice);
    const int pad = m_choice ? 16 : 10;
    m_contentLayout->setContentsMargins(pad, pad, pad, pad);
    const QColor accent = m_theme ? m_theme->color(PaletteColor::accentInk) : QColor(0, 143, 213);
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    const QColor primary = m_theme ? m_theme->color(PaletteColor::textPrimary) : QColor(Qt::black);

    // Has to run first: the body goes below the summary, at index 1 when there is one and 0
    // otherwise. Either way the stretch stays last.
    rebuildSummary();

    if (formMode) {
        const ResearchTopicGate g = gate(*m_choice);
        // The form is built anew only for another topic or another gate result; otherwise
        // syncForm() updates it in place, so its fields are not replaced under the user.
        if (!m_body || m_formTopic != m_choice || m_formBlocked != g.blocked ||
            m_formShared != g.sharedOnly) {
            delete m_body;
            m_rows.clear();
            m_rowTopics.reset();
            m_formTopic = m_choice;
            m_formBlocked = g.blocked;
            m_formShared = g.sharedOnly;
            m_body = buildForm(*m_choice);
            m_contentLayout->insertWidget(m_summary ? 1 : 0, m_body);
            // A new form starts at the first field of its focus order, or at submit when that
            // order is empty.
            m_focus = focusOrder().value(0, ResearchFormField::submit);
            applyFocus();
        }
        syncForm();
        return;
    }

    // The topic list. A press on a row must reach its release: while a row is held the list
    // stays as it is, and a list that shows the same topics keeps its rows and only moves the
    // highlight (the pointer entering a row rebuilds, and so does a board update).
    m_formTopic.reset();
    const QList<ResearchAction> rows = matchingTopics();
    const bool held = std::any_of(m_rows.cbegin(), m_rows.cend(), [](QWidget *row) {
        auto *button = qobject_cast<QPushButton *>(row);
        return button && button->isDown();
    });
    if (held) {
        m_rowsStale = true;
        return;
    }
    // Equal topics mean one widget per topic in the same order, so both lists can be walked with
    // one position. The stale flag forces a full build after an update was put off.
    if (m_body && m_rowTopics == rows && !m_rowsStale) {
        for (int position = 0; position < m_rows.size(); ++position)
            styleTopicRow(m_rows.at(position), rows.at(position), position == m_index);
        return;
    }
    m_rowsStale = false;
    m_rowTopics = rows;
    delete m_body;
    // These are plain pointers to children of the body just deleted, so they must go with it.
    m_rows.clear();
    m_fieldWidgets.clear();
    m_body = new QWidget(m_content);
    m_body->setObjectName(QStringLiteral("topicList"));
    auto *list = new QVBoxLayout(m_body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(1);
    if (rows.isEmpty()) {
        auto *none = new QLabel(tr("No matching actions"), m_body);
        none->setObjectName(QStringLiteral("noMatches"));
        none->setContentsMargins(10, 10, 10, 10);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(secondary)));
        list->addWidget(none, 0, Qt::AlignHCenter);
    }
    for (int position = 0; position < rows.size(); ++position) {
        const ResearchAction topic = rows.at(position);
        auto *button = new QPushButton(m_body);
        button->setObjectName(QStringLiteral("topicRow"));
        button->setProperty("topicTitle", researchTopicTitle(topic));
        // A click leaves the keyboard focus in the search field, where the arrow keys are handled.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(34);
        auto *line = new QHBoxLayout(button);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(10);
        auto *icon = new QLabel(button);
        icon->setPixmap(SymbolImages::pixmap(researchTopicIcon(topic), accent, QSize(16, 16)));
        icon->setFixedWidth(18);
        auto *title = new QLabel(researchTopicTitle(topic), button);
        // Inside a button with a style sheet the label gets no palette of the window's: its
        // colour is given.
        title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(primary)));
        auto *trail = new QLabel(button);
        trail->setObjectName(QStringLiteral("trail"));
        // The labels cover the button; without this they would receive the presses in its place.
        for (QLabel *part : {icon, title, trail})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        line->addWidget(title);
        line->addStretch(1);
        line->addWidget(trail);
        // Comes after the trail label is created, because styleTopicRow() finds it by name.
        styleTopicRow(button, topic, position == m_index);
        button->installEventFilter(this);
        // Read back in eventFilter() to learn which row the pointer entered.
        button->setProperty("position", position);
        connect(button, &QPushButton::clicked, this, [this, topic] { pick(topic); });
        // A change that came while the row was held shows once it is let go.
        connect(button, &QPushButton::released, this, [this] {
            // Queued because released() is emitted before clicked(): rebuilding at once would
            // delete the button before its click reached pick().
            if (m_rowsStale)
                QMetaObject::invokeMethod(
                    this, [this] { rebuildContent(); }, Qt::QueuedConnection);
        });
        m_rows.append(button);
        list->addWidget(button);
    }
    m_contentLayout->insertWidget(m_summary ? 1 : 0, m_body);
}

void AIStudioPanel::styleTopicRow(QWidget *row, ResearchAction topic, bool highlighted) const {
    const QColor wash = m_theme ? m_theme->color(PaletteColor::accentWash) : QColor(0, 143, 213, 28);
    const QColor tertiary = m_theme ? m_theme->color(PaletteColor::textTertiary) : QColor(Qt::gray);
    row->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 6px; text-align: left;"
                       " padding: 0 10px; font-size: 13px; font-weight: 500; background: %1; }")
            .arg(highlighted ? cssColor(wash) : QStringLiteral("transparent")));
    // The highlighted row shows the return symbol whatever its topic. Of the others, the two
    // attach actions show a plus and the rest a chevron.
    const QString trailing =
        highlighted ? QStringLiteral("return")
        : topic == ResearchAction::attachCluster || topic == ResearchAction::attachKeySongs
            ? QStringLiteral("plus")
            : QStringLiteral("chevron.right");
    if (auto *trail = row->findChild<QLabel *>(QStringLiteral("trail")))
        trail->setPixmap(SymbolImages::pixmap(trailing, tertiary, QSize(10, 10)));
}

// Serves several watched objects: the content widget for its size, topic rows for the pointer,
// form fields for focus, and the search field for keys. Returning false lets the event go on to
// its target, while true ends it here.
bool AIStudioPanel::eventFilter(QObject *watched, QEvent *event) {
    // Every layout change of the content is measured again.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        fitScrollArea(false);
        return false;
    }
    if (event->type() == QEvent::Enter && watched->property("position").isValid()) {
        const int position = watched->property("position").toInt();
        // The row under the pointer takes the highlight; rebuilding the list later keeps it.
        if (position != m_index) {
            // Set directly and not through setIndex(), so hovering does not scroll the list. The
            // rebuild is queued because it may delete the row whose event is still being handled.
            m_index = position;
            QMetaObject::invokeMethod(
                this, [this] { rebuildContent(); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched->property("formField").isValid()) {
        const auto field = static_cast<ResearchFormField>(watched->property("formField").toInt());
        // Skipped when the focus is already recorded, so giving focus to the current field does
        // not sync again.
        if (m_focus != field) {
            m_focus = field;
            syncForm();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return FloatingPanelSurface::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_search) {
        const int count = static_cast<int>(matchingTopics().size());
        switch (key->key()) {
        case Qt::Key_Down:
            // Stops at the ends without wrapping: with 5 rows, Down at index 4 gives min(5, 4) =
            // 4. With no rows the inner max turns -1 into 0.
            setIndex(std::min(m_index + 1, std::max(count - 1, 0)));
            return true;
        case Qt::Key_Up:
            setIndex(std::max(m_index - 1, 0));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            submitSelection();
            return true;
        case Qt::Key_Escape:
            handleExit();
            return true;
        default:
            // Other keys go on to the field, so typing still works.
            return false;
        }
    }
    return handleFormKey(key);
}

// Receives keys that reach the panel itself. Escape is taken first, so here it always steps back
// and never reaches handleFormKey().
void AIStudioPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        handleExit();
        return;
    }
    if (handleFormKey(event))
        return;
    FloatingPanelSurface::keyPressEvent(event);
}

} // namespace lirn
