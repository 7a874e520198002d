/*
 * Puts a single-shot timer between the widget being shown and its line becoming visible. Showing
 * starts the timer, hiding stops it, and reveal() ends the wait for good: m_shown is not reset, so
 * later shows display the line at once.
 */
#include "ui/home/DelayedTrackProgress.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/window/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace lirn {

DelayedTrackProgress::DelayedTrackProgress(Theme *theme, QWidget *parent)
    : QWidget(parent), m_content(new QWidget(this)), m_delay(new QTimer(this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);
    outer->addStretch(1);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ProgressSpinner(theme, 12, m_content));
    row->addWidget(BrowsePageStyle::label(QStringLiteral("Loading tracks…"), 12, QFont::Normal,
                                          PaletteColor::textSecondary, theme, m_content));
    QSizePolicy keepRoom = m_content->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_content->setSizePolicy(keepRoom);
    // An explicit hide keeps the line hidden when the parent is shown; only reveal() shows it.
    m_content->hide();
    m_delay->setSingleShot(true);
    m_delay->setInterval(kDelayMs);
    connect(m_delay, &QTimer::timeout, this, &DelayedTrackProgress::reveal);
}

void DelayedTrackProgress::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_shown)
        m_delay->start();
}

void DelayedTrackProgress::hideEvent(QHideEvent *event) {
    // Gone before the delay ended (the tracks arrived, the page closed): nothing is shown.
    m_delay->stop();
    QWidget::hideEvent(event);
}

void DelayedTrackProgress::reveal() {
    m_shown = true;
    m_content->show();
}

} // namespace lirn
