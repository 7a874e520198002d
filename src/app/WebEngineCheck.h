#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace lirn {

/// Why the web engine, which shows the canvas, cannot start in this process. The engine ends
/// the whole process when it fails to start, before any window could say why, so this is
/// checked before it is first used.
enum class WebEngineProblem {
    /// Running as root, where the engine's sandbox refuses to start unless it is switched off.
    sandboxRefusesRoot,
    /// The engine's helper program is not where the engine looks for it.
    helperMissing,
};

/// The fixed text that names the problem.
QString webEngineProblemText(WebEngineProblem problem);
/// What to do about it.
QString webEngineProblemDetail(WebEngineProblem problem);

/// The problem for this environment, or none. runsAsRoot: the effective user is root;
/// helperPath: where the helper program is looked for (the environment's
/// QTWEBENGINEPROCESS_PATH wins over it).
std::optional<WebEngineProblem> webEngineProblem(const QProcessEnvironment &environment, bool runsAsRoot,
                                                 const QString &helperPath);

/// The same for this process.
std::optional<WebEngineProblem> webEngineProblem();

} // namespace lirn
