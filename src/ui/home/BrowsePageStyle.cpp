#include "ui/home/BrowsePageStyle.h"

#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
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
    const int side = int(std::lround(size));
    result->setPixmap(SymbolImages::pixmap(name, color(theme, ink), QSize(side, side),
                                           parent ? parent->devicePixelRatioF() : 1.0));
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
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(color(theme, ink).name(QColor::HexArgb)));
    return button;
}

void fillBackground(QWidget *widget, const Theme *theme, PaletteColor ink) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color(theme, ink));
    widget->setPalette(palette);
}

QFrame *hairline(const Theme *theme, QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    fillBackground(line, theme, PaletteColor::hairline);
    return line;
}

QVBoxLayout *sheetColumn(QWidget *sheet, const Theme *theme) {
    fillBackground(sheet, theme, PaletteColor::panelBackground);
    sheet->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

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
    explore->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("square.grid.2x2"),
                                                color(theme, PaletteColor::textPrimary), QSize(14, 14))));
    explore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    explore->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(explore);
    QObject::connect(menu, &QMenu::aboutToShow, explore, [menu, fill] {
        menu->clear();
        if (fill)
            fill(*menu);
    });
    explore->setMenu(menu);
    return explore;
}

} // namespace lirn::BrowsePageStyle
