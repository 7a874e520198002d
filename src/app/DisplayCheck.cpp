#include "app/DisplayCheck.h"

#include <QStringList>

namespace lirn {

bool displayAvailable(const QProcessEnvironment &environment) {
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    if (platforms.isEmpty())
        return x11 || wayland;
    for (const QString &entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        // Options follow a colon ("xcb:force-xim"); only the platform name matters here.
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (name.startsWith(QLatin1String("xcb"))) {
            if (x11)
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return true;
        } else if (!name.isEmpty()) {
            return true; // offscreen, minimal, eglfs, vnc, ...: no display server needed
        }
    }
    return false;
}

} // namespace lirn
