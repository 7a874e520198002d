#pragma once

#include <QString>

namespace lirn {

/// How far a title is from the plain edition of an album (0 to 14, lower is plainer): 4 for
/// "super deluxe" or "box set", +3 for "deluxe"/"expanded"/"anniversary", +2 for
/// "remaster"/"mix"/"edition", +5 for "live"/"instrumentals"/"karaoke". Plain substring tests on
/// the lowercased title, so words inside other words count ("remix", "alive").
int albumEditionPenalty(const QString &title);

} // namespace lirn
