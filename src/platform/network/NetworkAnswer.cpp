/*
 * Walks the header pairs in order, so a repeated name gives its first value.
 */
#include "platform/network/NetworkAnswer.h"

namespace lirn {

QByteArray NetworkAnswer::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace lirn
