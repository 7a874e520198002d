#include "app/DisplayCheck.h"
#include "app/LirnApp.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/WebEngineProcesses.h"

#include <QApplication>

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Lirn"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lirn"));
}

} // namespace

int main(int argc, char *argv[]) {
    // QApplication aborts the process when it cannot reach a display; check first, so that a
    // start without one still ends in an orderly way and says why.
    if (!lirn::displayAvailable()) {
        QCoreApplication application(argc, argv);
        nameApplication();
        lirn::LirnApp app;
        return app.startWithoutDisplay();
    }
    // The canvas's URL schemes must be known to the web engine before the application exists.
    lirn::registerCanvasUrlSchemes();
    lirn::prepareWebEngineProcesses();
    QApplication application(argc, argv);
    nameApplication();
    // The desktop entry's id: the session matches the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("fm.lirn.Lirn"));
    lirn::LirnApp app;
    if (const int status = app.start(); status >= 0)
        return status;
    return QApplication::exec();
}
