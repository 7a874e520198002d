#pragma once

#include <QWidget>

namespace lirn {

class Theme;

/// The surface of the floating panels (command palette, settings, now playing): an opaque
/// raised fill in a rounded rectangle, a 1-point hairline inside its edge and a soft shadow
/// (black at 0.16, 18 points, 8 down). The desktop offers no blurred material, so the fill is
/// always the opaque one. Lay the panel's content out inside it.
class FloatingPanelSurface : public QWidget {
    Q_OBJECT
public:
    FloatingPanelSurface(Theme *theme, double cornerRadius = 18, QWidget *parent = nullptr);

    double cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
    double m_cornerRadius;
};

} // namespace lirn
