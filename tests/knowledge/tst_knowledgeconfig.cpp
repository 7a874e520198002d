/*
 * Checks how the knowledge client is configured: which base URL the environment yields, which
 * catalogue IDs and kinds get a client, how endpoints and path segments are built, how long a wait
 * header asks for, and what the error texts say. Most checks are table-driven: a data slot lists
 * inputs with expected results, and the slot of the same name runs once per row. The environments
 * are built in memory and handed to the API as arguments. No request is sent here; the checks look
 * at returned values only.
 */
#include "knowledge/KnowledgeAPI.h"
#include "knowledge/URLPathSegment.h"

#include <QtTest>

using namespace lirn;

namespace {

// Starts from an empty QProcessEnvironment rather than the system one, so variables set on the
// machine running the tests cannot change a row. A name given twice keeps its last value.
QProcessEnvironment environment(const QList<QPair<QString, QString>> &variables) {
    QProcessEnvironment env;
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    return env;
}

} // namespace

// Qt Test pairs x_data with x by name alone, so renaming one slot without the other leaves the
// test without its rows.
class KnowledgeConfigTest : public QObject {
    Q_OBJECT
private slots:
    void baseURL_data();
    void baseURL();
    void catalogID_data();
    void catalogID();
    void clients_data();
    void clients();
    void endpointsKeepAPathPrefix();
    void acceptedWait_data();
    void acceptedWait();
    void pathSegments_data();
    void pathSegments();
    void errorTexts();
};

// Each row gives the two variables and the base URL expected from them. Values must be streamed in
// the order the columns are declared.
void KnowledgeConfigTest::baseURL_data() {
    QTest::addColumn<QString>("disable"); // "<unset>" leaves the variable out
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected"); // empty: no base URL
    const QString unset = QStringLiteral("<unset>");
    // Asked of the API instead of written out, so the rows keep holding if the built-in address
    // changes.
    const QString builtIn = KnowledgeAPI::builtInBaseURL().toString();
    QTest::newRow("nothing set") << unset << unset << builtIn;
    // A URL of nothing but white space counts as not set, so the built-in address is used; it does
    // not switch the service off.
    QTest::newRow("blank url: built-in") << unset << " \n\t" << builtIn;
    QTest::newRow("off in mixed case") << unset << "  oFf \n" << QString();
    // Only the exact text "1" disables, and it wins over a valid URL. The rows for "true" and " 1"
    // show that neither other words nor a padded 1 count.
    QTest::newRow("disable 1 wins") << "1"
                                    << "https://k.example.org" << QString();
    QTest::newRow("disable true ignored") << "true"
                                          << "https://k.example.org"
                                          << "https://k.example.org";
    QTest::newRow("disable ' 1' ignored") << " 1" << unset << builtIn;
    // The host is case-insensitive and comes back in lower case, while the path keeps its capital
    // B.
    QTest::newRow("trimmed, case kept") << unset << "  https://K.example.org/Base \n"
                                        << "https://k.example.org/Base";
    QTest::newRow("query refused") << unset << "https://k.example.org/?a=1" << QString();
    // QUrl tells an empty query from an absent one, but query().isEmpty() is true for both, so
    // refusing this row takes hasQuery() or a look at the text.
    QTest::newRow("empty query refused") << unset << "https://k.example.org/?" << QString();
    QTest::newRow("fragment refused") << unset << "https://k.example.org/#x" << QString();
    QTest::newRow("user refused") << unset << "https://me@k.example.org" << QString();
    QTest::newRow("password refused") << unset << "https://me:pw@k.example.org" << QString();
    QTest::newRow("no host") << unset << "https:///v1" << QString();
    QTest::newRow("http localhost with port") << unset << "http://localhost:8080"
                                              << "http://localhost:8080";
    QTest::newRow("http loopback ip") << unset << "http://127.0.0.1:9"
                                      << "http://127.0.0.1:9";
    QTest::newRow("http elsewhere") << unset << "http://k.example.org" << QString();
    QTest::newRow("http 127.0.0.2") << unset << "http://127.0.0.2" << QString();
    QTest::newRow("other scheme") << unset << "ftp://k.example.org" << QString();
    // QUrl lower-cases the scheme while parsing, so this row can be refused only by looking at the
    // text as it was given.
    QTest::newRow("upper-case scheme") << unset << "HTTPS://k.example.org" << QString();
    // Without a scheme QUrl reads the whole text as a relative path, leaving both scheme and host
    // empty.
    QTest::newRow("no scheme") << unset << "k.example.org" << QString();
}

void KnowledgeConfigTest::baseURL() {
    QFETCH(QString, disable);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QList<QPair<QString, QString>> variables;
    // The marker keeps the variable out altogether; inserting an empty value would test a
    // different case.
    if (disable != u"<unset>")
        variables.append({QStringLiteral("LIRN_KNOWLEDGE_DISABLE"), disable});
    if (url != u"<unset>")
        variables.append({QStringLiteral("LIRN_KNOWLEDGE_URL"), url});
    const std::optional<QUrl> base = KnowledgeAPI::baseURL(environment(variables));
    // No base URL is compared as an empty string, which is what the refused rows expect.
    QCOMPARE(base ? base->toString() : QString(), expected);
}

