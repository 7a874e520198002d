/*
 * Packs float vectors into little-endian bytes and back, and does the small arithmetic on them:
 * normalising, subtracting and the dot product. The functions keep no shared state. Decoding needs
 * the element count kept beside the bytes, since the bytes do not record it.
 */
#include "store/VectorMath.h"

#include <QtEndian>

#include <Eigen/Core>

#include <cmath>
#include <cstring>

namespace lirn {

QByteArray encodeFloatVector(const QList<float> &vector) {
    QByteArray bytes(vector.size() * 4, Qt::Uninitialized);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (!vector.isEmpty())
            std::memcpy(bytes.data(), vector.constData(), size_t(bytes.size()));
    } else {
        for (qsizetype i = 0; i < vector.size(); ++i)
            qToLittleEndian<float>(vector.at(i), bytes.data() + i * 4);
    }
    return bytes;
}

QList<float> decodeFloatVector(const QByteArray &bytes, qint64 count) {
    // The count comes from a stored row: compare it with the bytes by division so that a
    // corrupt count can neither overflow nor allocate more than the bytes hold.
    if (count <= 0 || count > bytes.size() / 4)
        return {};
    // From here count * 4 fits in the bytes: 10 bytes allow at most 2 elements, and the last 2
    // bytes are left unread.
    QList<float> vector(count);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(vector.data(), bytes.constData(), size_t(count * 4));
    } else {
        for (qint64 i = 0; i < count; ++i)
            vector[i] = qFromLittleEndian<float>(bytes.constData() + i * 4);
    }
    return vector;
}

QList<float> l2Normalized(const QList<float> &v) {
    float sum = 0.0f;
    for (float x : v)
        sum += x * x;
    const float norm = std::sqrt(sum);
    // Negated so that NaN, which fails every ordered comparison, also takes this exit. (3, 4) has
    // length 5 and goes on to become (0.6, 0.8).
    if (!(norm > 1e-8f))
        return v;
    QList<float> result(v.size());
    for (qsizetype i = 0; i < v.size(); ++i)
        result[i] = v.at(i) / norm;
    return result;
}

QList<float> vectorDifference(const QList<float> &a, const QList<float> &b) {
    const qsizetype n = std::min(a.size(), b.size());
    QList<float> result(n);
    for (qsizetype i = 0; i < n; ++i)
        result[i] = a.at(i) - b.at(i);
    return result;
}

float dotProduct(const QList<float> &a, const QList<float> &b) {
    const qsizetype n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0f;
    // The maps view the lists' memory without copying, and both take n because Eigen needs equal
    // sizes.
    const Eigen::Map<const Eigen::VectorXf> x(a.constData(), Eigen::Index(n));
    const Eigen::Map<const Eigen::VectorXf> y(b.constData(), Eigen::Index(n));
    return x.dot(y);
}

} // namespace lirn
