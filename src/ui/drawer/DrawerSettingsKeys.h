#pragma once

#include <QString>

// User-defaults keys of the drawer's settings page, declared once.
namespace lirn::DrawerSettingsKeys {

/// The chosen icon theme's raw value ("obsidianHalation" when unset); the dock tile helper
/// reads the same key from the same file.
inline const QString appIcon = QStringLiteral("lirn.appIcon");

} // namespace lirn::DrawerSettingsKeys
