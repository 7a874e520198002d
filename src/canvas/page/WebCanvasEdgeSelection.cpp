/*
 * Converts the selected connection from JSON and back, and hashes it. fromJson reads the
 * connection's own fields, checks them together with one ok() call, and only then decodes the
 * evidence through WebEdgeEvidence. toJson writes under the same keys, which have to stay the same
 * on both sides or a written selection no longer decodes.
 */
#include "canvas/page/WebCanvasEdgeSelection.h"

#include "ai/page/PageRecordHash.h"
#include "core/Json.h"

#include <QJsonArray>

namespace lirn {

std::optional<WebCanvasEdgeSelection> WebCanvasEdgeSelection::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebCanvasEdgeSelection s;
    s.edgeID = r.requireString(u"edgeId");
    s.sourceTitle = r.requireString(u"sourceTitle");
    s.targetTitle = r.requireString(u"targetTitle");
    s.label = r.requireString(u"label");
    s.curatorNote = r.requireString(u"curatorNote");
    s.confidence = r.optionalDouble(u"confidence");
    s.independentSourceCount = r.optionalInt(u"independentSourceCount");
    const QJsonArray evidence = r.requireArray(u"evidence");
    if (!r.ok())
        return std::nullopt;
    // An element that is not an object is refused before toObject, which would otherwise turn it
    // into an empty object and hide what was wrong. Appending in turn keeps the page's order.
    for (const QJsonValue &value : evidence) {
        if (!value.isObject())
            return std::nullopt;
        auto item = WebEdgeEvidence::fromJson(value.toObject());
        if (!item)
            return std::nullopt;
        s.evidence.append(std::move(*item));
    }
    return s;
}

QJsonObject WebCanvasEdgeSelection::toJson() const {
    QJsonArray evidenceArray;
    for (const WebEdgeEvidence &item : evidence)
        evidenceArray.append(item.toJson());
    QJsonObject object{
        {QStringLiteral("edgeId"), edgeID},           {QStringLiteral("sourceTitle"), sourceTitle},
        {QStringLiteral("targetTitle"), targetTitle}, {QStringLiteral("label"), label},
        {QStringLiteral("curatorNote"), curatorNote}, {QStringLiteral("evidence"), evidenceArray}};
    putOptional(object, QStringLiteral("confidence"), confidence);
    putOptional(object, QStringLiteral("independentSourceCount"), independentSourceCount);
    return object;
}

// Covers the fields that the defaulted operator== compares. A new field joins the equality by
// itself but has to be added here by hand.
size_t qHash(const WebCanvasEdgeSelection &s, size_t seed) {
    PageRecordHash h(seed);
    h << s.edgeID << s.sourceTitle << s.targetTitle << s.label << s.curatorNote << s.confidence
      << s.independentSourceCount << s.evidence;
    return h.value();
}

} // namespace lirn
