#include "core/LinkRules.h"

#include <QHostAddress>
#include <QStringList>
#include <QStringTokenizer>
#include <QUrl>

#include <algorithm>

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
                   std::equal(name.begin(), name.end(), rawName.begin(), [](QChar a, QChar b) {
                       const char16_t lower = b.unicode() >= u'A' && b.unicode() <= u'Z'
                                                  ? char16_t(b.unicode() + 32)
                                                  : b.unicode();
                       return a.unicode() == lower;
                   });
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
        // The kept items, joined by "&", written in place of the query.
        QString kept;
        bool anyKept = false;
        const QStringView query = QStringView(result).mid(mark + 1);
        if (!query.isEmpty()) {
            for (const QStringView item : query.tokenize(u'&')) {
                const qsizetype eq = item.indexOf(u'=');
                if (isTrackingItem(eq < 0 ? item : item.left(eq)))
                    continue;
                if (anyKept)
                    kept += u'&';
                kept += item;
                anyKept = true;
            }
        }
        result.truncate(anyKept ? mark + 1 : mark);
        result += kept;
    }

    if (result.isEmpty())
        result = trimmed;
    while (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

} // namespace

QString canonicalSourceURL(const QString &text) {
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
    std::optional<PublicLink> link = publicLink(*text);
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

} // namespace lirn
