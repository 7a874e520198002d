// The research launcher's scroll content around the list or form: the selection summary with
// its artwork, one row per running job, and the scroll area's height, which follows the
// content up to 340 and moves with the launcher's spring when the topic changes.

#include "canvas/TldrawCanvasBridge.h"
#include "research/OmbrelResearchService.h"
#include "store/CanvasNodeKind.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/CardThumbnail.h"
#include "ui/drawer/LauncherSpring.h"
#include "ui/window/ElidedLabel.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace lirn {

namespace {

// The scroll area grows with its content up to this height and scrolls beyond it.
constexpr int maximumScrollHeight = 340;

} // namespace

// An empty result means there is nothing to summarise, and rebuildSummary() then shows no row. Two
// cards give "A · B" and three give "3 selected"; a single card with an empty title also gives an
// empty text.
QString AIStudioPanel::selectionLabel() const {
    if (!m_services.bridge)
        return {};
    const QList<WebCanvasCard> &cards = m_services.bridge->selectedCards();
    if (cards.isEmpty())
        return {};
    if (cards.size() <= 2) {
        QStringList titles;
        for (const WebCanvasCard &card : cards)
            titles.append(card.title);
        return titles.join(QStringLiteral(" · "));
    }
    return QString::number(cards.size()) + tr(" selected");
}

void AIStudioPanel::rebuildSummary() {
    const QList<WebCanvasCard> cards =
        m_services.bridge ? m_services.bridge->selectedCards() : QList<WebCanvasCard>();
    // An unchanged selection keeps the existing row, so its thumbnails are not fetched and decoded
    // again. A panel with no bridge counts as an empty selection.
    if (m_summaryCards == cards)
        return;
    m_summaryCards = cards;
    delete m_summary;
    // Cleared before the early return below, so the member never points at the deleted row when
    // the selection becomes empty.
    m_summary = nullptr;
    const QString label = selectionLabel();
    if (label.isEmpty())
        return;
    const QColor accent = m_theme ? m_theme->color(PaletteColor::accent) : QColor(0, 143, 213);
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    m_summary = new QWidget(m_content);
    m_summary->setObjectName(QStringLiteral("selectionSummary"));
    auto *row = new QHBoxLayout(m_summary);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(8);
    // At most three thumbnails, however many cards are selected: five cards give three pictures
    // beside "5 selected".
    for (qsizetype i = 0; i < std::min<qsizetype>(3, cards.size()); ++i) {
        const WebCanvasCard &card = cards.at(i);
        const bool artist = canvasNodeKindFromRaw(card.kind) == CanvasNodeKind::artist;
        row->addWidget(new CardThumbnail(card.artworkURL.value_or(QString()), artist, m_services.artwork,
                                         m_theme, m_summary));
    }
    // One line, shortened when the titles are longer than the panel is wide, so that the row
    // keeps "Use board" and the list below keeps its right edge.
    auto *text = new ElidedLabel(m_summary);
    text->setObjectName(QStringLiteral("selectionLabel"));
    text->setFullText(label);
    text->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 500;").arg(cssColor(secondary)));
    row->addWidget(text);
    row->addStretch(1);
    auto *use = new QPushButton(tr("Use board"), m_summary);
    use->setObjectName(QStringLiteral("useBoard"));
    use->setFlat(true);
    use->setToolTip(tr("Use board (Ctrl+Alt+B)"));
    // The shortcut belongs to the button, so it exists only while there is a selection row and
    // goes away with it.
    use->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
    use->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(accent)));
    connect(use, &QPushButton::clicked, this, [this] { useBoard(); });
    row->addWidget(use);
    m_contentLayout->insertWidget(0, m_summary);
}

