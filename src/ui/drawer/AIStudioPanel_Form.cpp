// The research launcher's forms: option rows, the prompt field, the action button and the
// keyboard (arrows and Tab move between controls, left and right change a row's value, Space
// flips the switch, Return runs the topic once).

#include "ai/page/CurateEntityMix.h"
#include "canvas/TldrawCanvasBridge.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

// A chip passes on its position, not its value, so this list must match the Depth labels in
// buildForm() in order and length. "Deep" is chip 2, and depthValues.at(2) stores 3 passes.
const QList<int> depthValues = {1, 2, 3};
// Parallel to the labels "2" to "5" of the Steps row: chip 1 reads "3" and stores
// stepValues.at(1), which is 3, the panel's starting value.
const QList<int> stepValues = {2, 3, 4, 5};

// Tells the chip rows from the prompt, the switch and the button. syncForm() styles just these
// fields and Left/Right act on them alone. The key handler's inner switch treats whatever is left
// over as steps, so a field added here needs its own case there.
bool isOptionRow(ResearchFormField field) {
    return field == ResearchFormField::results || field == ResearchFormField::count ||
           field == ResearchFormField::depth || field == ResearchFormField::steps;
}

} // namespace

// Returns a row without a parent; the layout it is added to gives it one. The callback receives
// the chip's index, and its owner turns that into a value. No chip is marked as selected here, so
// syncForm() has to run once the row is registered.
QWidget *AIStudioPanel::buildOptionRow(const QString &label, const QStringList &values,
                                       std::function<void(int)> choose, ResearchFormField field) {
    auto *row = new QWidget();
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *title = new QLabel(label, row);
    title->setFixedWidth(62);
    // A style sheet's text colour is the platform's unless it names one: black, in dark too.
    const QColor ink = m_theme ? m_theme->color(PaletteColor::textPrimary) : QColor(Qt::black);
    title->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 500; color: %1;").arg(ink.name(QColor::HexArgb)));
    auto *group = new QFrame(row);
    group->setObjectName(QStringLiteral("optionGroup"));
    // The same number keys the frame in m_fieldWidgets, so a watched widget can be traced back to
    // its field.
    group->setProperty("formField", static_cast<int>(field));
    // The whole row is one focus stop, and its chips take no focus, so moving through the form
    // goes from row to row rather than from chip to chip.
    group->setFocusPolicy(Qt::StrongFocus);
    group->installEventFilter(this);
    auto *chips = new QHBoxLayout(group);
    chips->setContentsMargins(3, 3, 3, 3);
    chips->setSpacing(2);
    for (int i = 0; i < values.size(); ++i) {
        auto *chip = new QPushButton(values.at(i), group);
        chip->setObjectName(QStringLiteral("optionChip"));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setMinimumHeight(26);
        // A click flips a checkable button by itself, even the chip already selected. The callback
        // therefore has to end in syncForm(), which sets each chip's checked state from the stored
        // value again.
        chip->setCheckable(true);
        chip->setProperty("valueIndex", i);
        connect(chip, &QPushButton::clicked, this, [this, choose, i, field] {
            // The value goes first, and its callback does the redraw: setFocusField() returns at
            // once when this row already has the focus, so it can't be relied on to refresh the
            // chips.
            choose(i);
            setFocusField(field);
        });
        chips->addWidget(chip, 1);
    }
    // The chips' look follows the value in syncForm().
    m_fieldWidgets.insert(static_cast<int>(field), group);
    line->addWidget(title);
    line->addWidget(group, 1);
    return row;
}

