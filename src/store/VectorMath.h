#pragma once

#include <QByteArray>
#include <QList>

namespace lirn {

/// Packs a vector: 4 bytes per element, little-endian IEEE-754, no header.
QByteArray encodeFloatVector(const QList<float> &vector);
/// The first `count` elements of packed bytes; empty when count <= 0 or the bytes are too few.
QList<float> decodeFloatVector(const QByteArray &bytes, qint64 count);

/// v divided by its length (single precision); returned unchanged when the length is <= 1e-8 or NaN.
QList<float> l2Normalized(const QList<float> &v);
/// a - b over the shorter length.
QList<float> vectorDifference(const QList<float> &a, const QList<float> &b);
/// The dot product over the shorter length; 0 when either is empty.
float dotProduct(const QList<float> &a, const QList<float> &b);

} // namespace lirn
