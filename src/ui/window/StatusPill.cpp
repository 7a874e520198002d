#include "ui/window/StatusPill.h"

#include "ui/window/ElidedLabel.h"
#include "ui/window/PlainText.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

// The widest a message runs before it wraps, and the least it is given on a narrow window.
constexpr int kWidestText = 520;
constexpr int kNarrowestText = 160;

} // namespace

StatusPill::StatusPill(Theme *theme, QWidget *parent) : QFrame(parent), m_theme(theme) {
    setObjectName(QStringLiteral("statusPill"));
    setFrameShape(QFrame::NoFrame);
    // The capsule is painted; what lies beside its rounded ends is the canvas. No shadow effect:
    // a widget drawn through an effect of its own does not fade in and out.
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(8);
    m_dot = new QLabel(this);
    if (theme)
        m_spinner = new ProgressSpinner(theme, 12, this);
    m_label = new ElidedLabel(this);
    m_label->setMaximumLines(2);
    // A failure's reason is what the user needs: what failed gives way first.
    m_label->setKeepsReason(true);
    m_label->setMaximumWidth(kWidestText);
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    if (m_spinner)
        m_row->addWidget(m_spinner);
    m_row->addWidget(m_dot);
    m_row->addWidget(m_label, 1);
    m_row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    if (theme)
        connect(theme, &Theme::changed, this, [this] { restyle(); });
    hide();
}

void StatusPill::showContent(Mark mark, const QString &text, const QString &buttonText,
                             const QString &buttonToolTip, std::function<void()> action) {
    m_mark = mark;
    m_button->setText(buttonText);
    m_button->setToolTip(plainToolTip(buttonToolTip));
    m_button->setVisible(!buttonText.isEmpty());
    m_action = std::move(action);
    restyle();
    fitText(text);
    show();
}

void StatusPill::setWidest(int width) {
    if (width == m_widest)
        return;
    m_widest = width;
    fitText(m_label->fullText());
}

void StatusPill::fitText(const QString &text) {
    // The text takes what the mark, the button and the margins leave of the widest.
    const QMargins margins = m_row->contentsMargins();
    int rest = margins.left() + margins.right();
    for (QWidget *part :
         {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_dot), static_cast<QWidget *>(m_button)})
        if (part && !part->isHidden())
            rest += part->sizeHint().width() + m_row->spacing();
    m_label->setMaximumWidth(std::clamp(m_widest - rest, kNarrowestText, kWidestText));
    // A label in the row settles on a narrow width of its own and broke even a short text in
    // two: it keeps to one line up to its widest, and wraps only beyond. Given that width before
    // its text, it shortens the text for the room it has.
    m_label->ensurePolished();
    const int oneLine = int(std::ceil(QFontMetricsF(m_label->font()).horizontalAdvance(text)));
    const int width = std::min(oneLine, m_label->maximumWidth());
    m_label->setMinimumWidth(width);
    m_label->resize(width, m_label->height());
    m_label->setFullText(text);
    adjustSize();
}

QString StatusPill::text() const {
    return m_label->fullText();
}

QColor StatusPill::color(PaletteColor name) const {
    return m_theme ? m_theme->color(name) : paletteColor(name, false);
}

void StatusPill::restyle() {
    const bool working = m_mark == Mark::working;
    m_row->setContentsMargins(working ? 13 : 12, 7, working ? 13 : 12, 7);
    if (m_spinner)
        m_spinner->setVisible(working);
    m_dot->setVisible(!working || !m_spinner);
    m_dot->setText(working ? QStringLiteral("◌") : QStringLiteral("●"));
    const QColor dot = m_mark == Mark::error ? QColor(0xE8, 0x87, 0x1E) : color(PaletteColor::accent);
    m_dot->setStyleSheet(QStringLiteral("color: %1; font-size: 9px;").arg(cssColor(dot)));
    m_label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: %2;")
                               .arg(cssColor(color(PaletteColor::textPrimary)),
                                    working ? QStringLiteral("500") : QStringLiteral("400")));
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 10px; border: none; }")
            .arg(cssColor(color(working ? PaletteColor::textSecondary : PaletteColor::textTertiary))));
    update();
}

void StatusPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A capsule: ends as round as the pill is high, its line stroked inside the edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    QColor line = color(m_mark == Mark::working ? PaletteColor::accent : PaletteColor::hairline);
    if (m_mark == Mark::working)
        line.setAlphaF(line.alphaF() * 0.6f);
    painter.setPen(QPen(line, 1.0));
    painter.setBrush(color(PaletteColor::panelBackground));
    painter.drawRoundedRect(shape, radius, radius);
}

} // namespace lirn
