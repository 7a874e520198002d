/*
 * Builds the fonts, labels, buttons and sheet parts that the browse pages are put together from.
 * Colours go through color(), which reads the theme at the moment of the call, so labels, symbols,
 * links and buttons keep their colours until they are made or styled again. A sheet starts with
 * sheetColumn, whose column then goes to addSheetHeader before any content is added.
 */
#include "ui/home/BrowsePageStyle.h"

#include "ui/window/HairlineRule.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirn::BrowsePageStyle {

QFont font(double pointSize, QFont::Weight weight) {
    QFont f;
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

// Tracking is in pixels, added after each letter: -0.5 pulls the letters half a pixel closer
// together, whatever the size.
QFont heading(int pixels, qreal tracking) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QColor color(const Theme *theme, PaletteColor name) {
    return paletteColor(name, theme && theme->isDark());
}

QLabel *label(const QString &text, double pointSize, QFont::Weight weight, PaletteColor ink,
              const Theme *theme, QWidget *parent) {
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font(pointSize, weight));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color(theme, ink));
    result->setPalette(palette);
    return result;
}

QLabel *symbol(const QString &name, double size, PaletteColor ink, const Theme *theme, QWidget *parent) {
    auto *result = new QLabel(parent);
    // Rounded to whole pixels: 13.5 gives a 14 by 14 symbol. The pixel ratio is the parent's at
    // this moment, or 1 without a parent.
    const int side = int(std::lround(size));
    result->setPixmap(SymbolImages::pixmap(name, color(theme, ink), QSize(side, side),
                                           parent ? parent->devicePixelRatioF() : 1.0));
    // Clicks go to the widget beneath, so a symbol laid on a clickable parent does not swallow
    // them.
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

QAbstractButton *textLink(const QString &text, double pointSize, QFont::Weight weight, PaletteColor ink,
                          const Theme *theme, QWidget *parent) {
    // A "&" in a name is a character, not a mnemonic.
    auto *button = new QPushButton(QString(text).replace(u'&', QStringLiteral("&&")), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font(pointSize, weight));
    // Only the keyboard focuses a link; its ring is the accent, clear of the text, and takes no
    // room from the line (the border is there, transparent, while the link has no focus).
    button->setFocusPolicy(Qt::TabFocus);
    // Ring and padding must add up to kTextLinkFrame: 12 / 2 - 2 = 4 of padding, so 2 + 4 = 6 on
    // each side and 12 in all. The first arg call below fills %1 and %2 together, the next two
    // fill %3 and %4.
    constexpr int ring = 2;
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: %3px solid transparent; border-radius: 4px;"
                       " padding: 0 %4px; text-align: left; outline: none; }"
                       "QPushButton:hover { text-decoration: underline; }"
                       "QPushButton:focus { border-color: %2; }")
            .arg(color(theme, ink).name(QColor::HexArgb),
                 color(theme, PaletteColor::accent).name(QColor::HexArgb))
            .arg(ring)
            .arg(kTextLinkFrame / 2 - ring));
    return button;
}

void styleActionButton(QAbstractButton *button, const Theme *theme) {
    button->setFont(font(13, QFont::Medium));
    // The 19px corner radius below is half of this height, which makes the ends round; change the
    // two together.
    button->setMinimumHeight(38);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    // The border is the focus ring, transparent until the button has focus. A menu button
    // keeps room on the right for its arrow.
    button->setStyleSheet(
        QStringLiteral("QPushButton, QToolButton { color: %1; background: %2; border: 2px solid transparent;"
                       " border-radius: 19px; padding: 0 16px; outline: none; }"
                       "QToolButton[popupMode=\"2\"] { padding-right: 28px; }"
                       "QToolButton::menu-indicator { subcontrol-origin: padding;"
                       " subcontrol-position: right center; right: 12px; }"
                       "QPushButton:focus, QToolButton:focus { border-color: %3; }")
            .arg(color(theme, PaletteColor::accentInk).name(QColor::HexArgb),
                 color(theme, PaletteColor::accentWash).name(QColor::HexArgb),
                 color(theme, PaletteColor::accent).name(QColor::HexArgb)));
}

void fillBackground(QWidget *widget, const Theme *theme, PaletteColor ink) {
    // Without this a child widget does not paint its palette's window colour.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color(theme, ink));
    widget->setPalette(palette);
}

QWidget *hairline(const Theme *theme, QWidget *parent) {
    return new HairlineRule(theme, parent);
}

QVBoxLayout *sheetColumn(QWidget *sheet, const Theme *theme) {
    fillBackground(sheet, theme, PaletteColor::panelBackground);
    sheet->setFocusPolicy(Qt::StrongFocus);
    // Constructing the layout on the sheet installs it, so the sheet must not have a layout yet.
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Both rows are appended, so call this while the column is still empty. The hairline goes into the
// column itself, outside the header's margins, and so spans the whole sheet.
void addSheetHeader(QVBoxLayout *column, SheetHeaderSpacing spacing, std::initializer_list<QWidget *> lines,
                    QWidget *close, const Theme *theme, QWidget *sheet) {
    auto *header = new QHBoxLayout;
    header->setContentsMargins(spacing.horizontal, spacing.vertical, spacing.horizontal, spacing.vertical);
    header->setSpacing(spacing.gap);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(spacing.lineGap);
    for (QWidget *line : lines)
        titles->addWidget(line);
    header->addLayout(titles);
    header->addStretch(1);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(hairline(theme, sheet));
}

QToolButton *exploreOnBoardButton(const Theme *theme, const std::function<void(QMenu &)> &fill,
                                  QWidget *parent) {
    auto *explore = new QToolButton(parent);
    explore->setObjectName(QStringLiteral("exploreOnBoard"));
    explore->setText(QStringLiteral("Explore on Board"));
    // The symbol sits in a wider picture: a styled tool button sets its text right against it.
    QPixmap spaced(QSize(21, 14));
    // A new pixmap starts with undefined contents. The symbol covers 14 of the 21 pixels in width,
    // leaving 7 clear before the text.
    spaced.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&spaced);
        painter.drawPixmap(0, 0,
                           SymbolImages::pixmap(QStringLiteral("square.grid.2x2"),
                                                color(theme, PaletteColor::accentInk), QSize(14, 14)));
    }
    explore->setIcon(QIcon(spaced));
    explore->setIconSize(spaced.size());
    explore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Set before styling: the style sheet's popupMode selector is matched when the sheet is
    // applied, and a later change would not bring the arrow's padding by itself.
    explore->setPopupMode(QToolButton::InstantPopup);
    styleActionButton(explore, theme);
    auto *menu = new QMenu(explore);
    // Clearing deletes the entries of the last opening, which would otherwise pile up. The button
    // keeps its own copy of fill, so whatever fill refers to must live as long as the button.
    QObject::connect(menu, &QMenu::aboutToShow, explore, [menu, fill] {
        menu->clear();
        if (fill)
            fill(*menu);
    });
    explore->setMenu(menu);
    return explore;
}

} // namespace lirn::BrowsePageStyle