void KnowledgeConfigTest::catalogID_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("zero") << "0" << true;
    // Twenty digits is the longest accepted length. Twenty nines are more than an unsigned 64-bit
    // integer holds (about 1.8e19), so an ID has to be checked as text, not by converting it to a
    // number.
    QTest::newRow("20 digits") << QString(20, u'9') << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("21 digits") << QString(21, u'1') << false;
    QTest::newRow("digits and a letter") << "123a" << false;
    QTest::newRow("minus") << "-12" << false;
    QTest::newRow("space") << "12 " << false;
    // QChar::isDigit() says yes to these characters and to the Arabic-Indic ones below, so the
    // check must compare with the ASCII range 0 to 9.
    QTest::newRow("full-width digits") << QString::fromUtf8("１２３") << false;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("٣٤") << false;
}

void KnowledgeConfigTest::catalogID() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(KnowledgeAPI::isValidCatalogID(text), valid);
}

// Rows with made set to false leave the remaining columns at false or empty, because clients()
// stops before reading them.
void KnowledgeConfigTest::clients_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("contribute");
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("hasToken");
    QTest::addColumn<bool>("contributes");
    QTest::addColumn<QString>("readPath");
    QTest::newRow("artist contributing") << "artist"
                                         << " tok \n"
                                         << "1" << true << true << true << "/v1/artists/42/influences";
    // Contributing needs a token: the flag is "1" here, yet a token of spaces counts as none and
    // the client only reads.
    QTest::newRow("blank token") << "artist"
                                 << "   "
                                 << "1" << true << false << false << "/v1/artists/42/influences";
    // Unlike a token, the flag is not trimmed: "1 " with its trailing space does not switch
    // contributing on.
    QTest::newRow("contribute not exactly 1") << "artist"
                                              << "tok"
                                              << "1 " << true << true << false << "/v1/artists/42/influences";
    // Token and flag are both in order, so it is the kind that rules contributing out. Albums and
    // songs also read from another path form than artists, with the kind inside the path.
    QTest::newRow("album never contributes") << "album"
                                             << "tok"
                                             << "1" << true << true << false << "/v1/influences/album/42";
    QTest::newRow("song") << "song"
                          << ""
                          << "" << true << false << false << "/v1/influences/song/42";
    QTest::newRow("playlist") << "playlist"
                              << "tok"
                              << "1" << false << false << false << "";
    // Kinds are matched with their case, so "Artist" is as unknown as any other word.
    QTest::newRow("capital Artist") << "Artist"
                                    << "tok"
                                    << "1" << false << false << false << "";
}

void KnowledgeConfigTest::clients() {
    QFETCH(QString, kind);
    QFETCH(QString, token);
    QFETCH(QString, contribute);
    QFETCH(bool, made);
    QFETCH(bool, hasToken);
    QFETCH(bool, contributes);
    QFETCH(QString, readPath);
    const QProcessEnvironment env =
        environment({{QStringLiteral("LIRN_KNOWLEDGE_URL"), QStringLiteral("https://k.example.org")},
                     {QStringLiteral("LIRN_KNOWLEDGE_TOKEN"), token},
                     {QStringLiteral("LIRN_KNOWLEDGE_CONTRIBUTE"), contribute}});
    const std::optional<KnowledgeAPI> client = KnowledgeAPI::make(kind, QStringLiteral("42"), env);
    QCOMPARE(client.has_value(), made);
    // The checks below dereference the client, so rows that expect none end here.
    if (!client)
        return;
    QCOMPARE(client->hasToken(), hasToken);
    QCOMPARE(client->contributes(), contributes);
    QCOMPARE(client->readEndpoint().path(), readPath);
    // Holds for the album and song rows as well: the admin path names artists whatever the kind.
    QCOMPARE(client->adminEndpoint().path(), u"/admin/artists/42/influences"_qs);
    // The same kind and environment have just produced a client, so only the letter in the ID can
    // be the cause of this refusal.
    QVERIFY(!KnowledgeAPI::make(kind, QStringLiteral("4x"), env));
}

// A base URL may carry a path of its own. Resolving "/v1/credits" against it by the usual URL
// rules would drop "/shared", so the endpoint has to be appended to the base path.
void KnowledgeConfigTest::endpointsKeepAPathPrefix() {
    const QProcessEnvironment env =
        environment({{QStringLiteral("LIRN_KNOWLEDGE_URL"), QStringLiteral("https://k.example.org/shared")}});
    QCOMPARE(
        KnowledgeAPI::make(QStringLiteral("artist"), QStringLiteral("7"), env)->readEndpoint().toString(),
        u"https://k.example.org/shared/v1/artists/7/influences"_qs);
    // A trailing slash on the base must not double: "/shared/" and "v1/credits" join with one
    // slash. The next check has a base with no path at all and still needs the slash put in.
    QCOMPARE(KnowledgeAPI::endpoint(QUrl(u"https://k.example.org/shared/"_qs), u"v1/credits"_qs).toString(),
             u"https://k.example.org/shared/v1/credits"_qs);
    QCOMPARE(KnowledgeAPI::endpoint(QUrl(u"https://k.example.org"_qs), u"v1/credits"_qs).toString(),
             u"https://k.example.org/v1/credits"_qs);
}

