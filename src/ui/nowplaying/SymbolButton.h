#pragma once

#include "ui/window/PaletteColor.h"

#include <QAbstractButton>

namespace lirn {

class KeyboardStop;
class TactilePress;
class Theme;

/// A borderless button that draws one symbol in a palette colour, with the chrome buttons'
/// pressed look (dimmed and shrunk while held). No hover fill of its own; a ring only while it
/// has the keyboard, as a Tab stop.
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
    /// A stop of the Tab order (off by default), Space or Return pressing it.
    void setTakesKeyboard(bool takes);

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
    KeyboardStop *m_keyboard;
};

} // namespace lirn
