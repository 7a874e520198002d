#include "core/LinkRules.h"

#include "core/AsciiText.h"
#include "core/ParsedLinkRules.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <string_view>

namespace lirn {

namespace {

// Query items that only track where a click came from; they never tell two sources apart.
bool isTrackingItem(QStringView rawName) {
    static const QStringList names = {QStringLiteral("utm_source"),   QStringLiteral("utm_medium"),
                                      QStringLiteral("utm_campaign"), QStringLiteral("utm_term"),
                                      QStringLiteral("utm_content"),  QStringLiteral("fbclid"),
                                      QStringLiteral("gclid"),        QStringLiteral("ref")};
    // A name of plain ASCII needs no decoding, and its lowercase is the ASCII one.
    const bool plain = std::all_of(rawName.begin(), rawName.end(),
                                   [](QChar c) { return c.unicode() < 0x80 && c != u'%' && c != u'+'; });
    if (plain) {
        return std::any_of(names.begin(), names.end(), [rawName](const QString &name) {
            return name.size() == rawName.size() &&
                   std::equal(name.begin(), name.end(), rawName.begin(),
                              [](QChar a, QChar b) { return a.unicode() == asciiLower(b.unicode()); });
        });
    }
    const QString name =
        QUrl::fromPercentEncoding(rawName.toUtf8()).replace(QLatin1Char('+'), QLatin1Char(' '));
    return names.contains(name.toLower());
}

QString withoutOneWww(QString host) {
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Where the host sits in a URL reference as written: after "scheme:" and "//", past any
// "user@", up to the port, path, query or end. Empty when the reference has no authority.
struct HostSpan {
    qsizetype start = -1;
    qsizetype length = 0;
};

HostSpan hostSpan(const QString &text) {
    qsizetype at = 0;
    // A scheme is a letter followed by letters, digits, "+", "-" or ".", then ":".
    if (!text.isEmpty() && isAsciiLetter(text.at(0))) {
        qsizetype i = 1;
        while (i < text.size() && (isAsciiLetter(text.at(i)) || isAsciiDigit(text.at(i)) ||
                                   text.at(i) == u'+' || text.at(i) == u'-' || text.at(i) == u'.'))
            ++i;
        if (i < text.size() && text.at(i) == u':')
            at = i + 1;
    }
    if (!QStringView(text).mid(at).startsWith(u"//"))
        return {};
    at += 2;
    qsizetype end = at;
    while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'?' && text.at(end) != u'#')
        ++end;
    const qsizetype user = text.lastIndexOf(u'@', end - 1);
    if (user >= at)
        at = user + 1;
    qsizetype hostEnd = at;
    if (hostEnd < end && text.at(hostEnd) == u'[') {
        const qsizetype close = text.indexOf(u']', hostEnd);
        hostEnd = close < 0 || close > end ? end : close + 1;
    } else {
        while (hostEnd < end && text.at(hostEnd) != u':')
            ++hostEnd;
    }
    return {at, hostEnd - at};
}

// The query items that are not tracking items, joined by "&" after a "?"; nothing when none
// remain.
void appendKeptQuery(QString &out, QStringView query) {
    if (query.isEmpty())
        return;
    bool anyKept = false;
    // Every item, empty ones too, up to each "&" and the end; its name up to its first "=".
    for (qsizetype start = 0; start <= query.size();) {
        qsizetype end = start;
        qsizetype nameEnd = -1;
        for (; end < query.size() && query[end] != u'&'; ++end) {
            if (nameEnd < 0 && query[end] == u'=')
                nameEnd = end;
        }
        if (!isTrackingItem(query.sliced(start, (nameEnd < 0 ? end : nameEnd) - start))) {
            out += anyKept ? u'&' : u'?';
            out += query.sliced(start, end - start);
            anyKept = true;
        }
        start = end + 1;
    }
}

// The canonical form of a trimmed text that parses strictly as a URL.
QString canonicalOfLink(const QString &trimmed) {
    // The parse only decides whether the text is a link; the result is the text as written,
    // so escapes, international hosts and the case of scheme, user, port and path stay.
    QString result = trimmed;
    if (const qsizetype hash = result.indexOf(u'#'); hash >= 0)
        result.truncate(hash);
    if (const HostSpan host = hostSpan(result); host.length > 0)
        result.replace(host.start, host.length, withoutOneWww(result.mid(host.start, host.length).toLower()));
    if (const qsizetype mark = result.indexOf(u'?'); mark >= 0) {
        QString kept;
        appendKeptQuery(kept, QStringView(result).sliced(mark + 1));
        result.truncate(mark);
        result += kept;
    }

    if (result.isEmpty())
        result = trimmed;
    while (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

// Most cited links have a plain shape that the strict parse surely accepts as a public link,
// and deciding that on the text is far cheaper than the parse. Anything not of that shape goes
// through the parse, so this only ever accepts.
constexpr QStringView plainScheme = u"https://";

// What each ASCII character may be in a plain link.
enum PlainClass : quint8 { hostChar = 1, pathChar = 2, hexDigit = 4 };

constexpr std::array<quint8, 128> plainClasses = [] {
    std::array<quint8, 128> classes{};
    for (char c = 'a'; c <= 'z'; ++c)
        classes[c] = classes[c - 'a' + 'A'] = hostChar | pathChar;
    for (char c = '0'; c <= '9'; ++c)
        classes[c] = hostChar | pathChar | hexDigit;
    for (char c = 'a'; c <= 'f'; ++c)
        classes[c] = classes[c - 'a' + 'A'] = hostChar | pathChar | hexDigit;
    classes['-'] = hostChar | pathChar;
    // The rest of the unreserved characters, the sub-delimiters, and what else a path, query
    // or fragment holds as it is.
    for (const char c : std::string_view("._~!$&'()*+,;=:@/?"))
        classes[c] = pathChar;
    return classes;
}();

bool hasPlainClass(char16_t c, PlainClass plainClass) {
    return c < plainClasses.size() && (plainClasses[c] & plainClass) != 0;
}

// A host label of the plain shape: 1 to 63 letters, digits and inner "-", and no ACE prefix
// (whose Punycode only the parse checks).
bool isPlainLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    return !(label.size() >= 4 && asciiLower(label[0].unicode()) == u'x' &&
             asciiLower(label[1].unicode()) == u'n' && label[2] == u'-' && label[3] == u'-');
}

// Where the parts of a plain public link end or start: the host's end, the "?" of its query and
// its "#" (-1 when there is none).
struct PlainLink {
    qsizetype hostEnd = 0;
    qsizetype query = -1;
    qsizetype fragment = -1;
};

// A trimmed text that is a plain public link: "https://", a host of ASCII letters, digits, "-"
// and "." with at least two labels, the last starting with a letter (so it is no address), no
// user or port; then path, query and fragment of unreserved characters, sub-delimiters, ":",
// "@", "/", "?" and "%" with two hex digits, one "#" at most. None for any other text.
std::optional<PlainLink> plainLink(QStringView text) {
    if (!text.startsWith(plainScheme))
        return std::nullopt;
    const qsizetype hostStart = plainScheme.size();
    qsizetype labelStart = hostStart;
    qsizetype at = hostStart;
    for (;; ++at) {
        const char16_t c = at < text.size() ? text[at].unicode() : u'/';
        if (hasPlainClass(c, hostChar))
            continue;
        const bool hostEnds = c == u'/' || c == u'?' || c == u'#';
        if ((c != u'.' && !hostEnds) || !isPlainLabel(text.sliced(labelStart, at - labelStart)))
            return std::nullopt;
        if (hostEnds)
            break;
        labelStart = at + 1;
    }
    if (labelStart == hostStart || at - hostStart > 253 || !isAsciiLetter(text[labelStart]))
        return std::nullopt;
    PlainLink link{at};
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (hasPlainClass(c, pathChar)) {
            if (c == u'?' && link.query < 0 && link.fragment < 0)
                link.query = at;
        } else if (c == u'%' && at + 2 < text.size() && hasPlainClass(text[at + 1].unicode(), hexDigit) &&
                   hasPlainClass(text[at + 2].unicode(), hexDigit)) {
            at += 2;
        } else if (c == u'#' && link.fragment < 0) {
            link.fragment = at;
        } else {
            return std::nullopt;
        }
    }
    return link;
}

// canonicalOfLink() for a plain link: the same text, built at once.
QString canonicalOfPlainLink(QStringView text, const PlainLink &link) {
    qsizetype hostStart = plainScheme.size();
    if (link.hostEnd - hostStart > 4 && asciiLower(text[hostStart].unicode()) == u'w' &&
        asciiLower(text[hostStart + 1].unicode()) == u'w' &&
        asciiLower(text[hostStart + 2].unicode()) == u'w' && text[hostStart + 3] == u'.')
        hostStart += 4;
    const qsizetype end = link.fragment < 0 ? text.size() : link.fragment;
    const qsizetype pathEnd = link.query < 0 ? end : link.query;

    QString result;
    result.reserve(text.size());
    result += plainScheme;
    result += text.sliced(hostStart, link.hostEnd - hostStart);
    for (QChar *c = result.data() + plainScheme.size(), *hostEnd = result.data() + result.size();
         c != hostEnd; ++c)
        *c = QChar(asciiLower(c->unicode()));
    result += text.sliced(link.hostEnd, pathEnd - link.hostEnd);
    if (link.query >= 0)
        appendKeptQuery(result, text.sliced(link.query + 1, end - link.query - 1));
    qsizetype size = result.size();
    while (size > plainScheme.size() && result.at(size - 1) == u'/')
        --size;
    result.truncate(size);
    return result;
}

} // namespace

QString canonicalSourceURL(const QString &text) {
    const QString trimmed = text.trimmed();
    if (const std::optional<PlainLink> plain = plainLink(trimmed))
        return canonicalOfPlainLink(trimmed, *plain);
    return parsedCanonicalSourceURL(trimmed);
}

QString parsedCanonicalSourceURL(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!QUrl(trimmed, QUrl::StrictMode).isValid())
        return trimmed.toLower();
    return canonicalOfLink(trimmed);
}

