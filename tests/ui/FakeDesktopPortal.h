#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPair>

namespace lirn::test {

/// A stand-in for the desktop portal's Settings interface, served on its own connection to the
/// (private) session bus under the portal's real name, path and interface, so the code under
/// test reaches it exactly as it reaches the desktop's.
class FakeDesktopPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakeDesktopPortal(QObject *parent = nullptr)
        : QObject(parent), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               QStringLiteral("lirn-fake-portal"))) {}
    ~FakeDesktopPortal() override {
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("lirn-fake-portal"));
    }

    bool start() {
        return m_bus.isConnected() &&
               m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                    QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    /// Sets a value (as the desktop would) and announces it with SettingChanged.
    void set(const QString &nameSpace, const QString &key, const QVariant &value) {
        m_values.insert({nameSpace, key}, value);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }
    /// Sets a value without announcing it (the state before the application starts).
    void preset(const QString &nameSpace, const QString &key, const QVariant &value) {
        m_values.insert({nameSpace, key}, value);
    }

public slots:
    // The portal's Read answers a variant holding the variant of the value.
    QDBusVariant Read(const QString &nameSpace, const QString &key) {
        emit readCalled(nameSpace, key);
        const auto found = m_values.constFind({nameSpace, key});
        if (found == m_values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

signals:
    void readCalled(const QString &nameSpace, const QString &key);

private:
    QDBusConnection m_bus;
    QHash<QPair<QString, QString>, QVariant> m_values;
};

} // namespace lirn::test
