/*
 * Maps the choice of result kinds to its text form and back, and to the kind words that
 * selectByEntityMix accepts. Reading text back compares it with each listed case, so a new case
 * must be added to the list as well as to both switches.
 */
#include "ai/page/CurateEntityMix.h"
#include "ai/page/EntityMixSelection.h"

namespace lirn {

QString curateEntityMixRawValue(CurateEntityMix mix) {
    switch (mix) {
    case CurateEntityMix::mixed:
        return QStringLiteral("Mixed");
    case CurateEntityMix::artists:
        return QStringLiteral("Artists");
    case CurateEntityMix::albums:
        return QStringLiteral("Albums");
    case CurateEntityMix::songs:
        return QStringLiteral("Songs");
    }
    return QStringLiteral("Mixed");
}

std::optional<CurateEntityMix> curateEntityMixFromRawValue(const QString &raw) {
    for (CurateEntityMix mix : allCurateEntityMixes()) {
        if (curateEntityMixRawValue(mix) == raw)
            return mix;
    }
    return std::nullopt;
}

const QList<CurateEntityMix> &allCurateEntityMixes() {
    static const QList<CurateEntityMix> all{CurateEntityMix::mixed, CurateEntityMix::artists,
                                            CurateEntityMix::albums, CurateEntityMix::songs};
    return all;
}

QStringList entityMixKinds(CurateEntityMix mix) {
    switch (mix) {
    case CurateEntityMix::mixed:
        // The order decides who gets the extra place: with plenty of each kind, a limit of 4 takes
        // two artists, one album and one song.
        return {QStringLiteral("artist"), QStringLiteral("album"), QStringLiteral("song")};
    case CurateEntityMix::artists:
        return {QStringLiteral("artist")};
    case CurateEntityMix::albums:
        return {QStringLiteral("album")};
    case CurateEntityMix::songs:
        return {QStringLiteral("song")};
    }
    return {};
}

} // namespace lirn
