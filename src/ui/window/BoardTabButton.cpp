/*
 * Draws one tab of the strip, lets the user rename it in place and turns mouse input into signals;
 * it changes no board itself. The width follows from the item, the active flag and the rename
 * field, so a change of those sets the fixed width from sizeHint() first, then places the children
 * and repaints. A non-null m_renameField is the one sign that a rename is in progress, and it
 * decides what is measured, painted and clickable. Return, Escape and loss of focus all end a
 * rename through finishRename().
 */
#include "ui/window/BoardTabButton.h"

#include "ui/window/ChromeButton.h"
#include "ui/window/PlainText.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/TabBackground.h"
#include "ui/window/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace lirn {

namespace {

constexpr int spacing = 7;
constexpr int spinnerSize = 12;
constexpr int renameMinimumWidth = 74;
constexpr int renameMaximumWidth = 164;

} // namespace

BoardTabButton::BoardTabButton(Theme *theme, const TabBarItem &item, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_item(item),
      m_closeButton(new ChromeButton(theme, QStringLiteral("close"), QStringLiteral("xmark"), this)),
      m_spinner(new ProgressSpinner(theme, spinnerSize, this)),
      m_background(new TabBackgroundState(this, theme)) {
    setObjectName(QStringLiteral("tab-") + item.boardID);
    setAttribute(Qt::WA_Hover);
    setToolTip(plainToolTip(item.title));
    m_closeButton->setDrawsBackground(false);
    m_closeButton->setSymbolSize(9);
    m_closeButton->setFixedSize(16, 16);
    m_closeButton->setToolTip(tr("Close tab (Ctrl+W)"));
    m_closeButton->setAccessibleName(tr("Close tab"));
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, &BoardTabButton::closeRequested);
    m_spinner->hide();
    // Painted colours are read from the theme at each repaint, but the rename field's style sheet
    // holds them as text and has to be built again.
    connect(theme, &Theme::changed, this, [this] {
        styleRenameField();
        update();
    });
    setFixedHeight(controlHeight);
    setItem(item);
}

void BoardTabButton::setItem(const TabBarItem &item) {
    m_item = item;
    setToolTip(plainToolTip(item.title));
    setAccessibleName(item.title);
    m_spinner->setVisible(item.busy);
    // A busy tab is 19 px wider (12 for the spinner, 7 for the gap). The width is set before
    // layoutChildren(), which places the close button from the right edge.
    setFixedWidth(sizeHint().width());
    layoutChildren();
    update();
}

void BoardTabButton::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    m_background->setActive(active);
    // The title changes weight and the side paddings go from 13 + 13 to 12 + 30 on activation, so
    // the width is measured again, with m_active already switched.
    setFixedWidth(sizeHint().width());
    layoutChildren();
    update();
}

