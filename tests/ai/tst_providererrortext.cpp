// The texts of provider errors as the user reads them.
#include "ai/AIProviderError.h"
#include "support/ClusterSamples.h"

#include <QTest>

using namespace lirn;

class ProviderErrorTextTest : public QObject {
    Q_OBJECT
private slots:
    void httpErrorBodyIsCutBetweenCharacters_data() { test::addClusterRows(); }
    void httpErrorBodyIsCutBetweenCharacters();
};

void ProviderErrorTextTest::httpErrorBodyIsCutBetweenCharacters() {
    QFETCH(QString, cluster);
    // The 240th character is the cluster: it shows whole, and nothing of the next one does.
    const QString body = test::letters(239) + cluster + cluster + QStringLiteral(" and more");
    const QString description = AIProviderError::httpError(500, body).description();
    QCOMPARE(description, QStringLiteral("AI provider returned HTTP 500: ") + test::letters(239) + cluster);
    QVERIFY(description.isValidUtf16());
    // A rate limit's message is cut the same way.
    const QString limited = AIProviderError::httpError(429, body).description();
    QCOMPARE(limited, QStringLiteral("Rate limited: try again later. ") + test::letters(239) + cluster);
}

QTEST_GUILESS_MAIN(ProviderErrorTextTest)
#include "tst_providererrortext.moc"
