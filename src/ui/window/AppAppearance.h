#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The appearance the user chose; stored by its raw value under "lirn.appearance".
enum class AppAppearance { system, light, dark };

/// "System", "Light" or "Dark".
QString rawValue(AppAppearance appearance);
/// The appearance with exactly this raw value (case-sensitive), or none.
std::optional<AppAppearance> appAppearanceFromRaw(const QString &raw);
/// Every case, in the order the settings list them.
QList<AppAppearance> allAppAppearances();

} // namespace lirn
