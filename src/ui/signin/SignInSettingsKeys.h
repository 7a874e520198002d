#pragma once

#include <QString>

namespace lirn::signin {

/// Address of the web sign-in script (the service's MusicKit JS library); a setting so that a
/// local page can stand in for it.
inline QString musicKitScriptURLKey() {
    return QStringLiteral("lirn.appleMusic.musicKitScriptURL");
}
/// The script the web sign-in loads when the setting is absent.
inline QString defaultMusicKitScriptURL() {
    return QStringLiteral("https://js-cdn.music.apple.com/musickit/v3/musickit.js");
}

} // namespace lirn::signin
