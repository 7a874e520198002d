#pragma once

#include "ai/page/CurateEntityMix.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace lirn {

/// The kind words a result mix allows, in the order the mix cycles through them.
QStringList entityMixKinds(CurateEntityMix mix);

/// Picks at most `limit` items whose kind word the mix allows, taking one of each allowed kind
/// per round so the kinds stay balanced; the chosen items keep their input order.
template <typename T, typename KindOf>
QList<T> selectByEntityMix(const QList<T> &items, int limit, CurateEntityMix mix, KindOf kindOf) {
    const QStringList kinds = entityMixKinds(mix);
    QList<QList<qsizetype>> positions(kinds.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype k = kinds.indexOf(kindOf(items.at(i)));
        if (k >= 0)
            positions[k].append(i);
    }
    QList<qsizetype> chosen;
    if (limit <= 0)
        return {};
    QList<qsizetype> next(kinds.size(), 0);
    bool progressed = true;
    while (progressed && chosen.size() < limit) {
        progressed = false;
        for (qsizetype k = 0; k < kinds.size() && chosen.size() < limit; ++k) {
            if (next[k] < positions[k].size()) {
                chosen.append(positions[k][next[k]++]);
                progressed = true;
            }
        }
    }
    std::sort(chosen.begin(), chosen.end());
    QList<T> result;
    result.reserve(chosen.size());
    for (qsizetype i : chosen)
        result.append(items.at(i));
    return result;
}

} // namespace lirn