// Builds the form for one topic and one gate state. A blocked form gets just the message and a
// button to the settings, so a change of gate needs a new form, not a sync. The caller places the
// returned widget; the chips get their look from syncForm(), which does nothing until m_formTopic
// is set.
QWidget *AIStudioPanel::buildForm(ResearchAction topic) {
    // The map holds plain pointers that are not cleared when a form is deleted, so the previous
    // form's entries must go before new ones are added. A field the new topic lacks would
    // otherwise still lead to an old widget.
    m_fieldWidgets.clear();
    m_submit = nullptr;
    m_prompt = nullptr;
    const ResearchTopicGate g = gate(topic);
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    const QString secondaryCss = QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb));
    auto *form = new QWidget(m_content);
    form->setObjectName(QStringLiteral("actionForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto addText = [&](const QString &text, const QString &name) {
        auto *label = new QLabel(text, form);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setStyleSheet(secondaryCss);
        column->addWidget(label);
    };

    if (g.blocked) {
        addText(blockedText(), QStringLiteral("blockedText"));
    } else {
        if (isPromptTopic(topic)) {
            m_prompt = new QLineEdit(form);
            m_prompt->setObjectName(QStringLiteral("promptField"));
            m_prompt->setPlaceholderText(topic == ResearchAction::scene
                                             ? tr("Bristol, 1988–1998")
                                             : tr("Describe a sound, era or listening journey"));
            m_prompt->setText(topic == ResearchAction::scene ? m_scene : m_curatePrompt);
            m_prompt->setFrame(false);
            m_prompt->setTextMargins(12, 12, 12, 12);
            const QColor fill = m_theme ? m_theme->color(PaletteColor::controlFill) : QColor(240, 242, 246);
            m_prompt->setStyleSheet(QStringLiteral("QLineEdit#promptField { background: %1; border: none;"
                                                   " border-radius: 10px; }")
                                        .arg(fill.name(QColor::HexArgb)));
            m_prompt->setProperty("formField", static_cast<int>(ResearchFormField::prompt));
            m_prompt->installEventFilter(this);
            // textEdited fires for the user's typing but not for setText(), so filling the field
            // here or in syncForm() does not call the setters back.
            connect(m_prompt, &QLineEdit::textEdited, this, [this, topic](const QString &text) {
                if (topic == ResearchAction::scene)
                    setScene(text);
                else
                    setCuratePrompt(text);
            });
            m_fieldWidgets.insert(static_cast<int>(ResearchFormField::prompt), m_prompt);
            column->addWidget(m_prompt);
        }
        // The option rows are built from the keyboard order, so a row appears just when the arrows
        // can reach it.
        const QList<ResearchFormField> order = researchFormFocusOrder(topic, g);
        if (order.contains(ResearchFormField::results)) {
            QStringList labels;
            // The labels follow the order of allCurateEntityMixes(), which the callback and
            // syncForm() index as well; sorting or filtering them here alone would make a chip
            // choose another mix.
            for (CurateEntityMix mix : allCurateEntityMixes())
                labels.append(curateEntityMixRawValue(mix));
            column->addWidget(buildOptionRow(
                tr("Results"), labels,
                [this](int i) {
                    if (m_services.bridge)
                        m_services.bridge->setResultMix(allCurateEntityMixes().at(i));
                    // The mix lives in the bridge and not in a panel member, so no setter of the
                    // panel redraws the row. Without a bridge the click changes nothing, and this
                    // call returns the mark to the first chip.
                    syncForm();
                },
                ResearchFormField::results));
        }
        if (order.contains(ResearchFormField::count)) {
            QStringList labels;
            for (CurateCountOption option : allCurateCountOptions())
                labels.append(rawValue(option));
            column->addWidget(buildOptionRow(
                tr("Items"), labels, [this](int i) { setCurateCountOption(allCurateCountOptions().at(i)); },
                ResearchFormField::count));
        }
        if (g.sharedOnly)
            addText(tr("Powered by Lirn shared research. Add your own key in Settings for custom curation."),
                    QStringLiteral("sharedNote"));
        // The refresh switch comes with the depth row and has no test of its own: a topic whose
        // order lists refresh but not depth would get no switch.
        if (order.contains(ResearchFormField::depth)) {
            column->addWidget(buildOptionRow(
                tr("Depth"), {tr("Quick"), tr("Standard"), tr("Deep")},
                [this](int i) { setPassCount(depthValues.at(i)); }, ResearchFormField::depth));
            auto *toggle = new QCheckBox(tr("Refresh saved research"), form);
            toggle->setObjectName(QStringLiteral("refreshSwitch"));
            // Set before the signal is connected, so building the form does not count as a change
            // by the user.
            toggle->setChecked(m_refresh);
            toggle->setProperty("formField", static_cast<int>(ResearchFormField::refresh));
            toggle->installEventFilter(this);
            connect(toggle, &QCheckBox::toggled, this, [this](bool on) { setRefreshSaved(on); });
            m_fieldWidgets.insert(static_cast<int>(ResearchFormField::refresh), toggle);
            column->addWidget(toggle);
        }
        if (order.contains(ResearchFormField::steps))
            column->addWidget(buildOptionRow(
                tr("Steps"),
                {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
                [this](int i) { setBridgeStepCount(stepValues.at(i)); }, ResearchFormField::steps));
        if (topic == ResearchAction::missing)
            addText(tr("Find credits, samples, covers and influences between existing cards."),
                    QStringLiteral("explanation"));
        if (topic == ResearchAction::liner)
            addText(tr("Write liner notes with a listening order and available sources."),
                    QStringLiteral("explanation"));
    }

    // The footer: the keyboard hint and the action button.
    auto *footer = new QWidget(form);
    auto *line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 4, 0, 0);
    if (researchFormFocusOrder(topic, g).size() >= 2) {
        auto *hint = new QLabel(QStringLiteral("↑ ↓  Move     ← →  Change"), footer);
        hint->setObjectName(QStringLiteral("keyboardHint"));
        hint->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;")
                                .arg((m_theme ? m_theme->color(PaletteColor::textTertiary) : QColor(Qt::gray))
                                         .name(QColor::HexArgb)));
        line->addWidget(hint);
    }
    line->addStretch(1);
    m_submit = new QPushButton(g.blocked ? tr("Open Settings") : researchTopicActionLabel(topic), footer);
    m_submit->setObjectName(QStringLiteral("submit"));
    // The title, then the Return symbol after it.
    m_submit->setLayoutDirection(Qt::RightToLeft);
    m_submit->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("return"), secondary, QSize(11, 11))));
    m_submit->setFocusPolicy(Qt::StrongFocus);
    // Not a default button: Return is handled once, by the panel.
    m_submit->setAutoDefault(false);
    m_submit->setDefault(false);
    m_submit->setProperty("formField", static_cast<int>(ResearchFormField::submit));
    m_submit->installEventFilter(this);
    // Copied into the handler, which outlives the local gate. The button's action thus stays the
    // one its title was chosen for, until the form is rebuilt.
    const bool blocked = g.blocked;
    connect(m_submit, &QPushButton::clicked, this, [this, topic, blocked] {
        if (blocked) {
            // The callback is optional, and calling an empty std::function throws.
            if (onOpenSettings)
                onOpenSettings();
        } else {
            run(topic);
        }
    });
    m_fieldWidgets.insert(static_cast<int>(ResearchFormField::submit), m_submit);
    line->addWidget(m_submit);
    column->addWidget(footer);
    return form;
}

