/*
 * Turns JSON ids into text and tells library ids from catalog ones by their prefix.
 */
#include "platform/applemusic/ResourceID.h"

#include <cmath>

namespace lirn::applemusic {

QString resourceIDText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    const double number = value.toDouble();
    // The bound sits just under 2^63 (about 9.223e18), so the qint64 cast below cannot overflow;
    // 1.5 or 1e19 gives an empty string.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= 9.2e18)
        return QString();
    // toInteger() keeps the exact value of integers beyond 2^53 as they were written.
    return QString::number(value.toInteger(qint64(number)));
}

bool isLibraryResourceID(const QString &id) {
    if (id.size() < 3 || id.at(1) != u'.')
        return false;
    const QChar kind = id.at(0);
    return kind == u'i' || kind == u'l' || kind == u'p' || kind == u'r';
}

} // namespace lirn::applemusic
