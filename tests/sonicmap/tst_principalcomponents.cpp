// The projection against an SVD of the same centred data, up to the sign of each component.
#include "ai/page/WebCanvasManifestItem.h"
#include "sonicmap/EmbeddingService.h"
#include "sonicmap/PrincipalComponents.h"
#include "store/VectorMath.h"

#include <Eigen/Dense>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <random>

using namespace lirn;

namespace {

using Vectors = QList<QList<float>>;

// Cards spread along three directions of clearly different weight, plus a little noise, so
// the leading components are well separated.
Vectors structured(int n, int d, unsigned seed, int directions = 3) {
    // A fixed seed repeats the same data on every run. Standard libraries may turn it into
    // different normal values, so the tests compare with a reference computed from the same data,
    // not with stored numbers.
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    QList<QList<float>> axes;
    // At most three directions, since the table of weights has three entries.
    for (int k = 0; k < directions; ++k) {
        QList<float> axis(d);
        for (float &v : axis)
            v = normal(random);
        // Scaled to length 1 so that the weight alone decides how far the cards spread along it.
        // The axes are random and not exactly at right angles, so the true components lie near
        // them without being equal to them.
        axes.append(l2Normalized(axis));
    }
    const float weights[] = {10.0f, 4.0f, 1.5f};
    Vectors vectors;
    for (int i = 0; i < n; ++i) {
        QList<float> v(d);
        for (float &x : v)
            x = 0.01f * normal(random);
        for (int k = 0; k < directions; ++k) {
            // One draw per card and direction moves the whole card along that axis; a draw per
            // coordinate would only be more noise.
            const float a = weights[k] * normal(random);
            for (int j = 0; j < d; ++j)
                v[j] += a * axes[k][j];
        }
        vectors.append(v);
    }
    return vectors;
}

struct Reference {
    Eigen::MatrixXd coordinates; // n x 3
    Eigen::VectorXd singular;    // 3
};

// Computes the expected coordinates with Eigen, independently of the code under test. The list
// must not be empty, because the dimension is read from its first vector.
Reference reference(const Vectors &vectors) {
    const Eigen::Index n = vectors.size();
    const Eigen::Index d = vectors.first().size();
    Eigen::MatrixXd x(n, d);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < d; ++j)
            x(i, j) = vectors[i][j];
    // Without subtracting the mean, the leading direction would largely point at the centre of the
    // data and not along its spread.
    x.rowwise() -= x.colwise().mean();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinV);
    Reference r;
    r.coordinates = Eigen::MatrixXd::Zero(n, 3);
    r.singular = Eigen::VectorXd::Zero(3);
    // There are only min(n, d) singular values. Two vectors give two, so the third column and its
    // singular value keep the zeros set above.
    const Eigen::Index k = std::min<Eigen::Index>(3, svd.singularValues().size());
    for (Eigen::Index c = 0; c < k; ++c) {
        r.singular(c) = svd.singularValues()(c);
        // Eigen sorts singular values from largest to smallest, so column c is the c-th strongest
        // direction. Projecting onto it gives each card's coordinate.
        r.coordinates.col(c) = x * svd.matrixV().col(c);
    }
    return r;
}

} // namespace

class PrincipalComponentsTest : public QObject {
    Q_OBJECT

private slots:
    void matchesTheSVD_data();
    void matchesTheSVD();
    void degenerateInputs_data();
    void degenerateInputs();
    void sameVectorsSameCoordinates();
    void reversedInputGivesReversedTriples();
    void componentsAreUnitVectors();
    void pointsCarryTheVectorAndPairUpToTheShorterList();
};

void PrincipalComponentsTest::matchesTheSVD_data() {
    QTest::addColumn<Vectors>("vectors");
    // Centred, these are (0.5, -0.5) and its opposite in the first two values, so the cards sit at
    // about 0.707 and -0.707 on the first component and at zero on the others.
    QTest::newRow("two different vectors") << Vectors{{1, 0, 0, 0}, {0, 1, 0, 0}};
    // Centring takes away one dimension: three points always lie in a plane, so the third
    // component must come out as zero.
    QTest::newRow("three vectors span a plane") << Vectors{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    QTest::newRow("12 cards in 16 dimensions") << structured(12, 16, 7);
    QTest::newRow("40 cards of 768 values") << structured(40, 768, 11);
    // Only two directions carry weight here, leaving the third component nothing but noise.
    QTest::newRow("fewer cards than dimensions, two directions") << structured(5, 64, 3, 2);
}

void PrincipalComponentsTest::matchesTheSVD() {
    QFETCH(Vectors, vectors);
    const QList<QList<double>> got = principalComponents3D(vectors);
    QCOMPARE(got.size(), vectors.size());
    const Reference want = reference(vectors);
    // Tolerances are relative to the strongest component. The floor keeps them above zero if the
    // data has no spread.
    const double scale = std::max(want.singular(0), 1e-6);
    for (int c = 0; c < 3; ++c) {
        // A component the data does not have projects everything onto (nearly) zero.
        if (want.singular(c) < 1e-3 * scale) {
            for (const QList<double> &triple : got)
                QVERIFY2(std::abs(triple[c]) < 1e-3 * scale, qPrintable(QString::number(triple[c])));
            continue;
        }
        // A component and its negative are equally right, so the sign is taken from the first card
        // that lies clearly away from zero, where noise cannot flip it. If there is none, it stays
        // 0 and the check below just holds the values near zero.
        double sign = 0;
        for (qsizetype i = 0; i < got.size() && sign == 0; ++i)
            if (std::abs(want.coordinates(i, c)) > 1e-3 * scale)
                sign = (got[i][c] * want.coordinates(i, c)) < 0 ? -1 : 1;
        // One sign has to fit all cards of the component; flipping single cards would distort the
        // map.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i][c] - sign * want.coordinates(i, c)) < 2e-3 * scale,
                     qPrintable(QStringLiteral("card %1 component %2: %3 vs %4")
                                    .arg(i)
                                    .arg(c)
                                    .arg(got[i][c])
                                    .arg(sign * want.coordinates(i, c))));
    }
}