// Carries state one way, from the members and the bridge to the widgets already built. Every
// setter below ends here, so it must stay cheap, keep the widgets, and be harmless when repeated
// with nothing changed.
void AIStudioPanel::syncForm() {
    if (!m_formTopic)
        return;
    const ResearchAction topic = *m_formTopic;
    const QColor accent = m_theme ? m_theme->color(PaletteColor::accentInk) : QColor(0, 143, 213);
    const QColor wash = m_theme ? m_theme->color(PaletteColor::accentWash) : QColor(0, 143, 213, 28);
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    const QColor fill = m_theme ? m_theme->color(PaletteColor::controlFill) : QColor(240, 242, 246);
    // Gives the position of the stored value among the row's chips, or -1 when it is not one of
    // them, which leaves every chip unmarked. With m_passCount at 2 the index is 1, "Standard";
    // with 4 it is -1.
    auto selectedIndex = [this](ResearchFormField field) -> int {
        switch (field) {
        case ResearchFormField::results:
            return m_services.bridge
                       ? static_cast<int>(allCurateEntityMixes().indexOf(m_services.bridge->resultMix()))
                       : 0;
        case ResearchFormField::count:
            return static_cast<int>(allCurateCountOptions().indexOf(m_countOption));
        case ResearchFormField::depth:
            return static_cast<int>(depthValues.indexOf(m_passCount));
        case ResearchFormField::steps:
            return static_cast<int>(stepValues.indexOf(m_stepCount));
        default:
            return -1;
        }
    };
    for (auto it = m_fieldWidgets.cbegin(); it != m_fieldWidgets.cend(); ++it) {
        const auto field = static_cast<ResearchFormField>(it.key());
        if (!isOptionRow(field))
            continue;
        QWidget *group = it.value();
        // The border keeps its one pixel and merely turns transparent without focus, so the row
        // does not change size as the focus moves. An empty m_focus equals no field, so then no
        // row is outlined.
        group->setStyleSheet(QStringLiteral("QFrame#optionGroup { background: %1; border-radius: 10px;"
                                            " border: 1px solid %2; }")
                                 .arg(fill.name(QColor::HexArgb), m_focus == field
                                                                      ? accent.name(QColor::HexArgb)
                                                                      : QStringLiteral("transparent")));
        const int selected = selectedIndex(field);
        for (QPushButton *chip : group->findChildren<QPushButton *>()) {
            const bool on = chip->property("valueIndex").toInt() == selected;
            chip->setChecked(on);
            chip->setStyleSheet(
                QStringLiteral(
                    "QPushButton { border: none; border-radius: 7px; font-size: 12px; font-weight: %1;"
                    " color: %2; background: %3; }")
                    .arg(on ? QStringLiteral("600") : QStringLiteral("400"),
                         (on ? accent : secondary).name(QColor::HexArgb),
                         on ? wash.name(QColor::HexArgb) : QStringLiteral("transparent")));
        }
    }
    // A blocked form's button stays enabled because it opens the settings, which needs no prompt.
    if (m_submit)
        m_submit->setEnabled(gate(topic).blocked || !promptEmpty(topic));
    if (m_prompt) {
        const QString text = topic == ResearchAction::scene ? m_scene : m_curatePrompt;
        // setText() moves the cursor to the end and drops the undo history, so it is skipped when
        // the text already matches, as it does after each typed letter.
        if (m_prompt->text() != text)
            m_prompt->setText(text);
    }
    // A form without the switch yields a null pointer here and is passed over. The comparison also
    // ends the loop through toggled and setRefreshSaved(): the nested call finds the box and
    // m_refresh equal.
    if (auto *toggle =
            qobject_cast<QCheckBox *>(m_fieldWidgets.value(static_cast<int>(ResearchFormField::refresh))))
        if (toggle->isChecked() != m_refresh)
            toggle->setChecked(m_refresh);
}

