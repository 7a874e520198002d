/*
 * Covers its parent with a dimmed backdrop and drives a search from one text field. Typed text
 * goes through runSearch into the model, and refresh then brings the rows, spinner, status line,
 * panel size and artwork in line with the model. Arrow keys and the two coroutines, one for the
 * board's cards and one for the search, also change the model and then call refresh. Both
 * coroutines can outlive the widget, so they hold a QPointer and test it after waiting.
 * m_searchToken marks the one search whose results may still be applied.
 */
#include "ui/window/CommandPaletteView.h"

#include "ui/window/CommandPaletteSource.h"
#include "ui/window/FloatingPanelSurface.h"
#include "ui/window/HairlineRule.h"
#include "ui/window/PaletteRowsView.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

constexpr int panelWidth = 520;
// Used only to place the panel's top edge; the real height follows from the rows and the status
// line.
constexpr int frameHeight = 386;
constexpr int paddingBelow = 120;
constexpr int maximumResultsHeight = 340;

// The colours are written as #AARRGGBB so that their alpha survives in the style sheet. They are
// read once, when the label is built.
QLabel *keyCap(Theme *theme, QWidget *parent) {
    auto *label = new QLabel(QStringLiteral("ESC"), parent);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 0.5px solid %3;"
                                        " border-radius: 4px; padding: 2px 6px; }")
                             .arg(theme->color(PaletteColor::textTertiary).name(QColor::HexArgb),
                                  theme->color(PaletteColor::controlFill).name(QColor::HexArgb),
                                  theme->color(PaletteColor::hairline).name(QColor::HexArgb)));
    return label;
}

} // namespace

// The parent must not be null: its events are filtered and its rect gives the size.
CommandPaletteView::CommandPaletteView(Theme *theme, CommandPaletteSource *source, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_source(source), m_panel(new FloatingPanelSurface(theme, 18, this)) {
    setObjectName(QStringLiteral("commandPalette"));
    // The backdrop is translucent, so Qt must not fill the widget before paintEvent darkens what
    // lies beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    parent->installEventFilter(this);
    setGeometry(parent->rect());

    auto *column = new QVBoxLayout(m_panel);
    // Clear of the hairline at the sides and of the rounded corners below: the rows and their
    // scroll bar leave the panel's edge whole.
    column->setContentsMargins(1, 0, 1, 10);
    column->setSpacing(0);

    // The field row: symbol, query, progress while searching, the Escape key cap.
    auto *fieldRow = new QWidget(m_panel);
    auto *row = new QHBoxLayout(fieldRow);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *icon = new QLabel(fieldRow);
    icon->setPixmap(SymbolImages::pixmap(QStringLiteral("magnifyingglass"),
                                         theme->color(PaletteColor::textTertiary), QSize(15, 15),
                                         devicePixelRatioF()));
    m_field = new QLineEdit(fieldRow);
    m_field->setObjectName(QStringLiteral("paletteField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(tr("Search this board and Apple Music…"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(14);
    m_field->setFont(fieldFont);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                               .arg(theme->color(PaletteColor::textPrimary).name(QColor::HexArgb)));
    // The filter sees the arrows, Return and Escape before the line edit can use them.
    m_field->installEventFilter(this);
    m_spinner = new ProgressSpinner(theme, 14, fieldRow);
    m_spinner->setObjectName(QStringLiteral("searching"));
    m_spinner->hide();
    row->addWidget(icon);
    row->addWidget(m_field, 1);
    row->addWidget(m_spinner);
    row->addWidget(keyCap(theme, fieldRow));
    column->addWidget(fieldRow);
    column->addWidget(new HairlineRule(theme, m_panel));

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    theme->styleScrollBar(m_scroll, PaletteColor::surfaceBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The rows read the model through this pointer, so a change of the model shows only after the
    // next refresh.
    m_rows = new PaletteRowsView(theme, &m_model, content);
    stack->addWidget(m_rows);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    // After setWidget, which turns the rows' background fill on: they lie on the panel.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    // The status line stands under the results, never scrolled out of sight by them: a failed
    // catalog search with many library matches must still say so.
    m_statusRow = new QWidget(m_panel);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(16, 8, 16, 10);
    m_statusLabel = new QLabel(m_statusRow);
    QFont caption = m_statusLabel->font();
    caption.setPixelSize(11);
    m_statusLabel->setFont(caption);
    m_retry = new QPushButton(tr("Retry"), m_statusRow);
    // Reached by Tab from the field, and Return presses it as Space does.
    m_retry->setFocusPolicy(Qt::TabFocus);
    m_retry->setAutoDefault(true);
    status->addWidget(m_statusLabel);
    status->addWidget(m_retry);
    status->addStretch(1);
    column->addWidget(m_statusRow);

    // Every change of the text supersedes the search before it, including a change to an empty
    // field.
    connect(m_field, &QLineEdit::textChanged, this, &CommandPaletteView::runSearch);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Retry hides while the search runs: the keyboard goes back to the query first.
        m_field->setFocus(Qt::OtherFocusReason);
        runSearch(m_field->text());
    });
    connect(m_rows, &PaletteRowsView::rowClicked, this, &CommandPaletteView::choose);

    // The board's cards, asked for once; the palette may be gone when they arrive.
    QPointer<CommandPaletteView> self(this);
    // The lambda captures nothing, because its closure is gone after this statement while the
    // coroutine's parameters live on in its frame. The task starts running at once, so every
    // widget that refresh touches must be built before this point.
    [](QPointer<CommandPaletteView> view, CommandPaletteSource *from) -> QCoro::Task<void> {
        const QPointer<CommandPaletteView> palette = view;
        QCoro::Task<QList<WebCanvasManifestItem>> loading = from->manifest();
        const QList<WebCanvasManifestItem> cards = co_await loading;
        if (!palette)
            co_return;
        palette->m_model.setManifest(cards);
        palette->refresh();
        emit palette->manifestLoaded();
    }(self, m_source);
    refresh();
}

CommandPaletteView::~CommandPaletteView() {
    // Callbacks of a search still running find their token cancelled and leave the model alone.
    m_searchToken.cancel();
}

void CommandPaletteView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    raise();
    placePanel();
    m_field->setFocus(Qt::OtherFocusReason);
}

