#include "app/LirnApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lirn"));
    QApplication::setOrganizationName(QStringLiteral("Lirn"));
    lirn::LirnApp app;
    if (const int status = app.start(); status >= 0)
        return status;
    return QApplication::exec();
}