// The header is read as seconds and held between 1 and 10, so "0" and "-4" give 1 s and "30" gives
// 10 s. Text that does not parse as a number, like an absent header, gives 3 s.
void KnowledgeConfigTest::acceptedWait_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::newRow("2.5") << QByteArray("2.5") << qint64(2'500'000'000);
    QTest::newRow("0") << QByteArray("0") << qint64(1'000'000'000);
    QTest::newRow("-4") << QByteArray("-4") << qint64(1'000'000'000);
    QTest::newRow("30") << QByteArray("30") << qint64(10'000'000'000);
    QTest::newRow("+7") << QByteArray("+7") << qint64(7'000'000'000);
    QTest::newRow("exponent") << QByteArray("4e0") << qint64(4'000'000'000);
    QTest::newRow("infinity") << QByteArray("Infinity") << qint64(10'000'000'000);
    // 1.5 times 2 is 3 s, the same as the fallback, so it is the next row with its 5 s that shows
    // hexadecimal being read.
    QTest::newRow("hexadecimal") << QByteArray("0x1.8p1") << qint64(3'000'000'000);
    QTest::newRow("hexadecimal 5") << QByteArray("0x5") << qint64(5'000'000'000);
    QTest::newRow("absent") << QByteArray() << qint64(3'000'000'000);
    // Surrounding white space is not trimmed: " 5" falls back to 3 s instead of giving 5 s.
    QTest::newRow("space before") << QByteArray(" 5") << qint64(3'000'000'000);
    QTest::newRow("space after") << QByteArray("5 ") << qint64(3'000'000'000);
    QTest::newRow("http date") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << qint64(3'000'000'000);
    // Parses as a floating-point value, but NaN fails every ordering comparison, so limiting it to
    // a range is not enough and it has to be caught separately.
    QTest::newRow("nan") << QByteArray("nan") << qint64(3'000'000'000);
    QTest::newRow("two signs") << QByteArray("+-5") << qint64(3'000'000'000);
}

void KnowledgeConfigTest::acceptedWait() {
    QFETCH(QByteArray, header);
    QFETCH(qint64, nanoseconds);
    // The cast gives both sides the same type, which QCOMPARE requires, and count() is in
    // nanoseconds.
    QCOMPARE(qint64(KnowledgeAPI::acceptedWait(header).count()), nanoseconds);
}

void KnowledgeConfigTest::pathSegments_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("segment"); // empty: refused
    QTest::newRow("slash") << "AC/DC"
                           << "AC%2FDC";
    // "." and ".." are refused, not encoded: a dot needs no percent-encoding, and URL handling
    // would resolve either one as a step in the path.
    QTest::newRow("dot-dot") << ".."
                             << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    // Once the slash is encoded this is one ordinary segment that merely begins with two dots, so
    // it is accepted.
    QTest::newRow("dot-dot-slash") << "../admin"
                                   << "..%2Fadmin";
    QTest::newRow("query and fragment") << "a?b#c"
                                        << "a%3Fb%23c";
    // The percent sign is itself encoded, to %25; left alone it could be read as the start of an
    // escape.
    QTest::newRow("space and percent") << "50% Off"
                                       << "50%25%20Off";
    QTest::newRow("sub-delimiters stay") << "Guns_N'_Roses_(band)"
                                         << "Guns_N'_Roses_(band)";
    // Encoding works on UTF-8 bytes, so the single letter ö becomes two escapes, C3 and B6.
    QTest::newRow("non-Latin") << QString::fromUtf8("Björk") << "Bj%C3%B6rk";
}

void KnowledgeConfigTest::pathSegments() {
    QFETCH(QString, value);
    QFETCH(QString, segment);
    // A refusal shows as an empty string, and no accepted row has an empty segment, so the two
    // cannot be confused.
    QCOMPARE(encodedURLPathSegment(value).value_or(QString()), segment);
}

// Pins the wording people see, so a changed text has to be changed here too. The HTTP status is
// part of the message for a bad response.
void KnowledgeConfigTest::errorTexts() {
    QCOMPARE(KnowledgeAPIError::badResponse(404).description(), u"Shared research returned HTTP 404."_qs);
    QCOMPARE(
        KnowledgeAPIError::of(KnowledgeAPIError::Code::rateLimited).description(),
        u"Daily free research limit reached. Add your own AI key in Settings for unlimited research."_qs);
    QCOMPARE(KnowledgeAPIError::of(KnowledgeAPIError::Code::dailyBudgetReached).description(),
             u"Shared research is busy right now. Add your own AI key in Settings or try again tomorrow."_qs);
}

// Runs with a QCoreApplication and no display. The moc include that follows is needed because the
// class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(KnowledgeConfigTest)
#include "tst_knowledgeconfig.moc"
