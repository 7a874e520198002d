/*
 * Builds a centred heading and a wrapped line between two equal stretches, which keep the group in
 * the middle of the panel's height; buttons added later join the group above the lower stretch.
 */
#include "ui/window/PlaceholderPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirn {

PlaceholderPanel::PlaceholderPanel(const QString &title, const QString &text, QWidget *parent)
    : QFrame(parent) {
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto *heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto *line = new QLabel(text, this);
    line->setObjectName(QStringLiteral("placeholderText"));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(line);
    column->addStretch(1);
}

void PlaceholderPanel::addAction(const QString &text, std::function<void()> action) {
    auto *button = new QPushButton(text, this);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The last layout item is the lower stretch, so inserting before it puts the button under the
    // text: the first goes in at 3 of 4 items, the next at 4 of 5, below the first.
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

} // namespace lirn
