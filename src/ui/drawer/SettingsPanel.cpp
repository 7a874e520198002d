#include "ui/drawer/SettingsPanel.h"

#include "ui/drawer/SettingsView.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

SettingsPanel::SettingsPanel(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults,
                             Theme *theme, QWidget *parent)
    : QFrame(parent), m_theme(theme) {
    setObjectName(QStringLiteral("settingsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(tr("Settings"), header);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("closeSettings"));
    close->setFlat(true);
    close->setToolTip(tr("Close Settings"));
    close->setIcon(QIcon(SymbolImages::pixmap(
        QStringLiteral("xmark"), theme ? theme->color(PaletteColor::textSecondary) : QColor(Qt::gray),
        QSize(12, 12))));
    connect(close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(close);
    column->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_view = new SettingsView(musicService, aiSettings, defaults, theme, false, scroll);
    scroll->setWidget(m_view);
    column->addWidget(scroll, 1);
    if (m_theme)
        connect(m_theme, &Theme::changed, this, [this] { update(); });
}

void SettingsPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (onClose)
            onClose();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SettingsPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    const bool dark = m_theme && m_theme->isDark();
    painter.fillPath(shape, paletteColor(PaletteColor::surfaceBackground, dark));
    painter.setPen(QPen(paletteColor(PaletteColor::hairline, dark), 1));
    painter.drawPath(shape);
}

} // namespace lirn
