#include "knowledge/URLPathSegment.h"

#include <QUrl>

namespace lirn {

std::optional<QString> encodedURLPathSegment(const QString &value) {
    if (value.isEmpty() || value == u"." || value == u"..")
        return std::nullopt;
    // toPercentEncoding keeps only the unreserved characters; the path's own sub-delimiters,
    // ":" and "@" may stand unescaped inside a segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!$&'()*+,=:@")));
}

} // namespace lirn
