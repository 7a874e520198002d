#include "app/LirnApp.h"

#include "canvas/CanvasBoardWindow.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

namespace lirn {

namespace {

// Platforms with no screen a person looks at: a modal alert there would wait for ever.
bool canShowAlerts() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

LirnApp::LirnApp(QObject *parent) : QObject(parent) {}

LirnApp::~LirnApp() = default;

QString LirnApp::storeFailureText() {
    return QStringLiteral("Lirn could not open its data stores.");
}

void LirnApp::reportFatal(const QString &text, const QString &detail) {
    // Always on stderr too, so a failed start is never silent, with or without a screen.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(detail));
    std::fflush(stderr);
    if (!canShowAlerts())
        return;
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Lirn"), text, QMessageBox::Ok);
    alert.setInformativeText(detail);
    alert.exec();
}

bool LirnApp::openStores() {
    StoreResult<std::unique_ptr<LirnStorage>> opened = LirnStorage::open(LirnStorage::standardDataHome());
    if (!opened) {
        reportFatal(storeFailureText(), opened.failure().message());
        return false;
    }
    m_storage = std::move(*opened);
    // A failed count counts as boards present, so that nobody is sent through onboarding again.
    const StoreResult<qint64> boards = m_storage->workspace().count<CanvasBoard>();
    m_hadBoards = !boards || *boards > 0;
    return true;
}

int LirnApp::start() {
    if (!openStores())
        return 1;
    m_defaults = std::make_unique<Defaults>();
    m_bridge = std::make_unique<TldrawCanvasBridge>(*m_defaults);
    m_window = std::make_unique<CanvasBoardWindow>(m_storage->workspace(), m_bridge.get(),
                                                   LirnArtworkSchemeHandler::ArtworkLookup());
    m_window->show();
    return -1;
}

int LirnApp::startWithoutDisplay() {
    if (!openStores())
        return 1;
    reportFatal(QStringLiteral("Lirn needs a graphical display."),
                QStringLiteral("Neither DISPLAY nor WAYLAND_DISPLAY is set."));
    return 1;
}

} // namespace lirn
