/*
 * Checks the display texts and source links that CreditExplorerText makes from findings, without a
 * window or network. A small helper builds a finding with a subject, a fixed artist and a source
 * address, and the tests fill in further fields as they need them. Data tables drive the link
 * check and the year check.
 */
#include "browse/CreditExplorerText.h"
#include "support/ClusterSamples.h"

#include <QTest>

using namespace lirn;
using namespace Qt::StringLiterals;

namespace {

SharedFinding finding(const QString &subject, const QString &sourceURL = u"https://press.example/a"_s) {
    SharedFinding value;
    value.subject = subject;
    value.artist = u"Nadia Vos"_s;
    value.sourceURL = sourceURL;
    return value;
}

} // namespace

class TestCreditExplorerText : public QObject {
    Q_OBJECT

private slots:
    void sourceLinkOpensOnlyPublicLinks_data();
    void sourceLinkOpensOnlyPublicLinks();
    void labelsAndLines();
    // The shared samples supply the rows for the cluster column fetched in the test.
    void yearIsCutBetweenCharacters_data() { test::addClusterRows(); }
    void yearIsCutBetweenCharacters();
};

// An empty opened value means that no link may be offered at all.
void TestCreditExplorerText::sourceLinkOpensOnlyPublicLinks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << u" https://press.example/a?b=1 "_s << u"https://press.example/a?b=1"_s;
    QTest::newRow("user info hides the host") << u"https://a.example@b.example/"_s << QString();
    QTest::newRow("plain http") << u"http://press.example/a"_s << QString();
    QTest::newRow("ftp") << u"ftp://press.example/a"_s << QString();
    QTest::newRow("no scheme") << u"press.example/a"_s << QString();
    QTest::newRow("undotted host") << u"https://intranet/a"_s << QString();
}

void TestCreditExplorerText::sourceLinkOpensOnlyPublicLinks() {
    QFETCH(QString, source);
    QFETCH(QString, opened);
    const std::optional<QUrl> link = CreditExplorerText::sourceLink(finding(u"x"_s, source));
    QCOMPARE(link.has_value(), !opened.isEmpty());
    if (link)
        QCOMPARE(link->toString(), opened);
}

void TestCreditExplorerText::labelsAndLines() {
    QCOMPARE(CreditExplorerText::kindLabel(u"author"_s), u"Writer"_s);
    QCOMPARE(CreditExplorerText::kindLabel(u"label"_s), u"Source"_s);
    QCOMPARE(CreditExplorerText::relationLabel(u"formative_listening"_s), u"Formative Listening"_s);
    // The subjects differ only in case and the artist is the same, so two findings make two
    // connections but one artist.
    CreditDetail detail{u"author"_s, u"Ann"_s, {finding(u"Lia"_s), finding(u"LIA"_s)}};
    QCOMPARE(CreditExplorerText::countLine(detail), u"2 cited connections across 1 artist"_s);
    // An empty detail gives no line, rather than one that counts zero.
    QCOMPARE(CreditExplorerText::countLine(CreditDetail{}), QString());
    SharedFinding quoted = finding(u"Lia"_s);
    quoted.quote = u"It changed me"_s;
    quoted.directness = u"direct_quote"_s;
    quoted.artistWork = QString();
    quoted.publishedAt = u"1969-07-01"_s;
    QCOMPARE(CreditExplorerText::quoteText(quoted), u"“It changed me”"_s);
    QCOMPARE(CreditExplorerText::worksLine(quoted), QString());
    QCOMPARE(CreditExplorerText::playHelp(quoted), u"Play Nadia Vos"_s);
    QCOMPARE(CreditExplorerText::yearText(quoted), u"1969"_s);
    // With both works set, the artist's work comes first in the line, and the row key uses the
    // artist's work, not the subject's.
    quoted.subjectWork = u"Tide"_s;
    quoted.artistWork = u"Blue"_s;
    QCOMPARE(CreditExplorerText::worksLine(quoted), u"Blue → Tide"_s);
    QCOMPARE(CreditExplorerText::rowKey(quoted), u"Nadia Vos|Blue"_s);
    QCOMPARE(CreditExplorerText::sourceLabel(quoted), u"Source"_s);
}

QTEST_GUILESS_MAIN(TestCreditExplorerText)
void TestCreditExplorerText::yearIsCutBetweenCharacters() {
    QFETCH(QString, cluster);
    // A date a source wrote its own way: its first four characters, each whole.
    SharedFinding dated = finding(u"Lia"_s);
    // Cutting after four UTF-16 units could split a cluster made of several. The second copy
    // leaves something to cut off, so the result must be "199" plus exactly one whole cluster.
    dated.publishedAt = u"199"_s + cluster + cluster;
    QCOMPARE(CreditExplorerText::yearText(dated), u"199"_s + cluster);
}

#include "tst_creditexplorertext.moc"