// Gives the keyboard focus to the widget of m_focus and scrolls it into view. A field with no
// widget in the current form is ignored, and m_focus keeps its value.
void AIStudioPanel::applyFocus() {
    if (!m_focus)
        return;
    if (QWidget *widget = m_fieldWidgets.value(static_cast<int>(*m_focus))) {
        widget->setFocus(Qt::OtherFocusReason);
        m_scroll->ensureWidgetVisible(widget, 0, 0);
    }
}

void AIStudioPanel::setFocusField(std::optional<ResearchFormField> field) {
    if (field == m_focus)
        return;
    // Stored before the widget gets the focus, since applyFocus() reads it and a nested call for
    // the same field, made while the focus moves, then returns at the check above. An empty field
    // removes the outline but leaves the widget's own focus where it is.
    m_focus = field;
    applyFocus();
    syncForm();
}

bool AIStudioPanel::moveFocus(int step) {
    const QList<ResearchFormField> order = focusOrder();
    if (order.isEmpty())
        return false;
    // Reading the choice relies on focusOrder() being empty while no topic is chosen, which the
    // check above has ruled out.
    const ResearchAction topic = *m_choice;
    // True exactly when syncForm() disables the action button: the topic is not blocked and its
    // prompt is still empty.
    const bool skip = !gate(topic).blocked && promptEmpty(topic);
    setFocusField(nextFormField(order, m_focus, step, skip));
    return true;
}