// Order matters: the scroll area's height is fixed first, since adjustSize derives the panel's
// height from it, and the centring needs the final width.
void CommandPaletteView::placePanel() {
    // The top depends on the window's height, not on the results, so the panel does not jump as
    // rows come and go. A height of 900 gives (900 - 386 - 120) / 2 = 197; a height of 500 gives
    // -3, raised to 0.
    const int top = qMax(0, (height() - frameHeight - paddingBelow) / 2);
    const int results = qMin(m_rows->height(), maximumResultsHeight);
    m_scroll->setFixedHeight(results);
    m_panel->setFixedWidth(qMin(panelWidth, width()));
    m_panel->adjustSize();
    m_panel->move((width() - m_panel->width()) / 2, top);
}

void CommandPaletteView::runSearch(const QString &text) {
    m_searchToken.cancel();
    // A cancelled token stays cancelled, so the new search needs its own or its results would be
    // dropped too.
    m_searchToken = CancelToken();
    // No value means there is nothing to request. The earlier search is cancelled by then, so its
    // late results cannot appear under the new text.
    const std::optional<QString> query = m_model.beginSearch(text, m_source->canSearchMusic());
    refresh();
    if (!query)
        return;
    const CancelToken token = m_searchToken;
    QPointer<CommandPaletteView> self(this);
    CommandPaletteSource *source = m_source;
    [](QPointer<CommandPaletteView> view, CommandPaletteSource *from, QString trimmed,
       CancelToken cancel) -> QCoro::Task<void> {
        // Parameters copied first: lambdas in a coroutine must not capture its parameters.
        const QPointer<CommandPaletteView> palette = view;
        const CancelToken token = cancel;
        const QString text = trimmed;
        // Either callback may come after the palette is gone or a newer search has begun, hence
        // both tests. A failure does not end the coroutine: finishSearch still follows with the
        // list quickSearch returns.
        auto onFailure = [palette, token] {
            if (palette && !token.isCancelled()) {
                palette->m_model.setFailed();
                palette->refresh();
            }
        };
        auto onPreliminary = [palette, token](const QList<MusicItemSummary> &items) {
            if (palette && !token.isCancelled()) {
                palette->m_model.setPreliminaryResults(items);
                palette->refresh();
            }
        };
        QCoro::Task<QList<MusicItemSummary>> search =
            from->quickSearch(text, onFailure, onPreliminary, token);
        const QList<MusicItemSummary> items = co_await search;
        // A superseded search's list is dropped; the search that cancelled it owns the state.
        if (!palette || token.isCancelled())
            co_return;
        palette->m_model.finishSearch(items);
        palette->refresh();
        // Reached only by a search that was not cancelled; a superseded one returns above without
        // the signal.
        emit palette->searchFinished();
    }(self, source, *query, token);
}

