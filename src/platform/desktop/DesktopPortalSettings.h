#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusPendingCallWatcher;

namespace lirn {

/// The few desktop settings the window follows, read from the desktop portal's Settings
/// interface on the session bus and kept up to date from its SettingChanged signal. Every
/// value is absent while the portal has not answered, when there is no portal, or when the
/// desktop does not publish that setting; callers then fall back on their own defaults.
class DesktopPortalSettings : public QObject {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "org.freedesktop.portal.Desktop";
    static constexpr const char *objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *interfaceName = "org.freedesktop.portal.Settings";

    /// Reads from the portal on the given bus at once (asynchronously).
    explicit DesktopPortalSettings(const QDBusConnection &bus, QObject *parent = nullptr);
    /// Reads from the portal on the session bus.
    explicit DesktopPortalSettings(QObject *parent = nullptr);

    /// "org.freedesktop.appearance" "color-scheme": 0 no preference, 1 prefer dark, 2 prefer light.
    std::optional<uint> colorScheme() const { return m_colorScheme; }
    /// "org.gnome.desktop.wm.preferences" "button-layout", e.g. "appmenu:minimize,maximize,close".
    std::optional<QString> buttonLayout() const { return m_buttonLayout; }
    /// "org.gnome.desktop.interface" "enable-animations".
    std::optional<bool> enableAnimations() const { return m_enableAnimations; }

    /// Asks the portal again for every value (answers arrive later as change signals).
    void refresh();

signals:
    void colorSchemeChanged();
    void buttonLayoutChanged();
    void enableAnimationsChanged();

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void read(const QString &nameSpace, const QString &key);
    void apply(const QString &nameSpace, const QString &key, const QVariant &value);

    QDBusConnection m_bus;
    /// The unique bus name that owns the portal's name; empty while unknown.
    QString m_portalOwner;
    std::optional<uint> m_colorScheme;
    std::optional<QString> m_buttonLayout;
    std::optional<bool> m_enableAnimations;
};

} // namespace lirn
