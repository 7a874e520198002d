/*
 * Decides between the light and the dark look and keeps the registered widgets and scroll bars in
 * step with it. The choice comes from the stored appearance or, when that follows the system, from
 * the desktop portal and then the application's palette. A change in any of these leads to
 * update(), which does nothing unless the outcome flips; otherwise it restyles what applyTo and
 * styleScrollBar registered, then emits changed. An event filter on the application also lets
 * newly polished windows join when one of their parents is registered.
 */
#include "ui/window/Theme.h"

#include "core/Defaults.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "platform/desktop/ReduceMotion.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWidget>

namespace lirn {

namespace {

// Any other value of the portal's colour scheme, such as 0 for no preference, leaves the decision
// to the palette in systemIsDark.
constexpr uint portalPrefersDark = 1;
constexpr uint portalPrefersLight = 2;

} // namespace

Theme::Theme(Defaults *defaults, DesktopPortalSettings *portal, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_portal(portal), m_motion(new ReduceMotion(portal, this)) {
    connect(m_motion, &ReduceMotion::changed, this, &Theme::reduceMotionChanged);
    if (m_defaults)
        connect(m_defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == windowkeys::appearance)
                update();
        });
    if (m_portal)
        connect(m_portal, &DesktopPortalSettings::colorSchemeChanged, this, &Theme::update);
    // A filter on the application sees the events of the objects in its thread, so eventFilter
    // runs very often and has to stay cheap.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Set directly rather than through update(), so construction emits no changed signal.
    m_dark = appearance() == AppAppearance::dark || (appearance() == AppAppearance::system && systemIsDark());
}

Theme::~Theme() = default;

bool Theme::reduceMotion() const {
    return m_motion->enabled();
}

AppAppearance Theme::appearance() const {
    if (!m_defaults)
        return AppAppearance::system;
    // A missing setting and a text that names no appearance both end as system.
    const QString raw = m_defaults->string(windowkeys::appearance, rawValue(AppAppearance::system));
    return appAppearanceFromRaw(raw).value_or(AppAppearance::system);
}

bool Theme::systemIsDark() const {
    if (m_portal && m_portal->colorScheme()) {
        if (*m_portal->colorScheme() == portalPrefersDark)
            return true;
        if (*m_portal->colorScheme() == portalPrefersLight)
            return false;
    }
    // Our own palette is only ever set on windows, never on the application, so this is the
    // platform's.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
           paletteIsDark(QGuiApplication::palette());
}

// Judges by contrast rather than a fixed threshold: a window lightness of 40 under text of 230 is
// dark, while equal values count as light.
bool Theme::paletteIsDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void Theme::update() {
    const AppAppearance chosen = appearance();
    const bool dark = chosen == AppAppearance::dark || (chosen == AppAppearance::system && systemIsDark());
    // A new setting need not change the look: going from system to dark on a dark desktop stops
    // here, with no restyling and no signal.
    if (dark == m_dark)
        return;
    m_dark = dark;
    const QPalette palette = widgetPalette();
    // Entries of deleted widgets have become null and must go first, since the loop dereferences
    // each one unchecked.
    m_widgets.removeAll(nullptr);
    for (const QPointer<QWidget> &widget : std::as_const(m_widgets))
        widget->setPalette(palette);
    forgetGoneScrollAreas();
    for (const StyledScrollArea &styled : std::as_const(m_scrollAreas))
        styled.area->verticalScrollBar()->setStyleSheet(scrollBarStyleSheet(styled.track));
    // Emitted last, so that listeners find the registered widgets and scroll bars already
    // restyled.
    emit changed();
}

QPalette Theme::widgetPalette() const {
    QPalette palette;
    const QColor text = color(PaletteColor::textPrimary);
    // The three groups start out alike; the disabled exceptions below must come after this loop,
    // which would otherwise overwrite them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, color(PaletteColor::appBackground));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, color(PaletteColor::surfaceBackground));
        palette.setColor(group, QPalette::AlternateBase, color(PaletteColor::controlFill));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, color(PaletteColor::controlFill));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipBase, color(PaletteColor::panelBackground));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, color(PaletteColor::textTertiary));
        palette.setColor(group, QPalette::Highlight, color(PaletteColor::accent));
        palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        palette.setColor(group, QPalette::Link, color(PaletteColor::accentInk));
        palette.setColor(group, QPalette::Mid, color(PaletteColor::hairlineStrong));
    }
    const QColor disabledText = color(PaletteColor::textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    // The style etches disabled text: a copy in the light colour one pixel down and right,
    // which on these flat surfaces (and glaring white in the dark) reads as doubled text.
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor(Qt::transparent));
    return palette;
}

// HexArgb keeps the alpha of translucent colours. The handle is 6 px wide, the bar's 10 less a
// margin of 2 on either side, so its radius of 3 rounds the ends fully.
QString Theme::scrollBarStyleSheet(PaletteColor track) const {
    // The style's own bar draws its handle close to the track colour, hard to find in either
    // appearance.
    return QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 10px; margin: 0; border: none; }"
               "QScrollBar::handle:vertical { background: %2; min-height: 32px;"
               " border-radius: 3px; margin: 2px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(color(track).name(QColor::HexArgb), color(PaletteColor::textTertiary).name(QColor::HexArgb));
}

void Theme::styleScrollBar(QAbstractScrollArea *area, PaletteColor track) {
    if (!area)
        return;
    area->verticalScrollBar()->setStyleSheet(scrollBarStyleSheet(track));
    forgetGoneScrollAreas();
    // Styling an area again replaces its track colour instead of adding a second entry, so
    // update() sets each bar's sheet once.
    for (StyledScrollArea &styled : m_scrollAreas)
        if (styled.area == area) {
            styled.track = track;
            return;
        }
    m_scrollAreas.append({area, track});
}

void Theme::forgetGoneScrollAreas() {
    // Views that are rebuilt (the expanded player's panes) leave their old areas behind.
    m_scrollAreas.removeIf([](const StyledScrollArea &styled) { return styled.area.isNull(); });
}

// Gives the widget the palette now and registers it for later changes. Repeated calls only refresh
// the palette, and the guarded pointer takes no ownership.
void Theme::applyTo(QWidget *widget) {
    if (!widget)
        return;
    widget->setPalette(widgetPalette());
    if (!m_widgets.contains(widget))
        m_widgets.append(widget);
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    else if (event->type() == QEvent::Polish && watched->isWidgetType())
        adoptWindow(static_cast<QWidget *>(watched));
    // The event is passed on in either case; the theme only watches.
    return QObject::eventFilter(watched, event);
}

void Theme::adoptWindow(QWidget *widget) {
    // Dialogs, alerts and menus are windows of their own, which take the platform's palette
    // rather than their parent's: one opened over a themed window takes its palette.
    if (!widget->isWindow() || m_widgets.contains(widget))
        return;
    // parentWidget() crosses window borders, so a menu of a dialog over a themed window finds an
    // owner too. The adopted window is registered itself and follows later changes; without a
    // registered ancestor it keeps the palette it has.
    for (QWidget *owner = widget->parentWidget(); owner; owner = owner->parentWidget())
        if (m_widgets.contains(owner)) {
            applyTo(widget);
            return;
        }
}

} // namespace lirn
