/*
 * Hashes a key into a fixed-length name: 64 characters, or 69 with the JSON suffix.
 */
#include "core/CacheFileNames.h"

#include <QCryptographicHash>

namespace lirn {

QString cacheFileName(const QString &key, bool json) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    QString name = QString::fromLatin1(digest);
    if (json)
        name += QStringLiteral(".json");
    return name;
}

} // namespace lirn
