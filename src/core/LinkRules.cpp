#include "core/LinkRules.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

namespace lirn {

namespace {

// Query items that only track where a click came from; they never tell two sources apart.
bool isTrackingItem(QStringView rawName) {
    static const QStringList names = {QStringLiteral("utm_source"),   QStringLiteral("utm_medium"),
                                      QStringLiteral("utm_campaign"), QStringLiteral("utm_term"),
                                      QStringLiteral("utm_content"),  QStringLiteral("fbclid"),
                                      QStringLiteral("gclid"),        QStringLiteral("ref")};
    const QString name =
        QUrl::fromPercentEncoding(rawName.toUtf8()).replace(QLatin1Char('+'), QLatin1Char(' '));
    return names.contains(name.toLower());
}

QString withoutOneWww(QString host) {
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

} // namespace

QString canonicalSourceURL(const QString &text) {
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return trimmed.toLower();

    url.setFragment(QString());
    if (!url.host().isEmpty())
        url.setHost(withoutOneWww(url.host().toLower()));
    if (url.hasQuery()) {
        const QString query = url.query(QUrl::FullyEncoded);
        QStringList kept;
        if (!query.isEmpty()) {
            for (const QString &item : query.split(QLatin1Char('&'))) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                if (!isTrackingItem(eq < 0 ? QStringView(item) : QStringView(item).left(eq)))
                    kept << item;
            }
        }
        if (kept.isEmpty())
            url.setQuery(QString());
        else
            url.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    }

    QString result = url.toString(QUrl::FullyEncoded);
    if (result.isEmpty())
        result = trimmed;
    while (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString sourceHost(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return withoutOneWww(url.host().toLower());
}

bool isPublicLink(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && url.host().contains(QLatin1Char('.')) &&
           url.userName().isEmpty() && url.password().isEmpty();
}

bool isPublicLink(const QString &text) {
    return isPublicLink(QUrl(text, QUrl::StrictMode));
}

std::optional<QString> normalizedSourceURL(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // The scheme as written, not as the parser folds it.
    if (!trimmed.startsWith(QLatin1String("https:")))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    // An "@" in the authority means a user part, even an empty one the parser would drop.
    const qsizetype authorityStart = trimmed.indexOf(QLatin1String("//"));
    if (authorityStart < 0)
        return std::nullopt;
    qsizetype authorityEnd = trimmed.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = trimmed.indexOf(stop, authorityStart + 2);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    if (QStringView(trimmed)
            .mid(authorityStart + 2, authorityEnd - authorityStart - 2)
            .contains(QLatin1Char('@')) ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return trimmed;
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