QString sourceHost(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return withoutOneWww(url.host().toLower());
}

bool isPublicLink(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && url.host().contains(QLatin1Char('.')) &&
           url.userInfo().isNull();
}

bool isPublicLink(const QString &text) {
    // QUrl lowercases the scheme it parses, so "exactly https" is checked on the text.
    return text.startsWith(QLatin1String("https:")) && isPublicLink(QUrl(text, QUrl::StrictMode));
}

namespace {

// A link normalizedSourceURL() accepts: the trimmed text and its strict parse.
struct PublicLink {
    QString text;
    QUrl url;
};

std::optional<PublicLink> publicLink(const QString &text) {
    QString trimmed = text.trimmed();
    // The scheme as written, not as the parser folds it.
    if (!trimmed.startsWith(QLatin1String("https:")))
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    // An "@" in the authority means a user part, even an empty one the parser would drop.
    // The text starts with "https:", so "//" right after it is the first one.
    const qsizetype authorityStart =
        QStringView(trimmed).sliced(6).startsWith(u"//") ? 6 : trimmed.indexOf(QLatin1String("//"));
    if (authorityStart < 0)
        return std::nullopt;
    for (qsizetype i = authorityStart + 2; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'@')
            return std::nullopt;
    }
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    return PublicLink{std::move(trimmed), std::move(url)};
}

} // namespace