// Returns true when the form has taken the key and false when it should go on to other handling.
// Up, Down and Tab move the focus, Left and Right step through a row's values and wrap at its
// ends.
bool AIStudioPanel::handleFormKey(QKeyEvent *event) {
    if (!m_formTopic || focusOrder().isEmpty())
        return false;
    const ResearchAction topic = *m_formTopic;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        return moveFocus(-1);
    case Qt::Key_Down:
    case Qt::Key_Tab:
        // Shift turns both keys around, so Shift+Down goes up as well. Shift+Tab usually arrives
        // as Key_Backtab, which has its own case.
        return moveFocus(shift ? -1 : 1);
    case Qt::Key_Backtab:
        return moveFocus(-1);
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // In the prompt field, and on the switch and the button, Left and Right are not taken.
        if (!m_focus || !isOptionRow(*m_focus))
            return false;
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // Adding count before the second remainder is needed because % keeps the sign in C++. Left
        // from the first of three values gives (-1 % 3 + 3) % 3 = 2, the last; Right from the last
        // gives 3 % 3 = 0, the first.
        auto cycle = [step](int position, qsizetype count) {
            return static_cast<int>(((position + step) % count + count) % count);
        };
        // A row whose value is none of its own leaves the key alone: it goes on as any key the
        // form does not take.
        switch (*m_focus) {
        case ResearchFormField::results: {
            if (!m_services.bridge)
                return false;
            const QList<CurateEntityMix> &mixes = allCurateEntityMixes();
            const auto at = mixes.indexOf(m_services.bridge->resultMix());
            if (at < 0)
                return false;
            m_services.bridge->setResultMix(mixes.at(cycle(static_cast<int>(at), mixes.size())));
            break;
        }
        case ResearchFormField::count: {
            const QList<CurateCountOption> options = allCurateCountOptions();
            const auto at = options.indexOf(m_countOption);
            if (at < 0)
                return false;
            setCurateCountOption(options.at(cycle(static_cast<int>(at), options.size())));
            break;
        }
        case ResearchFormField::depth: {
            const auto at = depthValues.indexOf(m_passCount);
            if (at < 0)
                return false;
            setPassCount(depthValues.at(cycle(static_cast<int>(at), depthValues.size())));
            break;
        }
        // Just steps can arrive here, as isOptionRow() has turned away the fields that have no
        // chips.
        default: {
            const auto at = stepValues.indexOf(m_stepCount);
            if (at < 0)
                return false;
            setBridgeStepCount(stepValues.at(cycle(static_cast<int>(at), stepValues.size())));
            break;
        }
        }
        // Needed for the result mix, which is set on the bridge without a redraw. The other rows
        // were already synced by their setters, and a second pass changes nothing.
        syncForm();
        return true;
    }
    case Qt::Key_Space:
        if (m_focus == ResearchFormField::refresh) {
            // Changes m_refresh and lets syncForm() tick the box. The key must then count as
            // taken, because a second flip by the checkbox itself would undo this one.
            setRefreshSaved(!m_refresh);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // One press, one run: the prompt field's Return and the form's default action are the
        // same path, and the key goes no further.
        if (m_focus == ResearchFormField::prompt) {
            // With an empty prompt Return does nothing, yet it is still reported as taken.
            if (!promptEmpty(topic))
                run(topic);
        } else if (m_submit && m_submit->isEnabled()) {
            // Going through the button keeps one path for mouse and keyboard, so Return on a
            // blocked form opens the settings instead of running the topic.
            m_submit->click();
        }
        return true;
    default:
        return false;
    }
}

// Keeps the text as typed, spaces included; trimming matters just for the emptiness test. The sync
// enables or disables the action button as the text changes.
void AIStudioPanel::setScene(const QString &text) {
    m_scene = text;
    syncForm();
}

void AIStudioPanel::setCuratePrompt(const QString &text) {
    m_curatePrompt = text;
    syncForm();
}

void AIStudioPanel::setCurateCountOption(CurateCountOption option) {
    m_countOption = option;
    syncForm();
}

// The number is stored as given, without a range check. One outside depthValues leaves the row
// with no marked chip, and Left and Right then leave it unchanged.
void AIStudioPanel::setPassCount(int passes) {
    m_passCount = passes;
    syncForm();
}

void AIStudioPanel::setBridgeStepCount(int steps) {
    m_stepCount = steps;
    syncForm();
}

void AIStudioPanel::setRefreshSaved(bool refresh) {
    // Assigned before the sync, so that the toggled signal the sync may cause comes back with the
    // same value and stops there.
    m_refresh = refresh;
    syncForm();
}

} // namespace lirn
