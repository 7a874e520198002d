#pragma once

#include <QWidget>

namespace lirn {

class Theme;

/// The surface of the floating panels (command palette, settings, now playing): an opaque
/// raised fill in a rounded rectangle, a 1-point hairline inside its edge and a soft shadow
/// (black at 0.16, 18 points, 8 down). The desktop offers no blurred material, so the fill is
/// always the opaque one. Lay the panel's content out inside it. Without a theme it draws in
/// the light colours.
class FloatingPanelSurface : public QWidget {
    Q_OBJECT
public:
    /// The shadow is a graphics effect, and a widget drawn through an effect of its own is not
    /// faded in and out: a panel that fades goes without it.
    enum class Shadow { soft, none };

    FloatingPanelSurface(Theme *theme, double cornerRadius = 18, QWidget *parent = nullptr,
                         Shadow shadow = Shadow::soft);

    double cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
    double m_cornerRadius;
};

} // namespace lirn