std::optional<PublicSourceForms> publicSourceForms(const QString &text) {
    QString trimmed = text.trimmed();
    if (const std::optional<PlainLink> plain = plainLink(trimmed)) {
        QString canonical = canonicalOfPlainLink(trimmed, *plain);
        return PublicSourceForms{std::move(trimmed), std::move(canonical)};
    }
    return parsedPublicSourceForms(trimmed);
}

std::optional<PublicSourceForms> parsedPublicSourceForms(const QString &text) {
    std::optional<PublicLink> link = publicLink(text);
    if (!link)
        return std::nullopt;
    // The link parsed already, so its canonical form needs no second parse.
    QString canonical = canonicalOfLink(link->text);
    return PublicSourceForms{std::move(link->text), std::move(canonical)};
}

std::optional<QUrl> publicSourceLink(const QString &text) {
    std::optional<PublicLink> link = publicLink(text);
    if (!link)
        return std::nullopt;
    return std::move(link->url);
}

std::optional<QString> normalizedSourceURL(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (plainLink(trimmed))
        return trimmed;
    std::optional<PublicLink> link = publicLink(trimmed);
    if (!link)
        return std::nullopt;
    return std::move(link->text);
}

bool isLoopbackHttpAllowed(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHttpAllowedForKey(const QUrl &url, bool sendsKey) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (!sendsKey && url.scheme() == QLatin1String("http"))
        return true;
    return isLoopbackHttpAllowed(url);
}

} // namespace lirn
