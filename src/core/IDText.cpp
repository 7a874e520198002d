/*
 * Writes ids as upper-case text and reads them back.
 */
#include "core/IDText.h"

namespace lirn {

QString idText(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> idFromText(const QString &text) {
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // Malformed text gives a null id, whose text differs.
    if (idText(id).compare(text, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return id;
}

} // namespace lirn
