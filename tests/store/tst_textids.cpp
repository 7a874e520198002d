#include "store/TextIDs.h"

#include "core/AsciiText.h"

#include <QtTest>

using namespace lirn;

class TextIDsTest : public QObject {
    Q_OBJECT
private slots:
    void unitsAtEveryPlace_data();
    void unitsAtEveryPlace();
    void numbersInOrderOfFirstSight();
};

void TextIDsTest::unitsAtEveryPlace_data() {
    QTest::addColumn<char16_t>("unit");
    QTest::addColumn<char16_t>("replacement");
    QTest::addColumn<bool>("sameExact");
    QTest::addColumn<bool>("sameIgnoringCase");
    QTest::newRow("upper case") << char16_t(u'q') << char16_t(u'Q') << false << true;
    QTest::newRow("upper A") << char16_t(u'a') << char16_t(u'A') << false << true;
    QTest::newRow("upper Z") << char16_t(u'z') << char16_t(u'Z') << false << true;
    // The neighbours of A-Z and a-z are no letters and do not fold.
    QTest::newRow("at sign, grave accent") << char16_t(u'`') << char16_t(u'@') << false << false;
    QTest::newRow("brackets") << char16_t(u'{') << char16_t(u'[') << false << false;
    QTest::newRow("other letter") << char16_t(u'q') << char16_t(u'r') << false << false;
    QTest::newRow("e with accent") << char16_t(u'e') << char16_t(u'é') << false << false;
    QTest::newRow("Kelvin sign") << char16_t(u'k') << char16_t(0x212A) << false << false; // only A-Z fold
    QTest::newRow("long s") << char16_t(u's') << char16_t(0x17F) << false << false;
    QTest::newRow("nothing changed") << char16_t(u'q') << char16_t(u'q') << true << true;
}

// Texts of every length around the word boundaries and past the length kept in a slot, with
// one unit changed at each place in turn.
void TextIDsTest::unitsAtEveryPlace() {
    QFETCH(char16_t, unit);
    QFETCH(char16_t, replacement);
    QFETCH(bool, sameExact);
    QFETCH(bool, sameIgnoringCase);
    for (qsizetype length = 1; length <= 37; ++length) {
        const QString base(length, QChar(unit));
        for (qsizetype at = 0; at < length; ++at) {
            QString changed = base;
            changed[at] = QChar(replacement);
            const QByteArray where = QByteArray::number(length) + " units, at " + QByteArray::number(at);
            TextIDs exact;
            QCOMPARE(exact.id(base), 0);
            QVERIFY2((exact.id(changed) == 0) == sameExact, where);
            QCOMPARE(exact.id(base), 0);
            TextIDs ignoringCase(TextIDs::Match::asciiIgnoringCase);
            QCOMPARE(ignoringCase.id(base), 0);
            QVERIFY2((ignoringCase.id(changed) == 0) == sameIgnoringCase, where);
            if (replacement >= 0x80)
                QVERIFY2(ignoringCase.id(changed) == TextIDs::kNotASCII, where);
            QVERIFY2(TextIDs::equalFolded(base, changed) == sameIgnoringCase, where);
            // Outside ASCII, as QString compares ignoring case (a Kelvin sign and a long s fold
            // to ASCII letters there).
            QVERIFY2(TextIDs::equalIgnoringCase(base, changed) ==
                         (base.compare(changed, Qt::CaseInsensitive) == 0),
                     where);
            QVERIFY2(isAscii(changed) == (replacement < 0x80), where);
            if (sameIgnoringCase)
                QVERIFY2(TextIDs::foldedHash(base) == TextIDs::foldedHash(changed), where);
        }
    }
}

void TextIDsTest::numbersInOrderOfFirstSight() {
    // Enough texts that the table grows several times, long and short ones mixed.
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts.append(i % 2 ? QStringLiteral("Influence %1").arg(i)
                           : QStringLiteral("https://www.example.com/interviews/%1").arg(i));
    TextIDs ids;
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(ids.id(texts.at(i)), i);
    for (int i = texts.size() - 1; i >= 0; --i)
        QCOMPARE(ids.id(QString(texts.at(i))), i); // an equal text elsewhere in memory
    QCOMPARE(ids.size(), texts.size());
    QCOMPARE(ids.id(QString()), int(texts.size())); // the empty text is a text like any other
    QCOMPARE(ids.id(QStringLiteral("")), int(texts.size()));
}

QTEST_GUILESS_MAIN(TextIDsTest)
#include "tst_textids.moc"
