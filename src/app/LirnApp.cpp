#include "app/LirnApp.h"

#include <QMainWindow>

namespace lirn {

LirnApp::LirnApp(QObject *parent) : QObject(parent) {}

LirnApp::~LirnApp() = default;

int LirnApp::start() {
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("Lirn"));
    m_window->setMinimumSize(1020, 680);
    m_window->show();
    return -1;
}

} // namespace lirn
