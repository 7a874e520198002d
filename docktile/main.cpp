// lirn-docktile: started with the desktop session; keeps Lirn's launcher icon in the chosen theme.
#include "DockTileHelper.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    DockTileHelper helper;
    // Each application is reported on stdout, which a session log (or a test) may read.
    QObject::connect(&helper, &DockTileHelper::applied, &application, [](const QString &raw) {
        std::printf("applied %s\n", raw.isEmpty() ? "default" : qPrintable(raw));
        std::fflush(stdout);
    });
    if (!helper.listen()) {
        std::fprintf(stderr, "lirn-docktile: no session bus to listen on\n");
        return 1;
    }
    // A change made while the helper was not running shows now.
    helper.applyStoredChoice();
    return application.exec();
}
