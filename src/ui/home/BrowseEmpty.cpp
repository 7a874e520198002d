#include "ui/home/BrowseEmpty.h"

#include "ui/window/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirn {

BrowseEmpty::BrowseEmpty(Theme *theme, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("browseEmpty"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 22);
    column->setSpacing(12);
    column->addStretch(1);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_detail = new QLabel(this);
    QFont detail = m_detail->font();
    detail.setPixelSize(14);
    m_detail->setFont(detail);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setMaximumWidth(330);
    m_detail->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme->color(PaletteColor::textSecondary).name()));
    m_action = new QPushButton(this);
    m_action->setDefault(true);
    m_action->setMinimumHeight(32);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_detail, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // A copy: the action may replace this content.
        const std::function<void()> perform = m_perform;
        if (perform)
            perform();
    });
}

void BrowseEmpty::setContent(const Content &content) {
    m_title->setText(content.title);
    m_detail->setText(content.detail);
    m_perform = content.perform;
    m_action->setVisible(content.action.has_value());
    m_action->setText(content.action.value_or(QString()));
}

} // namespace lirn
