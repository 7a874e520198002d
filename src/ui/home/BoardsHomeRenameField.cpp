/*
 * A line edit that draws its own rounded box and reports an exit key through cancelled() without
 * changing its text or hiding itself; ending the rename is left to whoever listens. An exit key
 * passes two stages: event() claims it as a shortcut override, then keyPressEvent() acts on it.
 * Colours come from the theme at construction and again on each change.
 */
#include "ui/home/BoardsHomeRenameField.h"

#include "ui/home/BoardsHomeDelegate.h"
#include "ui/window/Theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace lirn {

BoardsHomeRenameField::BoardsHomeRenameField(Theme *theme, QWidget *parent)
    : QLineEdit(parent), m_theme(theme) {
    setObjectName(QStringLiteral("boardRenameField"));
    setPlaceholderText(QStringLiteral("Board name"));
    setFrame(false);
    setFont(BoardsHomeDelegate::renameFont());
    setTextMargins(5, 2, 5, 2);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    restyle();
    if (m_theme)
        connect(m_theme, &Theme::changed, this, &BoardsHomeRenameField::restyle);
}

// Starts from the current palette, so roles not set here keep their colours. The transparent base
// lets the box from paintEvent show through. Without a theme the light colours are used.
void BoardsHomeRenameField::restyle() {
    const bool dark = m_theme && m_theme->isDark();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, paletteColor(PaletteColor::textPrimary, dark));
    colours.setColor(QPalette::PlaceholderText, paletteColor(PaletteColor::textTertiary, dark));
    colours.setColor(QPalette::Highlight, paletteColor(PaletteColor::accent, dark));
    setPalette(colours);
    update();
}

namespace {

bool isExitCommand(const QKeyEvent *event) {
    return event->key() == Qt::Key_Escape ||
           (event->key() == Qt::Key_Period && event->modifiers().testFlag(Qt::ControlModifier));
}

} // namespace

bool BoardsHomeRenameField::event(QEvent *event) {
    // The window's own shortcuts do not take the exit command from the field.
    if (event->type() == QEvent::ShortcutOverride && isExitCommand(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void BoardsHomeRenameField::keyPressEvent(QKeyEvent *event) {
    if (isExitCommand(event)) {
        event->accept();
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BoardsHomeRenameField::paintEvent(QPaintEvent *event) {
    {
        // The enclosing block ends this painter before QLineEdit::paintEvent opens its own on the
        // same widget.
        const bool dark = m_theme && m_theme->isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 1.2 pen width, so the outer edge of the border falls on the
        // widget's edge and is not cut off.
        const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        painter.setPen(QPen(paletteColor(PaletteColor::accent, dark), 1.2));
        painter.setBrush(paletteColor(PaletteColor::controlFill, dark));
        painter.drawRoundedRect(box, 4, 4);
    }
    QLineEdit::paintEvent(event);
}

} // namespace lirn
