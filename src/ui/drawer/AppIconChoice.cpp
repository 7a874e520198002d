/*
 * Converts an icon choice to and from its stored text, its title and its image, and applies it to
 * the running application. The raw value links these: reading a stored text compares it with the
 * raw value of each choice in allAppIconChoices(), and the image name is built from it. A choice
 * left out of that list could be stored but not read back.
 */
#include "ui/drawer/AppIconChoice.h"

#include "core/Defaults.h"
#include "platform/desktop/DockTileNotice.h"
#include "ui/drawer/DrawerSettingsKeys.h"

#include <QApplication>

namespace lirn {

// These texts are stored, so changing one makes a choice saved earlier read back as
// obsidianHalation. The default branch covers obsidianHalation itself.
QString rawValue(AppIconChoice choice) {
    switch (choice) {
    case AppIconChoice::cobaltShutter:
        return QStringLiteral("cobaltShutter");
    case AppIconChoice::reededGlass:
        return QStringLiteral("reededGlass");
    case AppIconChoice::studioWhite:
        return QStringLiteral("studioWhite");
    default:
        return QStringLiteral("obsidianHalation");
    }
}

std::optional<AppIconChoice> appIconChoiceFromRaw(const QString &raw) {
    for (AppIconChoice choice : allAppIconChoices())
        if (rawValue(choice) == raw)
            return choice;
    return std::nullopt;
}

QList<AppIconChoice> allAppIconChoices() {
    return {AppIconChoice::obsidianHalation, AppIconChoice::cobaltShutter, AppIconChoice::reededGlass,
            AppIconChoice::studioWhite};
}

QString appIconTitle(AppIconChoice choice) {
    switch (choice) {
    case AppIconChoice::cobaltShutter:
        return QStringLiteral("Cobalt Shutter");
    case AppIconChoice::reededGlass:
        return QStringLiteral("Reeded Glass");
    case AppIconChoice::studioWhite:
        return QStringLiteral("Studio White");
    default:
        return QStringLiteral("Obsidian Halation");
    }
}

// Only the first letter changes: "cobaltShutter" gives "AppIconCobaltShutter", and appIconImage()
// looks for a resource file of exactly that name.
QString appIconImageName(AppIconChoice choice) {
    const QString raw = rawValue(choice);
    return QStringLiteral("AppIcon") + raw.left(1).toUpper() + raw.mid(1);
}

QIcon appIconImage(AppIconChoice choice) {
    return QIcon(QStringLiteral(":/appicons/") + appIconImageName(choice) + QStringLiteral(".svg"));
}

AppIconChoice currentAppIconChoice(const Defaults &defaults) {
    return appIconChoiceFromRaw(defaults.string(DrawerSettingsKeys::appIcon))
        .value_or(AppIconChoice::obsidianHalation);
}

bool applyAppIcon(AppIconChoice choice, bool persist, Defaults *defaults) {
    // The default theme gives back the application's own icon (its tile image is for the
    // settings page only); the others show their own image.
    QApplication::setWindowIcon(choice == AppIconChoice::obsidianHalation
                                    ? QIcon(QStringLiteral(":/lirn/icons/lirn.svg"))
                                    : appIconImage(choice));
    // True here means only that no notice was needed: the window icon has changed, but nothing is
    // stored and the helper is not told.
    if (!persist || !defaults)
        return true;
    // Stored and written to the file before the helper is told, so it reads the new value.
    defaults->setValue(DrawerSettingsKeys::appIcon, rawValue(choice));
    defaults->sync();
    return sendDockTileIconChanged();
}

} // namespace lirn
