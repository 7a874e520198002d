/*
 * Converts the result mix to and from the text it is stored as, with one list of the values
 * driving the reverse look-up. A value missing from that list could be written but not read back.
 */
#include "canvas/CurateEntityMix.h"

namespace lirn {

QString curateEntityMixRawValue(CurateEntityMix mix) {
    switch (mix) {
    case CurateEntityMix::Mixed:
        return QStringLiteral("Mixed");
    case CurateEntityMix::Artists:
        return QStringLiteral("Artists");
    case CurateEntityMix::Albums:
        return QStringLiteral("Albums");
    case CurateEntityMix::Songs:
        return QStringLiteral("Songs");
    }
    return QStringLiteral("Mixed");
}

std::optional<CurateEntityMix> curateEntityMixFromRawValue(const QString &raw) {
    for (CurateEntityMix mix : allCurateEntityMixes()) {
        // The match is exact, including case: "Songs" is found, "songs" gives none.
        if (curateEntityMixRawValue(mix) == raw)
            return mix;
    }
    return std::nullopt;
}

const QList<CurateEntityMix> &allCurateEntityMixes() {
    static const QList<CurateEntityMix> all{CurateEntityMix::Mixed, CurateEntityMix::Artists,
                                            CurateEntityMix::Albums, CurateEntityMix::Songs};
    return all;
}

} // namespace lirn
