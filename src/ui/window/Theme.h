#pragma once

#include "ui/window/AppAppearance.h"
#include "ui/window/PaletteColor.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace lirn {

class Defaults;
class DesktopPortalSettings;
class ReduceMotion;

/// The window's appearance and the palette its widgets draw from. The choice comes from
/// "lirn.appearance": "Light" and "Dark" fix it; "System" (and any text that is not a raw value)
/// follows the desktop's colour-scheme setting through the portal, and the application's palette
/// when the portal is absent or states no preference. Widgets read color() each time they paint
/// and repaint on changed(); standard widgets get the palette through applyTo(), and so do the
/// dialogs, alerts and menus opened over a window that has it.
class Theme : public QObject {
    Q_OBJECT
public:
    /// Either may be null: no defaults reads as "System", no portal as "no preference".
    Theme(Defaults *defaults, DesktopPortalSettings *portal, QObject *parent = nullptr);
    ~Theme() override;

    /// The stored choice; system for a missing or unknown text.
    AppAppearance appearance() const;
    /// Whether the dark values of the palette are in force.
    bool isDark() const { return m_dark; }
    /// The palette colour for the appearance in force.
    QColor color(PaletteColor name) const { return paletteColor(name, m_dark); }
    /// The desktop asks for no animations.
    bool reduceMotion() const;
    /// The one reduce-motion source of the window and the shell (never null).
    ReduceMotion *motion() const { return m_motion; }

    /// A Qt palette for standard widgets (fields, scroll bars, tooltips) made of palette colours.
    QPalette widgetPalette() const;
    /// Gives the area's vertical scroll bar a slim handle in the tertiary text colour (which reads
    /// on every background) without arrows, on a track of the surface the area lies on; now and
    /// after every change. A later call for the same area changes its track.
    void styleScrollBar(QAbstractScrollArea *area, PaletteColor track = PaletteColor::appBackground);
    /// Gives the widget (a window, usually) widgetPalette() now and after every change.
    void applyTo(QWidget *widget);

    /// Whether a platform palette is a dark one (its window colour is darker than its text).
    static bool paletteIsDark(const QPalette &palette);

signals:
    /// The appearance in force flipped between light and dark.
    void changed();
    /// motion() changed its mind.
    void reduceMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    bool systemIsDark() const;
    void adoptWindow(QWidget *widget);
    QString scrollBarStyleSheet(PaletteColor track) const;
    void forgetGoneScrollAreas();

    Defaults *m_defaults;
    QPointer<DesktopPortalSettings> m_portal;
    bool m_dark = false;
    ReduceMotion *m_motion;
    QList<QPointer<QWidget>> m_widgets;
    struct StyledScrollArea {
        QPointer<QAbstractScrollArea> area;
        PaletteColor track;
    };
    QList<StyledScrollArea> m_scrollAreas;
};

} // namespace lirn
