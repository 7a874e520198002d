#include "platform/desktop/DockTileNotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace lirn {

QString lirnApplicationID() {
    return QStringLiteral("fm.lirn.macos");
}

bool sendDockTileIconChanged() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/fm/lirn/macos"), lirnApplicationID(), QStringLiteral("DockTileIconChanged"));
    if (!bus.send(signal))
        return false;
    // A round trip to the bus daemon: messages leave in order, so once it answers the signal is out.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    return bus.call(ping, QDBus::Block, 2000).type() != QDBusMessage::ErrorMessage;
}

} // namespace lirn
