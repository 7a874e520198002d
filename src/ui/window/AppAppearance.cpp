/*
 * Turns the appearance setting into its stored text and back, with rawValue() as the one table
 * both directions use.
 */
#include "ui/window/AppAppearance.h"

namespace lirn {

QString rawValue(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system:
        return QStringLiteral("System");
    case AppAppearance::light:
        return QStringLiteral("Light");
    case AppAppearance::dark:
        return QStringLiteral("Dark");
    }
    return QStringLiteral("System");
}

std::optional<AppAppearance> appAppearanceFromRaw(const QString &raw) {
    for (const AppAppearance appearance : allAppAppearances())
        if (rawValue(appearance) == raw)
            return appearance;
    return std::nullopt;
}

// appAppearanceFromRaw() searches this list, so a case left out here could be written but not read
// back.
QList<AppAppearance> allAppAppearances() {
    return {AppAppearance::system, AppAppearance::light, AppAppearance::dark};
}

} // namespace lirn
