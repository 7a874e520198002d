// The one rule for cutting and counting shown text: whole user-perceived characters.
#include "core/TextLimits.h"
#include "support/ClusterSamples.h"

#include <QTest>

using namespace lirn;

class TextLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void cutKeepsWholeCharacters_data() { test::addClusterRows(); }
    void cutKeepsWholeCharacters();
    void countsWhatAReaderSees_data() { test::addClusterRows(); }
    void countsWhatAReaderSees();
};

void TextLimitsTest::cutKeepsWholeCharacters() {
    QFETCH(QString, cluster);
    // Two in a row, so a cut inside the second or one that pairs the halves wrongly shows.
    const QString text = test::letters(4) + cluster + cluster + QStringLiteral("z");
    QCOMPARE(firstCharacters(text, 5), test::letters(4) + cluster);
    QCOMPARE(firstCharacters(text, 6), test::letters(4) + cluster + cluster);
    QCOMPARE(firstCharacters(text, 7), text);
    QCOMPARE(firstCharacters(text, 70), text);
    QCOMPARE(firstCharacters(text, 0), QString());
}

void TextLimitsTest::countsWhatAReaderSees() {
    QFETCH(QString, cluster);
    QCOMPARE(characterCount(cluster), 1);
    QCOMPARE(characterCount(test::letters(3) + cluster + cluster), 5);
}

QTEST_GUILESS_MAIN(TextLimitsTest)
#include "tst_textlimits.moc"
