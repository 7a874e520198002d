#include "ui/home/BrowsePageStyle.h"

#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QLabel>
#include <QPushButton>

namespace lirn::BrowsePageStyle {

QFont font(double pointSize, QFont::Weight weight) {
    QFont f;
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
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

} // namespace lirn::BrowsePageStyle
