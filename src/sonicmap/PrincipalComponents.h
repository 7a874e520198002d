#pragma once

#include <QList>

namespace lirn {

/// Three coordinates per vector, in input order: the centred vectors projected onto their first
/// three principal components, found by power iteration with deflation from fixed seeds, so the
/// same vectors always give the same coordinates. The dimension is the length of the first
/// vector; longer vectors are cut to it and shorter ones read as if padded with zeros. No
/// vectors, or a first vector of length 0, give no triples; one vector gives [0, 0, 0].
QList<QList<double>> principalComponents3D(const QList<QList<float>> &vectors);

/// The component-th (1, 2 or 3) leading direction of the rows, of length dimension: 24 rounds of
/// power iteration from a sine seed. Rows are cut or zero-padded to the dimension.
QList<float> powerIterationComponent(const QList<QList<float>> &vectors, int component, qsizetype dimension);

} // namespace lirn
