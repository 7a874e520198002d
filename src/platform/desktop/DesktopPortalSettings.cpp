#include "platform/desktop/DesktopPortalSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace lirn {

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString wmNamespace = QStringLiteral("org.gnome.desktop.wm.preferences");
const QString buttonLayoutKey = QStringLiteral("button-layout");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");

// Read answers a variant inside a variant (older portals) or one variant; peel both.
QVariant unwrap(QVariant value) {
    for (int i = 0; i < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DesktopPortalSettings::DesktopPortalSettings(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus) {
    // Matched by path and interface only: a match on the service name would wait for the name's
    // owner to be looked up, and changes sent before that answer would be lost.
    if (m_bus.isConnected()) {
        m_bus.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                      QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
        // Who owns the portal's name, now and later: only its changes are taken as sent.
        auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), m_bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) { m_portalOwner = owner; });
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        ask << QString::fromLatin1(serviceName);
        auto *owner = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
        connect(owner, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<QString> reply = *w;
            if (!reply.isError() && m_portalOwner.isEmpty())
                m_portalOwner = reply.value();
        });
    }
    refresh();
}

DesktopPortalSettings::DesktopPortalSettings(QObject *parent)
    : DesktopPortalSettings(QDBusConnection::sessionBus(), parent) {}

void DesktopPortalSettings::refresh() {
    read(appearanceNamespace, colorSchemeKey);
    read(wmNamespace, buttonLayoutKey);
    read(interfaceNamespace, enableAnimationsKey);
}

void DesktopPortalSettings::read(const QString &nameSpace, const QString &key) {
    if (!m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), QStringLiteral("Read"));
    call << nameSpace << key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, nameSpace, key](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *w;
                // No portal, or a setting this desktop does not publish: the value stays absent.
                if (reply.isError())
                    return;
                apply(nameSpace, key, unwrap(reply.argumentAt(0)));
            });
}

// Takes the whole message: a slot typed (QString, QString, QDBusVariant) is refused by the first
// connect of a process, before the bus's own types are registered, and changes would be missed.
void DesktopPortalSettings::onSettingChanged(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).typeId() != QMetaType::QString ||
        arguments.at(1).typeId() != QMetaType::QString)
        return;
    const QString nameSpace = arguments.at(0).toString();
    const QString key = arguments.at(1).toString();
    // Any peer on the bus can send this signal. A change from the portal itself is applied; one
    // from anyone else (or before the portal's owner is known) only makes us ask the portal.
    if (!m_portalOwner.isEmpty() && message.service() == m_portalOwner)
        apply(nameSpace, key, unwrap(arguments.at(2)));
    else if ((nameSpace == appearanceNamespace && key == colorSchemeKey) ||
             (nameSpace == wmNamespace && key == buttonLayoutKey) ||
             (nameSpace == interfaceNamespace && key == enableAnimationsKey))
        read(nameSpace, key);
}

void DesktopPortalSettings::apply(const QString &nameSpace, const QString &key, const QVariant &value) {
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        const std::optional<uint> next = ok ? std::optional<uint>(scheme) : std::nullopt;
        if (next != m_colorScheme) {
            m_colorScheme = next;
            emit colorSchemeChanged();
        }
    } else if (nameSpace == wmNamespace && key == buttonLayoutKey) {
        const std::optional<QString> next =
            value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
        if (next != m_buttonLayout) {
            m_buttonLayout = next;
            emit buttonLayoutChanged();
        }
    } else if (nameSpace == interfaceNamespace && key == enableAnimationsKey) {
        const std::optional<bool> next =
            value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
        if (next != m_enableAnimations) {
            m_enableAnimations = next;
            emit enableAnimationsChanged();
        }
    }
}

} // namespace lirn
