#pragma once

#include "canvas/CurateEntityMix.h"

#include <QList>
#include <QString>

#include <functional>

namespace lirn {

/// The kinds a mix offers, in the order their turns come.
inline QStringList entityMixKinds(CurateEntityMix mix) {
    switch (mix) {
    case CurateEntityMix::artists:
        return {QStringLiteral("artist")};
    case CurateEntityMix::albums:
        return {QStringLiteral("album")};
    case CurateEntityMix::songs:
        return {QStringLiteral("song")};
    case CurateEntityMix::mixed:
        break;
    }
    return {QStringLiteral("artist"), QStringLiteral("album"), QStringLiteral("song")};
}

/// At most limit items of the mix's kinds, taken in turns (each kind in order gives its first
/// remaining item) until a turn takes nothing or limit turns have passed; returned in the order
/// they had. Items of other kinds are never taken.
template <typename T>
QList<T> selectByEntityMix(const QList<T> &items, qsizetype limit, CurateEntityMix mix,
                           const std::function<QString(const T &)> &kindOf) {
    const QStringList kinds = entityMixKinds(mix);
    QList<QList<qsizetype>> groups(kinds.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype group = kinds.indexOf(kindOf(items.at(i)));
        if (group >= 0)
            groups[group].append(i);
    }
    QList<bool> taken(items.size(), false);
    QList<qsizetype> next(kinds.size(), 0);
    qsizetype count = 0;
    for (qsizetype turn = 0; turn < limit && count < limit; ++turn) {
        bool tookAny = false;
        for (qsizetype g = 0; g < groups.size() && count < limit; ++g) {
            if (next[g] < groups[g].size()) {
                taken[groups[g][next[g]++]] = true;
                ++count;
                tookAny = true;
            }
        }
        if (!tookAny)
            break;
    }
    QList<T> chosen;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (taken[i])
            chosen.append(items.at(i));
    return chosen;
}

} // namespace lirn
