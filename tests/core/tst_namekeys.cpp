/*
 * Checks how names become comparison keys and how cache keys become file names. normaliseName
 * folds case and accents and turns runs of other characters into single spaces, while
 * foldCaseAndDiacritics does the folding alone. Since ASCII text takes a shorter path, several
 * tests add a combining mark that folding drops, which forces the general path and must leave the
 * key unchanged.
 */
#include "core/CacheFileNames.h"
#include "core/NameKeys.h"

#include <QtTest>

using namespace lirn;

class NameKeysTest : public QObject {
    Q_OBJECT
private slots:
    void normaliseName_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and outer spaces") << u" XY/ZW "_qs << u"xy zw"_qs;
        QTest::newRow("apostrophe") << u"Rivers N' Roads"_qs << u"rivers n roads"_qs;
        QTest::newRow("diaereses") << u"Zoë Ärn"_qs << u"zoe arn"_qs;
        // The accent is a separate character after the e, and must give the same key as a
        // precomposed letter.
        QTest::newRow("decomposed accent") << u"Beyonce\u0301"_qs << u"beyonce"_qs;
        QTest::newRow("lone dash") << u"-"_qs << QString();
        QTest::newRow("only punctuation and spaces") << u" .,;!? "_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("tabs and newlines") << u"Miles\t\tDavis\nQuintet"_qs << u"miles davis quintet"_qs;
        QTest::newRow("no-break and ideographic spaces")
            << u"Sigur\u00a0R\u00f3s\u3000Live"_qs << u"sigur ros live"_qs;
        QTest::newRow("digits kept") << u"Blink-182"_qs << u"blink 182"_qs;
        QTest::newRow("symbols split") << u"AC/DC & Friends™"_qs << u"ac dc friends"_qs;
        // These letters have no Unicode decomposition, so dropping combining marks alone would
        // leave them as they are; they need a mapping of their own.
        QTest::newRow("stroke letters") << u"Øystein Łukasz Đorđe"_qs << u"oystein lukasz dorde"_qs;
        // One letter becomes two, so a key can be longer than its name.
        QTest::newRow("sharp s") << u"Straße"_qs << u"strasse"_qs;
        QTest::newRow("ligature letter kept") << u"Ænima"_qs << u"ænima"_qs;
        QTest::newRow("cyrillic") << u"Кино"_qs << u"кино"_qs;
        // The short i decomposes into a base letter and a breve, and loses the breve like any
        // other mark.
        QTest::newRow("cyrillic short i keeps base") << u"Чайковский"_qs << u"чаиковскии"_qs;
        QTest::newRow("japanese") << u"坂本 龍一"_qs << u"坂本 龍一"_qs;
        // Decomposition splits Hangul syllables into single letters that are not marks, so they
        // must be joined again for the key to equal the input.
        QTest::newRow("hangul recomposed") << u"아이유"_qs << u"아이유"_qs;
        QTest::newRow("greek tonos") << u"Βαγγέλης"_qs << u"βαγγελης"_qs;
        // This letter takes two UTF-16 units. Testing each unit alone would see no letter and
        // split the name; the emoji in the next row has two units as well but is a symbol.
        QTest::newRow("astral letters kept") << u"𝒜bc"_qs << u"𝒜bc"_qs;
        QTest::newRow("emoji split") << u"Rock😀Band"_qs << u"rock band"_qs;
        // Lowercased but not turned into ASCII, so full-width and ordinary spellings keep
        // different keys.
        QTest::newRow("full-width letters lowered") << u"ＡＢＣ"_qs << u"ａｂｃ"_qs;
    }
    void normaliseName() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(lirn::normaliseName(input), expected);
    }

    // Plain ASCII text takes a shorter path than other text; both must give the same keys.
    // Each ASCII name is paired with a spelling that needs the general path, and is also run
    // through it with a trailing combining mark, which folding drops.
    void asciiAndGeneralPathsAgree_data() {
        QTest::addColumn<QString>("ascii");
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accent") << u"Beyonce"_qs << u"Beyonc\u00e9"_qs << u"beyonce"_qs;
        QTest::newRow("upper case umlaut") << u"BJORK"_qs << u"BJ\u00d6RK"_qs << u"bjork"_qs;
        QTest::newRow("punctuation and digits")
            << u"The B-52's"_qs << u"The B\u201152\u2019s"_qs << u"the b 52 s"_qs;
        QTest::newRow("separator runs")
            << u"  --Sigur,,  Ros--  "_qs << u"  --Sigur,,\u00a0R\u00f3s--  "_qs << u"sigur ros"_qs;
        // The general spelling swaps the two ASCII controls for U+0085, a control beyond ASCII;
        // both count as separators.
        QTest::newRow("underscore, at and controls")
            << u"DJ_Shadow@Home\u0001\u007fLive"_qs << u"DJ_Shadow@Home\u0085Live"_qs
            << u"dj shadow home live"_qs;
        QTest::newRow("only separators") << u"\t !~"_qs << u"\t !~\u2014"_qs << QString();
    }
    void asciiAndGeneralPathsAgree() {
        QFETCH(QString, ascii);
        QFETCH(QString, general);
        QFETCH(QString, expected);
        const QString mark = u"\u0301"_qs;
        QCOMPARE(lirn::normaliseName(ascii), expected);
        QCOMPARE(lirn::normaliseName(general), expected);
        QCOMPARE(lirn::normaliseName(ascii + mark), expected);
        // Compares the folding step directly, since normaliseName could hide a difference in
        // punctuation or spacing.
        QCOMPARE(foldCaseAndDiacritics(ascii + mark), foldCaseAndDiacritics(ascii));
    }

    void everyAsciiCharacterAgreesWithGeneralPath() {
        const QString mark = u"\u0301"_qs;
        for (char16_t c = 0; c < 0x80; ++c) {
            // The letters on both sides make a separator visible: a slash gives "a z", a digit
            // such as 7 gives "a7z". The mark is added after the z, so it does not combine with
            // the tested character.
            const QString text = u"A"_qs + QChar(c) + u"z"_qs;
            QCOMPARE(lirn::normaliseName(text), lirn::normaliseName(text + mark));
            QCOMPARE(foldCaseAndDiacritics(text), foldCaseAndDiacritics(text + mark));
        }
    }

    // Keys may be normalised again without harm, so callers need not track whether a text is
    // already a key.
    void normaliseNameIsIdempotent() {
        for (const QString &name : {u"Zoë Ärn"_qs, u"Straße 7"_qs, u"Chaïkovski / Tchaikovsky"_qs}) {
            const QString once = lirn::normaliseName(name);
            QCOMPARE(lirn::normaliseName(once), once);
        }
    }

    void foldKeepsPunctuationAndSpaces() {
        QCOMPARE(foldCaseAndDiacritics(u"Café  Del Mar!"_qs), u"cafe  del mar!"_qs);
        QCOMPARE(foldCaseAndDiacritics(u"İstanbul"_qs), u"istanbul"_qs);
    }

    void cacheFileName_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty key") << QString() << false
                                   << u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_qs;
        // The flag only appends .json; the digest is made from the key alone.
        QTest::newRow("abc json")
            << u"abc"_qs << true
            << u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json"_qs;
        // UTF-8 bytes of "é" are C3 A9.
        QTest::newRow("non-ascii hashes utf-8")
            << u"é"_qs << false
            << QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256).toHex());
    }
    void cacheFileName() {
        QFETCH(QString, key);
        QFETCH(bool, json);
        QFETCH(QString, expected);
        QCOMPARE(lirn::cacheFileName(key, json), expected);
    }

    void cacheFileNameNeverHoldsPathCharacters() {
        const QString name = lirn::cacheFileName(u"../../etc/passwd"_qs, true);
        QVERIFY(!name.contains(QLatin1Char('/')));
        // A SHA-256 digest is 64 hex digits and .json adds 5, so the length does not depend on the
        // key.
        QCOMPARE(name.size(), 64 + 5);
    }
};

QTEST_GUILESS_MAIN(NameKeysTest)
#include "tst_namekeys.moc"
