/*
 * Checks, before the web engine is used, whether its helper program can be run and whether its
 * sandbox would refuse the current user. The overload with parameters decides from its arguments
 * and the file system; the one without supplies this process's values. The two text functions turn
 * the result into a message and advice.
 */
#include "app/WebEngineCheck.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace lirn {

QString webEngineProblemText(WebEngineProblem problem) {
    switch (problem) {
    case WebEngineProblem::sandboxRefusesRoot:
        return QStringLiteral("Lirn's web engine cannot start when run as root.");
    case WebEngineProblem::helperMissing:
        return QStringLiteral("Lirn's web engine cannot start: its helper program is missing.");
    }
    return {};
}

QString webEngineProblemDetail(WebEngineProblem problem) {
    switch (problem) {
    case WebEngineProblem::sandboxRefusesRoot:
        return QStringLiteral("Start Lirn as your own user. The engine's sandbox does not run for root; "
                              "only where that is intended, set QTWEBENGINE_DISABLE_SANDBOX=1.");
    case WebEngineProblem::helperMissing:
        return QStringLiteral("QtWebEngineProcess was not found; reinstall the Qt WebEngine package "
                              "(qt6-webengine) or correct QTWEBENGINEPROCESS_PATH.");
    }
    return {};
}

std::optional<WebEngineProblem> webEngineProblem(const QProcessEnvironment &environment, bool runsAsRoot,
                                                 const QString &helperPath) {
    // The variable wins as soon as it is set, even to an empty value, which then counts as a
    // missing helper.
    const QString helper = environment.contains(QStringLiteral("QTWEBENGINEPROCESS_PATH"))
                               ? environment.value(QStringLiteral("QTWEBENGINEPROCESS_PATH"))
                               : helperPath;
    const QFileInfo program(helper);
    // Tested before the root check, so a missing helper is what gets reported when both problems
    // apply.
    if (helper.isEmpty() || !program.isFile() || !program.isExecutable())
        return WebEngineProblem::helperMissing;
    if (runsAsRoot) {
        // "1" or "true" switches the sandbox off; unset, empty or "0" leaves it on.
        const bool switchedOff =
            !environment.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")).isEmpty() &&
            environment.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")) != QLatin1String("0");
        // Only a whole flag counts: "--foo --no-sandbox" matches, "--no-sandbox-x" does not.
        // Either this or the variable above is enough.
        const bool flagged = environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                                 .split(u' ', Qt::SkipEmptyParts)
                                 .contains(QStringLiteral("--no-sandbox"));
        if (!switchedOff && !flagged)
            return WebEngineProblem::sandboxRefusesRoot;
    }
    return std::nullopt;
}

std::optional<WebEngineProblem> webEngineProblem() {
    // The effective user decides, so a start through sudo counts as root.
    return webEngineProblem(QProcessEnvironment::systemEnvironment(), geteuid() == 0,
                            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                QStringLiteral("/QtWebEngineProcess"));
}

} // namespace lirn
