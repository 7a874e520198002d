#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace lirn::valuehash {

// Small building blocks for the hashes of the music values: each optional feeds a presence
// marker before its value, so an absent field and a present default never collide.

inline size_t combineDouble(size_t seed, double value) {
    // -0 and 0 are equal, so they must hash alike.
    return QtPrivate::QHashCombine()(seed, value == 0.0 ? 0.0 : value);
}

inline size_t combineDate(size_t seed, const QDateTime &value) {
    return QtPrivate::QHashCombine()(seed, value.isValid() ? value.toMSecsSinceEpoch() : qint64(0));
}

template <typename T> size_t combineOptional(size_t seed, const std::optional<T> &value) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    if (!value)
        return seed;
    if constexpr (std::is_same_v<T, double>)
        return combineDouble(seed, *value);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return combineDate(seed, *value);
    else
        return combine(seed, *value);
}

/// Equality of optional numbers where NaN equals nothing.
inline bool sameOptionalDouble(const std::optional<double> &a, const std::optional<double> &b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

} // namespace lirn::valuehash