// Used for both measuring and painting: with a different weight in one of them, the tab's width
// would not match its title.
QFont BoardTabButton::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(m_active ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSize BoardTabButton::sizeHint() const {
    // For a title 100 px wide: 13 + 100 + 13 = 126 when inactive, 12 + 100 + 30 = 142 when active.
    // A longer title counts as 170 at most, the width paintEvent() elides to.
    int content = 0;
    if (m_item.busy)
        content += spinnerSize + spacing;
    if (m_renameField)
        content += m_renameField->width();
    else
        content += qMin(QFontMetrics(titleFont()).horizontalAdvance(m_item.title), maximumTitleWidth);
    return {leadingPadding() + content + trailingPadding(), controlHeight};
}

void BoardTabButton::layoutChildren() {
    const bool showClose = m_active && !m_renameField;
    m_closeButton->setVisible(showClose);
    // In a tab 142 px wide the 16 px button lands at x = 119, y = 6, inside the 30 px kept free
    // after the title.
    if (showClose)
        m_closeButton->move(width() - 7 - m_closeButton->width(), (height() - m_closeButton->height()) / 2);
    m_spinner->move(leadingPadding(), (height() - spinnerSize) / 2);
    if (m_renameField) {
        const int x = leadingPadding() + (m_item.busy ? spinnerSize + spacing : 0);
        m_renameField->move(x, (height() - m_renameField->height()) / 2);
    }
}

void BoardTabButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BoardTabButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTabBackground(painter, QRectF(rect()), *m_theme, m_background->activeAmount(),
                       m_background->hoverAmount());
    int x = leadingPadding();
    if (m_item.busy)
        x += spinnerSize + spacing;
    if (!m_renameField) {
        painter.setFont(titleFont());
        painter.setPen(m_theme->color(m_active ? PaletteColor::accentInk : PaletteColor::textSecondary));
        const QFontMetrics metrics(titleFont());
        const QString title = metrics.elidedText(m_item.title, Qt::ElideRight, maximumTitleWidth);
        painter.drawText(QRect(x, 0, maximumTitleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    // The circle shows while the pointer is anywhere on the tab, not just on the button. It is
    // painted on the tab, so it lies under the child button, whose own background is switched off.
    if (m_closeButton->isVisible() && m_hovered) {
        QColor circle = m_theme->color(PaletteColor::textPrimary);
        circle.setAlphaF(0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(m_closeButton->geometry()));
    }
}

void BoardTabButton::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    m_background->setHovered(true);
    update();
    QWidget::enterEvent(event);
}

void BoardTabButton::leaveEvent(QEvent *event) {
    m_hovered = false;
    m_background->setHovered(false);
    update();
    QWidget::leaveEvent(event);
}

void BoardTabButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        emit closeRequested();
        event->accept();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void BoardTabButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A click on the tab while its rename field shows does nothing.
    if (event->button() == Qt::LeftButton && wasPressed && !m_renameField &&
        rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so
// m_pressed stays false and the release that follows emits no second clicked().
void BoardTabButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && !m_renameField)
        emit doubleClicked();
    event->accept();
}

void BoardTabButton::startRename() {
    if (m_renameField)
        return;
    m_renameField = new QLineEdit(m_item.title, this);
    m_renameField->setObjectName(QStringLiteral("renameField"));
    m_renameField->setPlaceholderText(tr("Board name"));
    m_renameField->setFrame(false);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_renameField->setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_item.title) + 12;
    // A title of 40 px gives 52 and is raised to 74; one of 200 px gives 212 and is cut to 164.
    m_renameField->setFixedSize(qBound(renameMinimumWidth, textWidth, renameMaximumWidth), 20);
    styleRenameField();
    m_renameField->installEventFilter(this);
    connect(m_renameField, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
    // The field must have its final size by now, since sizeHint() counts its width in place of the
    // title's.
    setFixedWidth(sizeHint().width());
    layoutChildren();
    m_renameField->show();
    m_renameField->selectAll();
    m_renameField->setFocus(Qt::OtherFocusReason);
    update();
}

void BoardTabButton::styleRenameField() {
    if (!m_renameField)
        return;
    // HexArgb writes the alpha as well, so translucent palette colours stay translucent in the
    // sheet.
    const QString sheet =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1.2px solid %3; border-radius: 5px;"
                       " padding: 2px 5px; selection-background-color: %4; }")
            .arg(m_theme->color(PaletteColor::controlFill).name(QColor::HexArgb),
                 m_theme->color(PaletteColor::textPrimary).name(QColor::HexArgb),
                 m_theme->color(PaletteColor::accent).name(QColor::HexArgb),
                 m_theme->color(PaletteColor::accentWash).name(QColor::HexArgb));
    m_renameField->setStyleSheet(sheet);
}

bool BoardTabButton::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_renameField) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finishRename(false);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field commits, as Return does. The event is passed on so that the line
            // edit still does its own focus handling.
            finishRename(true);
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BoardTabButton::finishRename(bool commit) {
    if (!m_renameField)
        return;
    QLineEdit *field = m_renameField;
    // Detach first: hiding the field moves the focus, whose loss must not finish the rename twice.
    m_renameField = nullptr;
    field->removeEventFilter(this);
    const QString title = field->text().trimmed();
    field->hide();
    // This can run inside the field's own event or signal, so deleting it at once would destroy an
    // object still in use on the call stack.
    field->deleteLater();
    setFixedWidth(sizeHint().width());
    layoutChildren();
    update();
    // Escape or a blank name leaves the old title. A new one is not stored here either: the tab
    // shows it once setItem() brings it.
    if (commit && !title.isEmpty())
        emit renameCommitted(title);
}

} // namespace lirn
