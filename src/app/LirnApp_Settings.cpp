#include "app/LirnApp.h"

#include "app/LirnMainWindow.h"
#include "core/Defaults.h"
#include "ui/window/PlainText.h"

#include <QMessageBox>

#include <cstdio>

namespace lirn {

void LirnApp::watchSettingsWrites() {
    Defaults *defaults = m_defaults.get();
    connect(defaults, &Defaults::writeFailed, this, [this, defaults] {
        if (m_launched)
            showSettingsAlert(defaultsProblemText(DefaultsProblem::writeFailed),
                              defaults->writeFailureDetail());
    });
    // Once the changes are written, what the alert says is no longer so.
    connect(defaults, &Defaults::writeRecovered, this, [this] {
        if (m_settingsAlert)
            m_settingsAlert->close();
    });
}

void LirnApp::reportSettingsProblem() {
    if (const std::optional<DefaultsProblem> problem = m_defaults->problem())
        showSettingsAlert(defaultsProblemText(*problem), m_defaults->problemDetail());
    else if (m_defaults->isWriteFailing())
        showSettingsAlert(defaultsProblemText(DefaultsProblem::writeFailed),
                          m_defaults->writeFailureDetail());
}

void LirnApp::showSettingsAlert(const QString &text, const QString &detail) {
    // On stderr as well, for a start from a terminal or a session log.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(detail));
    std::fflush(stderr);
    if (m_settingsAlert)
        m_settingsAlert->close();
    auto *alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), text, QMessageBox::Ok, m_window.get());
    alert->setInformativeText(detail);
    alert->setObjectName(QStringLiteral("settingsProblem"));
    showPlainTexts(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    m_settingsAlert = alert;
}

} // namespace lirn
