/*
 * Checks the link rules in two ways: tables pair inputs with expected results, and a helper
 * compares the public functions with their parse-based counterparts. Qt Test runs each slot once
 * for every row added by the slot of the same name ending in _data, and QFETCH reads that row's
 * columns. The plain-link edge rows and the seeded random texts both go through the helper, so a
 * link that the text path and the parse judge differently fails there. Tests share no state.
 */
#include "core/LinkRules.h"
#include "core/ParsedLinkRules.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QtTest>

using namespace lirn;

// Qt Test calls the private slots by itself and treats those ending in _data as row suppliers.
// Anything that must not run as a test belongs under the plain private section, like the helper
// there.
class LinkRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Expected values are edited text, not a URL written out again: scheme capitals, user name,
    // port, escapes and item order come back as typed. Only the host's case, one www prefix,
    // tracking items, the fragment and trailing slashes change.
    void canonicalSourceURL_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capital www host")
            << u"https://WWW.Example.COM/Path"_qs << u"https://example.com/Path"_qs;
        QTest::newRow("only www removed once")
            << u"https://www.www.example.com/a"_qs << u"https://www.example.com/a"_qs;
        QTest::newRow("fragment removed")
            << u"https://example.com/a#section-2"_qs << u"https://example.com/a"_qs;
        // All four items are dropped, and the question mark must go with them so that the result
        // equals the link written without a query.
        QTest::newRow("only tracking items lose the query")
            << u"https://example.com/a?utm_source=x&fbclid=1&gclid=2&ref=feed"_qs
            << u"https://example.com/a"_qs;
        QTest::newRow("tracking names compare lowercased")
            << u"https://example.com/a?UTM_Source=x&Ref=y&id=7"_qs << u"https://example.com/a?id=7"_qs;
        // Names match as a whole: utm_sourced begins with a tracking name yet stays, which a
        // prefix comparison would get wrong.
        QTest::newRow("look-alike names stay")
            << u"https://example.com/a?referrer=x&utm_sourced=y&utm_medium=z"_qs
            << u"https://example.com/a?referrer=x&utm_sourced=y"_qs;
        QTest::newRow("remaining items keep order and values")
            << u"https://example.com/?b=2&utm_term=t&a=%20x"_qs << u"https://example.com/?b=2&a=%20x"_qs;
        QTest::newRow("empty query dropped") << u"https://example.com/a?"_qs << u"https://example.com/a"_qs;
        // %5F is an underscore, so the first name reads utm_source and is dropped. The plus sign
        // in the second is no underscore, so that item stays, spelled as before.
        QTest::newRow("encoded tracking names are decoded")
            << u"https://example.com/a?utm%5Fsource=x&utm+source=y&id=1"_qs
            << u"https://example.com/a?utm+source=y&id=1"_qs;
        // Cutting &id=1& at the ampersands gives an empty item, id=1 and another empty item. All
        // three are kept, while a query that is empty altogether loses its question mark.
        QTest::newRow("empty items stay")
            << u"https://example.com/a?&id=1&"_qs << u"https://example.com/a?&id=1&"_qs;
        QTest::newRow("two trailing slashes") << u"https://example.com/a//"_qs << u"https://example.com/a"_qs;
        // Slashes are cut only at the end of the result. Here id=1 still follows, so the slash in
        // the path is not trailing.
        QTest::newRow("slash before kept query stays")
            << u"https://example.com/a/?id=1&utm_content=c"_qs << u"https://example.com/a/?id=1"_qs;
        QTest::newRow("surrounding spaces trimmed")
            << u"  \n https://example.com/x/ \t"_qs << u"https://example.com/x"_qs;
        QTest::newRow("only the host changes case")
            << u"HTTPS://Me@Example.com:8443/ABC"_qs << u"HTTPS://Me@example.com:8443/ABC"_qs;
        QTest::newRow("escapes kept as written")
            << u"https://example.com/%7euser/a%2Fb?q=%41"_qs << u"https://example.com/%7euser/a%2Fb?q=%41"_qs;
        QTest::newRow("international host kept, lowercased")
            << u"https://WWW.Bücher.Example/Straße"_qs << u"https://bücher.example/Straße"_qs;
        // The user part ends before the path starts, so this at sign must not move the start of
        // the host: Example.com is still lowercased and @Name keeps its capital.
        QTest::newRow("at sign in path is no user")
            << u"https://Example.com/@Name/"_qs << u"https://example.com/@Name"_qs;
        QTest::newRow("bracketed address") << u"http://[::1]:8080/A/"_qs << u"http://[::1]:8080/A"_qs;
        // Text that cannot be parsed takes a fallback that lowercases everything and leaves the
        // final slash. The relative reference in the next row does parse, so it keeps its case and
        // loses the slash.
        QTest::newRow("unparseable only trimmed and lowercased") << u"  Not A URL/ "_qs << u"not a url/"_qs;
        QTest::newRow("relative reference keeps case") << u"Some/Path/"_qs << u"Some/Path"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void canonicalSourceURL() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The namespace must be spelled out: inside the class the plain name finds this slot,
        // which hides the function under test.
        QCOMPARE(lirn::canonicalSourceURL(input), expected);
    }

    void sourceHost_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("www removed") << u"https://WWW.Example.com/a"_qs << u"example.com"_qs;
        QTest::newRow("two www prefixes") << u"https://www.www.example.com"_qs << u"www.example.com"_qs;
        // Without a scheme, example.com/path is a relative path, so there is no host to return.
        QTest::newRow("no scheme no host") << u"example.com/path"_qs << QString();
        QTest::newRow("unparseable") << u"not a url"_qs << QString();
        // Leading white space costs the host here, whereas canonicalSourceURL trims its input
        // first.
        QTest::newRow("not trimmed") << u" https://example.com"_qs << QString();
        QTest::newRow("subdomain kept") << u"http://news.example.co.uk:80/"_qs << u"news.example.co.uk"_qs;
    }
    void sourceHost() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(lirn::sourceHost(input), expected);
    }

    // Only the addresses are judged: nothing is sent to them.
    void httpAllowedForKey_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("sendsKey");
        QTest::addColumn<bool>("allowed");
        // Rows come in pairs with the same address and a different flag, which shows that the key
        // decides: plain http passes without one and is refused with one, unless the host is
        // loopback.
        QTest::newRow("http on the local network without a key")
            << u"http://192.168.1.20:8080/v1"_qs << false << true;
        QTest::newRow("http on the local network with a key")
            << u"http://192.168.1.20:8080/v1"_qs << true << false;
        QTest::newRow("http to a named host without a key")
            << u"http://models.example.com/v1"_qs << false << true;
        QTest::newRow("http to a named host with a key")
            << u"http://models.example.com/v1"_qs << true << false;
        QTest::newRow("http loopback with a key") << u"http://127.0.0.1:11434/v1"_qs << true << true;
        QTest::newRow("https with a key") << u"https://models.example.com/v1"_qs << true << true;
        QTest::newRow("another scheme without a key") << u"ftp://192.168.1.20/v1"_qs << false << false;
        // Three slashes leave the host empty, and that is refused even when no key is sent.
        QTest::newRow("no host") << u"http:///v1"_qs << false << false;
    }
    void httpAllowedForKey() {
        QFETCH(QString, link);
        QFETCH(bool, sendsKey);
        QFETCH(bool, allowed);
        QCOMPARE(lirn::isHttpAllowedForKey(QUrl(link), sendsKey), allowed);
    }

    void publicLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<bool>("loopbackAllowed");
        QTest::newRow("https with dotted host") << u"https://example.com/a"_qs << true << true;
        QTest::newRow("http") << u"http://example.com/a"_qs << false << false;
        QTest::newRow("host without dot") << u"https://intranet/a"_qs << false << true;
        QTest::newRow("user") << u"https://me@example.com/"_qs << false << true;
        QTest::newRow("user and password") << u"https://me:pw@example.com/"_qs << false << true;
        QTest::newRow("javascript") << u"javascript:alert(1)"_qs << false << false;
        QTest::newRow("file") << u"file:///etc/passwd"_qs << false << false;
        QTest::newRow("http loopback v4") << u"http://127.0.0.1:8080/x"_qs << false << true;
        QTest::newRow("http loopback range") << u"http://127.3.4.5/x"_qs << false << true;
        QTest::newRow("http loopback v6") << u"http://[::1]:9000/"_qs << false << true;
        QTest::newRow("http localhost") << u"http://localhost:9000/"_qs << false << true;
        // This host only begins like a loopback address; it is a name under example.com, so a
        // prefix test would wrongly accept it.
        QTest::newRow("http lookalike") << u"http://127.0.0.1.example.com/"_qs << false << false;
        QTest::newRow("http private lan") << u"http://192.168.1.2/"_qs << false << false;
        QTest::newRow("empty") << QString() << false << false;
        // An at sign with nothing before it still counts as a user part, so asking whether the
        // user name is empty is not enough.
        QTest::newRow("empty user") << u"https://@example.com/"_qs << false << true;
        QTest::newRow("empty password") << u"https://:@example.com/"_qs << false << true;
    }
    void publicLink() {
        QFETCH(QString, link);
        QFETCH(bool, isPublic);
        QFETCH(bool, loopbackAllowed);
        QCOMPARE(lirn::isPublicLink(link), isPublic);
        // The text and QUrl overloads must agree on these rows, whose schemes are all lowercase.
        // Other spellings have their own table below.
        QCOMPARE(lirn::isPublicLink(QUrl(link)), isPublic);
        QCOMPARE(lirn::isLoopbackHttpAllowed(QUrl(link)), loopbackAllowed);
    }

    // The rule asks for the scheme exactly as "https"; only the text still shows how it was written.
    void publicLinkSchemeAsWritten_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("lowercase") << u"https://example.com/"_qs << true;
        QTest::newRow("capitals") << u"HTTPS://example.com/"_qs << false;
        QTest::newRow("mixed") << u"Https://example.com/"_qs << false;
    }
    void publicLinkSchemeAsWritten() {
        QFETCH(QString, link);
        QFETCH(bool, isPublic);
        // QUrl lowercases the scheme while parsing, so the QUrl overload cannot be held to these
        // rows.
        QCOMPARE(lirn::isPublicLink(link), isPublic);
    }

    void normalizedSourceURL_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected"); // null: refused
        QTest::newRow("absent") << QString() << QString();
        QTest::newRow("white space only") << u" \t\n"_qs << QString();
        QTest::newRow("trimmed") << u" \thttps://example.com/a\n"_qs << u"https://example.com/a"_qs;
        // Unlike the canonical form, this one is only trimmed: host capitals, port, tracking item
        // and fragment all survive.
        QTest::newRow("kept as written") << u"https://Example.com:8443/A/b?q=1&utm_source=x#Frag"_qs
                                         << u"https://Example.com:8443/A/b?q=1&utm_source=x#Frag"_qs;
        QTest::newRow("dotted numeric host") << u"https://192.0.2.1/x"_qs << u"https://192.0.2.1/x"_qs;
        QTest::newRow("plain http") << u"http://example.com/"_qs << QString();
        QTest::newRow("scheme in capitals") << u"HTTPS://example.com/"_qs << QString();
        QTest::newRow("ftp") << u"ftp://example.com/f"_qs << QString();
        QTest::newRow("mail") << u"mailto:a@example.com"_qs << QString();
        QTest::newRow("custom scheme") << u"lirn-art://item/1"_qs << QString();
        // With one slash after the colon the rest is all path, so example-like text there would
        // not count as a host.
        QTest::newRow("no host") << u"https:/just/a/path"_qs << QString();
        QTest::newRow("single label host") << u"https://intranet/x"_qs << QString();
        QTest::newRow("user") << u"https://me@example.com/"_qs << QString();
        QTest::newRow("user and password") << u"https://me:pw@example.com/"_qs << QString();
        QTest::newRow("empty user") << u"https://@example.com/"_qs << QString();
        QTest::newRow("inner space") << u"https://example.com/a b"_qs << QString();
    }
    void normalizedSourceURL() {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        // A null column stands for an absent argument. The white-space row is not null, so it
        // reaches the function as real text and must be refused after trimming.
        const std::optional<QString> input = link.isNull() ? std::nullopt : std::optional<QString>(link);
        const std::optional<QString> result = lirn::normalizedSourceURL(input);
        // Presence is compared first; a mismatch ends the slot here, and the text is read only
        // when there is a result.
        QCOMPARE(result.has_value(), !expected.isNull());
        if (result)
            QCOMPARE(*result, expected);
    }

    // Plain links are decided on the text, everything else by the strict parse; both sides of
    // every edge of the plain shape must give what the parse alone gives.
    void plainLinkEdges_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("canonical"); // null: refused
        const QString label63(63, u'a');
        const QString label64(64, u'a');
        // A host of the given length: labels of at most 50 letters before "com".
        const auto hostOf = [](qsizetype length) {
            // Grows the host from the right, each round adding a label and its dot. For 253 the
            // size goes 3, 54, 105, 156, 207, and the last label gets 253 - 207 - 1 = 45 letters.
            // A remainder of one, as with 208, would leave no letter before the dot, so choose
            // lengths that avoid it.
            QString host = u"com"_qs;
            while (host.size() < length)
                host.prepend(QString(std::min<qsizetype>(50, length - host.size() - 1), u'b') + u'.');
            return host;
        };
        QTest::newRow("plain") << u"https://news.Example.com/a/b"_qs << u"https://news.example.com/a/b"_qs;
        QTest::newRow("plain, nothing after the host")
            << u"https://example.com"_qs << u"https://example.com"_qs;
        QTest::newRow("plain, query right after the host")
            << u"https://example.com?utm_source=x&id=1"_qs << u"https://example.com?id=1"_qs;
        QTest::newRow("plain, fragment right after the host")
            << u"https://WWW.example.com#top"_qs << u"https://example.com"_qs;
        QTest::newRow("plain, trimmed") << u" \thttps://example.com/a/\n"_qs << u"https://example.com/a"_qs;
        QTest::newRow("http") << u"http://example.com/"_qs << QString();
        QTest::newRow("scheme in capitals") << u"HTTPS://example.com/"_qs << QString();
        QTest::newRow("no slashes") << u"https:example.com/"_qs << QString();
        QTest::newRow("one slash") << u"https:/example.com/"_qs << QString();
        QTest::newRow("at sign in the authority") << u"https://me@example.com/"_qs << QString();
        QTest::newRow("at sign in the path")
            << u"https://example.com/@me/"_qs << u"https://example.com/@me"_qs;
        QTest::newRow("port") << u"https://Example.com:8443/a"_qs << u"https://example.com:8443/a"_qs;
        // The colon stays although no digits follow, since the port part is copied as written.
        QTest::newRow("empty port") << u"https://example.com:/a"_qs << u"https://example.com:/a"_qs;
        QTest::newRow("bracketed address") << u"https://[2001:db8::1]/a"_qs << QString();
        // %61 stands for the letter a, yet an escaped host is refused rather than decoded into
        // example.com.
        QTest::newRow("escape in the host") << u"https://ex%61mple.com/"_qs << QString();
        QTest::newRow("underscore in the host")
            << u"https://my_site.example.com/"_qs << u"https://my_site.example.com"_qs;
        QTest::newRow("label of 63") << u"https://%1.com/"_qs.arg(label63)
                                     << u"https://%1.com"_qs.arg(label63);
        // 63 characters is the DNS limit for one label, so this row is the first length past the
        // edge.
        QTest::newRow("label of 64") << u"https://%1.com/"_qs.arg(label64) << QString();
        QTest::newRow("host of 253") << u"https://%1/x"_qs.arg(hostOf(253))
                                     << u"https://%1/x"_qs.arg(hostOf(253));
        // DNS names end at 253 characters, but the parse accepts this one, so the text path may
        // not be stricter.
        QTest::newRow("host of 254") << u"https://%1/x"_qs.arg(hostOf(254))
                                     << u"https://%1/x"_qs.arg(hostOf(254));
        QTest::newRow("empty label") << u"https://example..com/"_qs << QString();
        QTest::newRow("leading dot") << u"https://.example.com/"_qs << QString();
        // A dot at the end is accepted and kept, unlike a leading or doubled dot, which makes an
        // empty label.
        QTest::newRow("trailing dot") << u"https://example.com./a"_qs << u"https://example.com./a"_qs;
        QTest::newRow("label starting with a hyphen") << u"https://-a.example.com/"_qs << QString();
        QTest::newRow("label ending with a hyphen") << u"https://a-.example.com/"_qs << QString();
        QTest::newRow("inner hyphens") << u"https://a--b.example.com/"_qs << u"https://a--b.example.com"_qs;
        // The encoded label is lowercased but stays in its xn-- spelling; the letters beyond ASCII
        // in the last row likewise stay as typed.
        QTest::newRow("ACE label") << u"https://XN--mnchen-3ya.de/"_qs << u"https://xn--mnchen-3ya.de"_qs;
        QTest::newRow("empty ACE label") << u"https://xn--.example.com/"_qs << QString();
        QTest::newRow("single label") << u"https://intranet/a"_qs << QString();
        QTest::newRow("address") << u"https://192.0.2.1/x"_qs << u"https://192.0.2.1/x"_qs;
        QTest::newRow("last label starting with a digit")
            << u"https://example.1a/"_qs << u"https://example.1a"_qs;
        QTest::newRow("first label starting with a digit")
            << u"https://1a.example/"_qs << u"https://1a.example"_qs;
        // The first question mark starts the query and later ones are data, up to the hash that
        // starts the fragment. The result ends in a question mark, so its slashes are not
        // trailing.
        QTest::newRow("every allowed character")
            << u"https://example.com/-._~!$&'()*+,;=:@/?-._~!$&'()*+,;=:@/?#-._~!$&'()*+,;=:@/?"_qs
            << u"https://example.com/-._~!$&'()*+,;=:@/?-._~!$&'()*+,;=:@/?"_qs;
        QTest::newRow("escapes") << u"https://example.com/%7e%2F?q=%41%00"_qs
                                 << u"https://example.com/%7e%2F?q=%41%00"_qs;
        QTest::newRow("escape without digits") << u"https://example.com/%zz"_qs << QString();
        // An escape needs two hex digits; here the text ends after one, so the strict parse
        // refuses the link.
        QTest::newRow("escape cut short") << u"https://example.com/a?b=%4"_qs << QString();
        QTest::newRow("two hashes") << u"https://example.com/a#b#c"_qs << u"https://example.com/a"_qs;
        QTest::newRow("brackets in the path")
            << u"https://example.com/a[1]"_qs << u"https://example.com/a[1]"_qs;
        QTest::newRow("inner space") << u"https://example.com/a b"_qs << QString();
        QTest::newRow("bar") << u"https://example.com/a|b"_qs << QString();
        QTest::newRow("letter beyond ASCII in the path")
            << u"https://example.com/Straße"_qs << u"https://example.com/Straße"_qs;
        QTest::newRow("letter beyond ASCII in the host")
            << u"https://WWW.Bücher.example/"_qs << u"https://bücher.example"_qs;
    }
    void plainLinkEdges() {
        QFETCH(QString, link);
        QFETCH(QString, canonical);
        const std::optional<PublicSourceForms> forms = lirn::publicSourceForms(link);
        QCOMPARE(forms.has_value(), !canonical.isNull());
        if (forms) {
            // The link form is the input trimmed and nothing more, so it needs no column of its
            // own.
            QCOMPARE(forms->link, link.trimmed());
            QCOMPARE(forms->canonical, canonical);
        }
        // Ties the row to the parse as well, so the fast decision and the strict one cannot drift
        // apart while the table still passes.
        compareWithParse(link);
    }

    // Texts made of the characters at the edges of the plain shape, from a fixed seed.
    void plainLinksAgreeWithParse() {
        const QStringList schemes = {u"https://"_qs, u"https://"_qs, u"https://"_qs,  u"https://"_qs,
                                     u"https://"_qs, u"https://"_qs, u" https://"_qs, u"http://"_qs,
                                     u"HTTPS://"_qs, u"https:/"_qs,  QString()};
        // Tokens of a plain link, and tokens at or beyond its edges that stand in now and then.
        const QStringList hostTokens = {u"a"_qs, u"Z"_qs, u"m"_qs, u"x"_qs, u"7"_qs,
                                        u"0"_qs, u"-"_qs, u"b"_qs, u"Q"_qs};
        // Whole tracking names and a complete escape are single tokens, because random letters
        // would hardly ever spell them.
        const QStringList tailTokens = {u"/"_qs,   u"/"_qs,   u"?"_qs, u"&"_qs, u"="_qs, u"utm_source="_qs,
                                        u"Ref"_qs, u"%2f"_qs, u"F"_qs, u"b"_qs, u"9"_qs, u"-"_qs,
                                        u"."_qs,   u"~"_qs,   u"'"_qs, u"@"_qs, u":"_qs, u"#"_qs};
        // Some tokens are broken only in context: %4 followed by b becomes the valid escape %4b,
        // while at the end of the text it is cut short.
        const QStringList edgeTokens = {u"xn--"_qs, u"@"_qs, u":"_qs, u"%"_qs, u"%4"_qs, u"["_qs, u"]"_qs,
                                        u" "_qs,    u"é"_qs, u"_"_qs, u"|"_qs, u"#"_qs,  u"."_qs, u"-"_qs};
        // The fixed seed gives the same texts on each run, so a failure can be repeated. Adding,
        // removing or reordering a draw changes every text after it.
        QRandomGenerator random(20261219);
        const auto pick = [&](const QStringList &from) {
            // About one pick in forty comes from the edge list. A much higher share would make
            // nearly all texts refused, and the accepted forms would hardly be compared.
            const QStringList &tokens = random.bounded(40) == 0 ? edgeTokens : from;
            return tokens.at(random.bounded(tokens.size()));
        };
        for (int i = 0; i < 20000; ++i) {
            QString text = pick(schemes);
            if (random.bounded(3) == 0)
                text += random.bounded(2) ? u"www."_qs : u"WWW."_qs;
            // The upper bound is excluded: one to four labels, each of one to five tokens, with
            // dots only between labels.
            for (int labels = random.bounded(1, 5); labels > 0; --labels) {
                for (int n = random.bounded(1, 6); n > 0; --n)
                    text += pick(hostTokens);
                if (labels > 1)
                    text += u'.';
            }
            if (random.bounded(4) > 0)
                text += u".com"_qs;
            // Without this slash the tail runs straight on from the host, so a query or fragment
            // can follow it directly, or letters can lengthen its last label.
            if (random.bounded(4) > 0)
                text += u'/';
            for (int n = random.bounded(0, 10); n > 0; --n)
                text += pick(tailTokens);
            compareWithParse(text);
            // A failed check returns only from the helper, not from this loop. Without this test
            // the remaining texts would run on after the first failure.
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // Takes the strict parse as the reference for all three public functions. It works for any
    // text, refused ones included.
    static void compareWithParse(const QString &text) {
        const std::optional<PublicSourceForms> parsed = lirn::parsedPublicSourceForms(text);
        const std::optional<PublicSourceForms> forms = lirn::publicSourceForms(text);
        // Must come before the fields are compared: once both agree on presence, a parsed value
        // means forms can be read too. The message carries the text, which the random test needs
        // to identify its input.
        QVERIFY2(forms.has_value() == parsed.has_value(), qPrintable(text));
        if (parsed) {
            QCOMPARE(forms->link, parsed->link);
            QCOMPARE(forms->canonical, parsed->canonical);
        }
        QCOMPARE(lirn::normalizedSourceURL(text),
                 parsed ? std::optional<QString>(parsed->link) : std::nullopt);
        // Checked outside the condition because a canonical text is returned even for links that
        // the public rule refuses.
        QCOMPARE(lirn::canonicalSourceURL(text), lirn::parsedCanonicalSourceURL(text));
    }
};

QTEST_GUILESS_MAIN(LinkRulesTest)
#include "tst_linkrules.moc"