// The rows and the status line are updated before placePanel, which measures them, and loadArtwork
// reads its links from the refreshed rows. Scrolling comes last, when the viewport has its new
// height.
void CommandPaletteView::refresh() {
    m_rows->refresh(m_model.showsLibrarySection(m_source->canSearchMusic()));
    m_spinner->setVisible(m_model.searching());
    const CommandPaletteModel::Status status = m_model.status();
    m_statusLabel->setText(statusText());
    m_retry->setVisible(status == CommandPaletteModel::Status::searchFailed);
    m_statusRow->setVisible(status != CommandPaletteModel::Status::none);
    QPalette textPalette = m_statusLabel->palette();
    textPalette.setColor(QPalette::WindowText, m_theme->color(PaletteColor::textSecondary));
    m_statusLabel->setPalette(textPalette);
    placePanel();
    loadArtwork();
    // The margin is half the row plus 2, so the whole row comes into view: a row 40 high at y 80
    // has its centre at 99, and a margin of 22 asks for 77 to 121. An empty rect leaves the scroll
    // position alone.
    const QRect selected = m_rows->rowRect(m_model.index());
    if (!selected.isEmpty())
        m_scroll->ensureVisible(selected.center().x(), selected.center().y(), 0, selected.height() / 2 + 2);
}

// Runs at every refresh, so m_artworkRequested keeps each link to one request for the palette's
// life, even when its image came back null.
void CommandPaletteView::loadArtwork() {
    // Device pixels: at a ratio of 2 the request is for 64 by 64.
    const QSize pixels = QSize(32, 32) * devicePixelRatioF();
    const QStringList links = m_rows->artworkLinks();
    for (const QString &link : links) {
        if (m_artworkRequested.contains(link))
            continue;
        // Marked before the call, because done may run at once, as it does in the source's
        // default.
        m_artworkRequested.insert(link);
        QPointer<CommandPaletteView> self(this);
        m_source->loadArtwork(link, pixels, this, [self, link](const QImage &image) {
            if (!self || image.isNull())
                return;
            self->m_rows->setArtwork(link, image);
            emit self->artworkLoaded(link);
        });
    }
}

QString CommandPaletteView::statusText() const {
    switch (m_model.status()) {
    case CommandPaletteModel::Status::searchFailed:
        return tr("Apple Music search failed.");
    case CommandPaletteModel::Status::noMatches:
        return tr("No matches found");
    case CommandPaletteModel::Status::none:
        break;
    }
    return {};
}

// A row the model does not have leaves the palette open; otherwise the source acts first and the
// palette closes after it.
void CommandPaletteView::choose(int row) {
    const std::optional<CommandPaletteModel::Row> chosen = m_model.row(row);
    if (!chosen)
        return;
    if (chosen->kind == CommandPaletteModel::Row::Kind::card)
        m_source->focusCard(chosen->card.shapeID);
    else
        m_source->addItem(chosen->item);
    close();
}

void CommandPaletteView::chooseSelected() {
    choose(m_model.index());
}

void CommandPaletteView::close() {
    if (m_closed)
        return;
    // Set before hide, which moves the focus: focusNextPrevChild reads the flag to let it leave.
    // Nothing resets it, so closed is emitted at most once.
    m_closed = true;
    m_searchToken.cancel();
    hide();
    // Emitted last, so a slot finds the palette hidden and its search cancelled.
    emit closed();
}

void CommandPaletteView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.22f));
}

void CommandPaletteView::mousePressEvent(QMouseEvent *event) {
    // Presses on the panel never get here: it handles its own.
    QWidget::mousePressEvent(event);
    close();
}

void CommandPaletteView::keyPressEvent(QKeyEvent *event) {
    // Escape from Retry; the field handles its own keys.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// There are at most two stops, so forward and backward reach the same widget and the direction
// changes only the focus reason. With Retry hidden, Tab returns to the field.
bool CommandPaletteView::focusNextPrevChild(bool next) {
    // Closing moves the keyboard out of the palette this way too: it goes where the window says.
    if (m_closed || !isVisible())
        return QWidget::focusNextPrevChild(next);
    // The palette covers the window: Tab never goes on to the controls under its backdrop.
    QWidget *target = m_field;
    if (m_field->hasFocus() && m_retry->isVisible())
        target = m_retry;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True tells Qt that the focus was dealt with, so it does not look further up the parents.
    return true;
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The new geometry comes first, as placePanel reads width and height. The event is not
        // consumed, and the parent still handles its own resize.
        setGeometry(parentWidget()->rect());
        placePanel();
    } else if (watched == m_field && event->type() == QEvent::KeyPress) {
        // Returning true keeps a key from the field; the others fall through, and typing reaches
        // runSearch by textChanged.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            m_model.moveDown();
            // Redraws the selection and scrolls it into view.
            refresh();
            return true;
        case Qt::Key_Up:
            m_model.moveUp();
            refresh();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseSelected();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lirn
