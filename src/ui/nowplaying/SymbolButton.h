#pragma once

#include "ui/window/PaletteColor.h"

#include <QAbstractButton>

namespace lirn {

class TactilePress;
class Theme;

/// A borderless button that draws one symbol in a palette colour, with the chrome buttons'
/// pressed look (dimmed and shrunk while held). No focus frame and no hover fill of its own.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(Theme *theme, const QString &symbolName, PaletteColor color, double glyphSize, QSize frame,
                 QWidget *parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString &name);
    PaletteColor symbolColor() const { return m_color; }
    void setSymbolColor(PaletteColor color);
    double glyphSize() const { return m_glyphSize; }
    /// A count drawn after the symbol (monospaced digits) when above 0.
    void setCount(int count);
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    Theme *m_theme;
    QString m_symbol;
    PaletteColor m_color;
    double m_glyphSize;
    QSize m_frame;
    int m_count = 0;
    TactilePress *m_press;
};

} // namespace lirn
