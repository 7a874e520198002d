/*
 * Finds three main directions of a set of vectors and gives each vector its coordinates along
 * them. The input is copied into one block of rows and centred on its mean; then each direction is
 * found by repeated multiplication and removed from a working copy before the next is sought. The
 * order matters: a direction found before the previous one was removed would tend towards that
 * same one again.
 */
#include "sonicmap/PrincipalComponents.h"

#include "store/VectorMath.h"

#include <cmath>
#include <vector>

namespace lirn {

namespace {

constexpr int kIterations = 24;
constexpr float kNormFloor = 1e-8f;

// Eight running sums let the compiler vectorise the reduction; the order of the additions
// differs from a plain loop only in the last bits.
float dot(const float *a, const float *b, qsizetype n) {
    // With n = 10, one block of eight goes into the running sums and the last two products into
    // rest.
    float sums[8] = {};
    qsizetype j = 0;
    for (; j + 8 <= n; j += 8)
        for (int k = 0; k < 8; ++k)
            sums[k] += a[j + k] * b[j + k];
    float rest = 0;
    for (; j < n; ++j)
        rest += a[j] * b[j];
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7])) + rest;
}

// n rows of d floats, one block, so the passes run over contiguous memory.
struct Rows {
    qsizetype n = 0;
    qsizetype d = 0;
    std::vector<float> data;

    Rows(qsizetype rows, qsizetype dimension) : n(rows), d(dimension), data(size_t(rows * dimension), 0.0f) {}
    float *row(qsizetype i) { return data.data() + i * d; }
    const float *row(qsizetype i) const { return data.data() + i * d; }

    static Rows from(const QList<QList<float>> &vectors, qsizetype dimension) {
        Rows rows(vectors.size(), dimension);
        for (qsizetype i = 0; i < rows.n; ++i) {
            const QList<float> &v = vectors.at(i);
            const qsizetype count = std::min(v.size(), dimension);
            std::copy(v.constData(), v.constData() + count, rows.row(i));
        }
        return rows;
    }
};

// Each round computes r as the rows' transpose times (rows times v), one row at a time, so no d by
// d matrix is ever built. Scaling r back to length 1 keeps the values from growing or shrinking
// from round to round.
std::vector<float> component(const Rows &x, int k) {
    const qsizetype d = x.d;
    QList<float> seed(d);
    // k shifts the sine by 17 places: the first value is sin(18 * 0.37) for k = 1 and sin(35 *
    // 0.37) for k = 2.
    for (qsizetype i = 0; i < d; ++i)
        seed[i] = std::sin(float(i + 1 + 17 * qsizetype(k)) * 0.37f);
    const QList<float> normalised = l2Normalized(seed);
    std::vector<float> v(normalised.cbegin(), normalised.cend());
    std::vector<float> r(static_cast<size_t>(d), 0.0f);
    for (int round = 0; round < kIterations; ++round) {
        std::fill(r.begin(), r.end(), 0.0f);
        for (qsizetype i = 0; i < x.n; ++i) {
            const float *row = x.row(i);
            const float s = dot(row, v.data(), d);
            for (qsizetype j = 0; j < d; ++j)
                r[size_t(j)] += s * row[j];
        }
        const float norm = std::sqrt(dot(r.data(), r.data(), d));
        if (norm > kNormFloor) {
            for (qsizetype j = 0; j < d; ++j)
                v[size_t(j)] = r[size_t(j)] / norm;
        } else {
            // Dividing by a norm this small would blow up rounding noise or give NaN. When the
            // rows are all zero, v becomes zero and stays so, and the coordinate on that axis is
            // 0.
            v = r;
        }
    }
    return v;
}

// Subtracts from each row its part along p, which must have length 1 or be zero: row (3, 4) with p
// = (1, 0) becomes (0, 4).
void deflate(Rows &x, const std::vector<float> &p) {
    for (qsizetype i = 0; i < x.n; ++i) {
        float *row = x.row(i);
        const float s = dot(row, p.data(), x.d);
        for (qsizetype j = 0; j < x.d; ++j)
            row[j] -= p[size_t(j)] * s;
    }
}

} // namespace

QList<float> powerIterationComponent(const QList<QList<float>> &vectors, int component, qsizetype dimension) {
    if (dimension <= 0)
        return {};
    // The parameter hides the function of the same name, hence the qualified call. The rows are
    // used as given, neither centred nor deflated.
    const std::vector<float> v = lirn::component(Rows::from(vectors, dimension), component);
    return QList<float>(v.cbegin(), v.cend());
}

QList<QList<double>> principalComponents3D(const QList<QList<float>> &vectors) {
    if (vectors.isEmpty())
        return {};
    const qsizetype d = vectors.first().size();
    if (d == 0)
        return {};
    if (vectors.size() == 1)
        return {QList<double>{0.0, 0.0, 0.0}};

    Rows centred = Rows::from(vectors, d);
    std::vector<float> mean(size_t(d), 0.0f);
    for (qsizetype i = 0; i < centred.n; ++i) {
        const float *row = centred.row(i);
        for (qsizetype j = 0; j < d; ++j)
            mean[size_t(j)] += row[j];
    }
    const float reciprocal = 1.0f / float(centred.n);
    for (float &m : mean)
        m *= reciprocal;
    for (qsizetype i = 0; i < centred.n; ++i) {
        float *row = centred.row(i);
        for (qsizetype j = 0; j < d; ++j)
            row[j] -= mean[size_t(j)];
    }

    const std::vector<float> p1 = component(centred, 1);
    // Deflation works on a copy because the projection below needs the centred rows whole.
    Rows deflated = centred;
    deflate(deflated, p1);
    const std::vector<float> p2 = component(deflated, 2);
    deflate(deflated, p2);
    const std::vector<float> p3 = component(deflated, 3);

    // For (0, 0) and (2, 0) the mean is (1, 0), p1 is (1, 0) and nothing remains for p2 and p3, so
    // the triples are (-1, 0, 0) and (1, 0, 0).
    QList<QList<double>> coordinates;
    coordinates.reserve(centred.n);
    for (qsizetype i = 0; i < centred.n; ++i) {
        const float *row = centred.row(i);
        coordinates.append(
            {double(dot(row, p1.data(), d)), double(dot(row, p2.data(), d)), double(dot(row, p3.data(), d))});
    }
    return coordinates;
}

} // namespace lirn
