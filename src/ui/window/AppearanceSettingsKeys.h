#pragma once

namespace lirn::AppearanceSettingsKeys {

/// The chosen appearance, an AppAppearance raw value; "System" when unset.
inline constexpr const char *appearance = "lirn.appearance";

} // namespace lirn::AppearanceSettingsKeys
