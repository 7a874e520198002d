#include "platform/desktop/Alerts.h"

#include <QGuiApplication>

namespace lirn {

bool canShowModalAlerts() {
    // Alerts are widgets: they need a QApplication, which this layer names without linking it.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || !app->inherits("QApplication"))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace lirn
