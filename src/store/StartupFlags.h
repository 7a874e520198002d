#pragma once

namespace lirn {

class Defaults;

/// Whether start-up should ask for music authorization: the stored "music.connected" when there
/// is one, else true unless "setup.complete" is set.
bool shouldQueryMusicAuthorization(const Defaults &defaults);

} // namespace lirn
