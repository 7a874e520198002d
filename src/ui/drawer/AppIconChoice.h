#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

class Defaults;

/// The four icon themes of the application. The raw value (the case name) is what
/// "lirn.appIcon" holds and what the dock tile helper reads.
enum class AppIconChoice { obsidianHalation, cobaltShutter, reededGlass, studioWhite };

QString rawValue(AppIconChoice choice);
/// Exactly one of the four raw values (case-sensitive); none for any other text.
std::optional<AppIconChoice> appIconChoiceFromRaw(const QString &raw);
QList<AppIconChoice> allAppIconChoices();
/// "Obsidian Halation", …
QString appIconTitle(AppIconChoice choice);
/// "AppIconObsidianHalation", …
QString appIconImageName(AppIconChoice choice);
/// The theme's image (the tile of the settings page and the window icon).
QIcon appIconImage(AppIconChoice choice);

/// The stored choice; obsidianHalation for a missing or unknown value (which stays stored).
AppIconChoice currentAppIconChoice(const Defaults &defaults);

/// Gives the running application the theme's icon. With persist, also stores the raw value,
/// writes the defaults file and then tells the dock tile helper; false when the notice could
/// not be sent (the choice is stored all the same).
bool applyAppIcon(AppIconChoice choice, bool persist, Defaults *defaults);

} // namespace lirn
