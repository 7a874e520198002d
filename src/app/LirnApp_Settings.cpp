#include "app/LirnApp.h"

#include "app/LirnMainWindow.h"
#include "core/Defaults.h"
#include "ui/window/PlainText.h"

#include <QMessageBox>

#include <cstdio>

namespace lirn {

namespace {
// Marks the alert of a failed write, which goes once the write holds.
constexpr char closesWhenWritten[] = "closesWhenWritten";
} // namespace

void LirnApp::watchSettingsWrites() {
    Defaults *defaults = m_defaults.get();
    connect(defaults, &Defaults::writeFailed, this, [this, defaults] {
        // An alert about the settings that still shows says enough; it is not replaced.
        if (m_launched && !m_settingsAlert)
            showSettingsAlert(defaultsProblemText(DefaultsProblem::writeFailed),
                              defaults->writeFailureDetail(), true);
    });
    // Once the changes are written, what a failed write's alert says is no longer so.
    connect(defaults, &Defaults::writeRecovered, this, [this] {
        if (m_settingsAlert && m_settingsAlert->property(closesWhenWritten).toBool())
            m_settingsAlert->close();
    });
}

void LirnApp::reportSettingsProblem() {
    if (const std::optional<DefaultsProblem> problem = m_defaults->problem())
        showSettingsAlert(defaultsProblemText(*problem), m_defaults->problemDetail(), false);
    else if (m_defaults->isWriteFailing())
        showSettingsAlert(defaultsProblemText(DefaultsProblem::writeFailed), m_defaults->writeFailureDetail(),
                          true);
}

void LirnApp::showSettingsAlert(const QString &text, const QString &detail, bool writeFailure) {
    // On stderr as well, for a start from a terminal or a session log.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(detail));
    std::fflush(stderr);
    auto *alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), text, QMessageBox::Ok, m_window.get());
    alert->setInformativeText(detail);
    alert->setObjectName(QStringLiteral("settingsProblem"));
    alert->setProperty(closesWhenWritten, writeFailure);
    showPlainTexts(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    m_settingsAlert = alert;
}

} // namespace lirn
