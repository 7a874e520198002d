#include "ui/window/StatusPill.h"

#include "ui/window/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lirn {

StatusPill::StatusPill(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statusPill"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(8);
    m_dot = new QLabel(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(520);
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    row->addWidget(m_dot);
    row->addWidget(m_label, 1);
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    hide();
}

void StatusPill::showContent(Mark mark, const QString &text, const QString &buttonText,
                             const QString &buttonToolTip, std::function<void()> action) {
    m_mark = mark;
    m_dot->setText(mark == Mark::working ? QStringLiteral("◌") : QStringLiteral("●"));
    m_dot->setStyleSheet(mark == Mark::error ? QStringLiteral("color: #E8871E;") : QString());
    m_label->setText(text);
    m_button->setText(buttonText);
    m_button->setToolTip(plainToolTip(buttonToolTip));
    m_button->setVisible(!buttonText.isEmpty());
    m_action = std::move(action);
    adjustSize();
    show();
}

QString StatusPill::text() const {
    return m_label->text();
}

} // namespace lirn
