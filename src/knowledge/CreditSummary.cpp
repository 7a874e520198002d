/*
 * Decodes the credits index from JSON, where one bad entry discards the list, and gives entries
 * their id and hash.
 */
#include "knowledge/CreditSummary.h"

#include "core/Json.h"

namespace lirn {

QString CreditSummary::id() const {
    return (kind + u'|' + name).toLower();
}

std::optional<QList<CreditSummary>> CreditSummary::listFromJson(const QByteArray &text) {
    const std::optional<QJsonArray> array = parseJsonArray(text);
    if (!array)
        return std::nullopt;
    QList<CreditSummary> summaries;
    summaries.reserve(array->size());
    for (const QJsonValue &element : *array) {
        if (!element.isObject())
            return std::nullopt;
        JsonReader r(element.toObject());
        // A braced list is evaluated left to right, so the reads follow the field order.
        CreditSummary summary{r.requireString(u"kind"), r.requireString(u"name"),
                              r.requireInt(u"artistCount"), r.requireInt(u"findingCount")};
        if (!r.ok())
            return std::nullopt;
        summaries.append(summary);
    }
    return summaries;
}

size_t qHash(const CreditSummary &summary, size_t seed) {
    // Covers the same four fields as ==, not id(): entries differing only in case share an id yet
    // are unequal.
    return qHashMulti(seed, summary.kind, summary.name, summary.artistCount, summary.findingCount);
}

} // namespace lirn