// Replaces the whole container on each call, without comparing as rebuildSummary() does. Deleting
// the old one also takes it out of the layout, so the item count used at the end no longer
// includes it.
void AIStudioPanel::rebuildJobs() {
    delete m_jobs;
    m_jobs = new QWidget(m_content);
    m_jobs->setObjectName(QStringLiteral("jobRows"));
    auto *column = new QVBoxLayout(m_jobs);
    column->setContentsMargins(0, 0, 0, 0);
    if (OmbrelResearchService *research = m_services.research) {
        for (const ResearchJob &job : research->activeJobs()) {
            auto *row = new QWidget(m_jobs);
            row->setObjectName(QStringLiteral("jobRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            if (m_theme)
                line->addWidget(new ProgressSpinner(m_theme, 14, row));
            auto *message = new QLabel(job.message, row);
            message->setObjectName(QStringLiteral("jobMessage"));
            // Characters such as < in a message are shown as they are instead of being read as
            // markup.
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            // Room for two wrapped lines and 2 pixels: a line spacing of 15 gives 32. Longer
            // messages are cut off there.
            message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
            auto *cancel = new QPushButton(tr("Cancel"), row);
            cancel->setObjectName(QStringLiteral("cancelJob"));
            // The id is copied because a click comes after the loop, when its job reference is
            // gone.
            const QUuid id = job.id;
            // With the service as context, the connection ends when either the service or the
            // button is destroyed, so the captured pointer is not used after that.
            connect(cancel, &QPushButton::clicked, research, [research, id] { research->cancel(id); });
            line->addWidget(message, 1);
            line->addWidget(cancel);
            column->addWidget(row);
        }
    }
    // Before the trailing stretch; with no job it takes no room (nor spacing).
    m_jobs->setVisible(column->count() > 0);
    m_contentLayout->insertWidget(m_contentLayout->count() - 1, m_jobs);
}

// Uses the height last measured by fitScrollArea(), so it is current only after that call: content
// of 120 gives 120, content of 500 gives 340.
int AIStudioPanel::scrollHeight() const {
    return std::min(m_contentHeight, maximumScrollHeight);
}

void AIStudioPanel::fitScrollArea(bool animated) {
    // The viewport may have no width before it is first laid out; the panel's own width then
    // stands in for it.
    const int width = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : this->width();
    // Applies pending layout changes first, so that rows just added or removed count in the
    // measurement.
    m_contentLayout->activate();
    // Wrapping labels make the height depend on the width, so the plain size hint is used only
    // when no item does so.
    m_contentHeight = m_contentLayout->hasHeightForWidth() ? m_contentLayout->totalHeightForWidth(width)
                                                           : m_contentLayout->totalSizeHint().height();
    const int target = scrollHeight();
    if (m_heightAnimation && m_heightAnimation->state() == QAbstractAnimation::Running) {
        // A running animation is only given a new end, even when the call asks for no animation. A
        // resize during the motion therefore does not cut it short.
        m_heightAnimation->setEndValue(target);
        return;
    }
    // The minimum is compared too, because the area may happen to have the right height without
    // having been fixed at it.
    if (target == m_scroll->height() && target == m_scroll->minimumHeight())
        return;
    // Without a theme the preference is unknown, and the height changes at once.
    const bool reduceMotion = !m_theme || m_theme->reduceMotion();
    if (!animated || reduceMotion || !isVisible()) {
        m_scroll->setFixedHeight(target);
        emit preferredHeightChanged();
        return;
    }
    if (!m_heightAnimation) {
        // Created on first use and kept as a child of the panel, so the curve and the connection
        // are set up once and later runs change only the end points.
        m_heightAnimation = new QVariantAnimation(this);
        m_heightAnimation->setEasingCurve(launcherspring::curve());
        m_heightAnimation->setDuration(launcherspring::durationMs());
        connect(m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_scroll->setFixedHeight(value.toInt());
            emit preferredHeightChanged();
        });
    }
    m_heightAnimation->setStartValue(m_scroll->height());
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}

// A new width can wrap the text differently and so change the content's height, which is why it is
// measured again here.
void AIStudioPanel::resizeEvent(QResizeEvent *event) {
    FloatingPanelSurface::resizeEvent(event);
    fitScrollArea(false);
}

} // namespace lirn
