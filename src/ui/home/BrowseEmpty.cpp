#include "ui/home/BrowseEmpty.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirn {

BrowseEmpty::BrowseEmpty(Theme *theme, QWidget *parent) : QWidget(parent), m_theme(theme) {
    setObjectName(QStringLiteral("browseEmpty"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 22);
    column->setSpacing(12);
    column->addStretch(1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(BrowsePageStyle::heading(24, -0.5));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("emptyDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    QFont detail = m_detail->font();
    detail.setPixelSize(14);
    m_detail->setFont(detail);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setMaximumWidth(330);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("emptyAction"));
    m_action->setDefault(true);
    m_action->setMinimumHeight(32);
    m_action->setCursor(Qt::PointingHandCursor);
    // The word-wrapped labels take the column's width (the detail at most 330, centred between
    // stretches), so that their height is the one their text needs at that width; aligned in
    // their cell they would keep the height of their one-line hint and lose their lower lines.
    column->addWidget(m_title);
    auto *detailLine = new QHBoxLayout();
    detailLine->addStretch(1);
    detailLine->addWidget(m_detail, 100);
    detailLine->addStretch(1);
    column->addLayout(detailLine);
    column->addSpacing(8);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // A copy: the action may replace this content.
        const std::function<void()> perform = m_perform;
        if (perform)
            perform();
    });
    restyle();
    if (m_theme)
        connect(m_theme, &Theme::changed, this, &BrowseEmpty::restyle);
}

void BrowseEmpty::setContent(const Content &content) {
    m_title->setText(content.title);
    m_detail->setText(content.detail);
    m_perform = content.perform;
    m_action->setVisible(content.action.has_value());
    m_action->setText(content.action.value_or(QString()));
}

void BrowseEmpty::restyle() {
    const auto hex = [this](PaletteColor colour) {
        return BrowsePageStyle::color(m_theme, colour).name(QColor::HexArgb);
    };
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(hex(PaletteColor::textPrimary)));
    m_detail->setStyleSheet(QStringLiteral("color: %1;").arg(hex(PaletteColor::textSecondary)));
    // The prominent button: filled with the accent. The keyboard's ring goes round the fill in
    // the text colour (an accent ring would merge with it); its room is kept while unfocused.
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %3; border: 2px solid transparent; "
                       "background-clip: padding; border-radius: 6px; padding: 4px 14px; "
                       "font-weight: 600; outline: none; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:focus { border-color: %4; }")
            .arg(hex(PaletteColor::accentInk),
                 BrowsePageStyle::color(m_theme, PaletteColor::accentInk).darker(120).name(QColor::HexArgb),
                 hex(PaletteColor::onAccent), hex(PaletteColor::textPrimary)));
}

} // namespace lirn