void PrincipalComponentsTest::degenerateInputs_data() {
    QTest::addColumn<Vectors>("vectors");
    QTest::addColumn<int>("points");
    QTest::newRow("no vectors") << Vectors{} << 0;
    // The dimension comes out as zero here, and no triples are returned although the second vector
    // has values.
    QTest::newRow("first vector empty") << Vectors{{}, {1, 2}} << 0;
    // A single vector is its own mean, so centring leaves zeros; it still gets its triple.
    QTest::newRow("one vector") << Vectors{{0.3f, 0.4f, 0.5f}} << 1;
    QTest::newRow("identical vectors") << Vectors{{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}} << 3;
    QTest::newRow("zero vectors") << Vectors{{0, 0, 0, 0}, {0, 0, 0, 0}} << 2;
}

void PrincipalComponentsTest::degenerateInputs() {
    QFETCH(Vectors, vectors);
    QFETCH(int, points);
    const QList<QList<double>> got = principalComponents3D(vectors);
    QCOMPARE(got.size(), points);
    // NaN fails this comparison as well, so dividing by a zero length would be noticed.
    for (const QList<double> &triple : got) {
        QCOMPARE(triple.size(), 3);
        for (double value : triple)
            QVERIFY(std::abs(value) < 1e-6);
    }
}

void PrincipalComponentsTest::sameVectorsSameCoordinates() {
    const Vectors vectors = structured(30, 768, 5);
    // A random starting vector in the iteration would show up here as a difference between the two
    // calls.
    QCOMPARE(principalComponents3D(vectors), principalComponents3D(vectors));
}

void PrincipalComponentsTest::reversedInputGivesReversedTriples() {
    const Vectors vectors = structured(20, 96, 9);
    Vectors reversed(vectors.crbegin(), vectors.crend());
    const QList<QList<double>> forward = principalComponents3D(vectors);
    const QList<QList<double>> backward = principalComponents3D(reversed);
    // Signs are not evened out here, unlike in the comparison with the SVD, so the sign must not
    // depend on the order of the cards. With 20 cards, card 0 is matched with card 19. The
    // tolerance allows for sums rounded in another order.
    for (qsizetype i = 0; i < forward.size(); ++i)
        for (int c = 0; c < 3; ++c)
            QVERIFY(std::abs(forward[i][c] - backward[forward.size() - 1 - i][c]) < 1e-3);
}

void PrincipalComponentsTest::componentsAreUnitVectors() {
    const Vectors vectors = structured(10, 32, 2);
    for (int k = 1; k <= 3; ++k) {
        const QList<float> p = powerIterationComponent(vectors, k, 32);
        QCOMPARE(p.size(), 32);
        QVERIFY(std::abs(std::sqrt(dotProduct(p, p)) - 1.0f) < 1e-4f);
    }
    // Nothing to iterate on: the direction collapses to zeros.
    const QList<float> none = powerIterationComponent(Vectors{{0, 0, 0}}, 1, 3);
    // Normalising a zero vector must give zeros, not NaN.
    QCOMPARE(none, (QList<float>{0, 0, 0}));
}

void PrincipalComponentsTest::pointsCarryTheVectorAndPairUpToTheShorterList() {
    WebCanvasManifestItem a;
    a.shapeID = QStringLiteral("shape:a");
    WebCanvasManifestItem b;
    b.shapeID = QStringLiteral("shape:b");
    QList<float> unit(768, 0.0f);
    // 3 and 4 give a length of 5, so the payload must hold 3/5 = 0.6 and 4/5 = 0.8: the vector is
    // normalised on its way out.
    unit[0] = 3;
    unit[1] = 4;
    // Two cards but one triple: pairing goes by position, and the second card is dropped.
    const QJsonArray points = EmbeddingService::mapPointPayloads({{a, unit}, {b, unit}}, {{1.5, -2, 0}});
    QCOMPARE(points.size(), 1);
    const QJsonObject point = points.first().toObject();
    QCOMPARE(point.value(QLatin1String("id")).toString(), QStringLiteral("shape:a"));
    QCOMPARE(point.value(QLatin1String("xyz")).toArray(), (QJsonArray{1.5, -2, 0}));
    const QString text = point.value(QLatin1String("vector")).toString();
    // 768 floats of 4 bytes are 3072 bytes, and Base64 turns every 3 bytes into 4 characters: 3072
    // / 3 * 4 = 4096, with no padding.
    QCOMPARE(text.size(), 4096);
    const QList<float> decoded = decodeFloatVector(QByteArray::fromBase64(text.toLatin1()), 768);
    QCOMPARE(decoded[0], 0.6f);
    QCOMPARE(decoded[1], 0.8f);
}

QTEST_GUILESS_MAIN(PrincipalComponentsTest)
#include "tst_principalcomponents.moc"
