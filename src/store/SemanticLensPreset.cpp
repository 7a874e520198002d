/*
 * Turns lens presets into JSON and back, and hashes them. Writing goes from one preset's fields to
 * an ordered object, and a list is built from those objects. Reading runs the other way and is
 * strict: one preset that cannot be read makes the whole list fail, with the reason in the
 * caller's error text if one was given. The write, read and hash functions each spell out the same
 * eleven fields, so a new field has to be added to each of them.
 */
#include "store/SemanticLensPreset.h"

#include "core/Json.h"

#include <QHashFunctions>

namespace lirn {

QByteArray SemanticLensPreset::toJson() const {
    OrderedJsonWriter writer;
    writer.add(QStringLiteral("id"), id)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("leftLabel"), leftLabel)
        .add(QStringLiteral("rightLabel"), rightLabel)
        .add(QStringLiteral("bottomLabel"), bottomLabel)
        .add(QStringLiteral("topLabel"), topLabel)
        .add(QStringLiteral("leftPrompt"), leftPrompt)
        .add(QStringLiteral("rightPrompt"), rightPrompt)
        .add(QStringLiteral("bottomPrompt"), bottomPrompt)
        .add(QStringLiteral("topPrompt"), topPrompt)
        .add(QStringLiteral("isPCA"), isPCA);
    return writer.toJson();
}

// Every read runs before the single check at the end, so a half-filled preset exists only locally
// and is dropped on failure. As every key is required, a key added here makes lists stored without
// it unreadable.
std::optional<SemanticLensPreset> SemanticLensPreset::fromJson(const QJsonObject &object, QString *error) {
    JsonReader r(object);
    SemanticLensPreset preset;
    preset.id = r.requireString(u"id");
    preset.name = r.requireString(u"name");
    preset.leftLabel = r.requireString(u"leftLabel");
    preset.rightLabel = r.requireString(u"rightLabel");
    preset.bottomLabel = r.requireString(u"bottomLabel");
    preset.topLabel = r.requireString(u"topLabel");
    preset.leftPrompt = r.requireString(u"leftPrompt");
    preset.rightPrompt = r.requireString(u"rightPrompt");
    preset.bottomPrompt = r.requireString(u"bottomPrompt");
    preset.topPrompt = r.requireString(u"topPrompt");
    preset.isPCA = r.requireBool(u"isPCA");
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return preset;
}

QByteArray SemanticLensPreset::listToJson(const QList<SemanticLensPreset> &presets) {
    return jsonArrayOf(presets);
}

std::optional<QList<SemanticLensPreset>> SemanticLensPreset::listFromJson(const QByteArray &text,
                                                                          QString *error) {
    const std::optional<QJsonArray> array = parseJsonArray(text, error);
    if (!array)
        return std::nullopt;
    QList<SemanticLensPreset> presets;
    for (const QJsonValue &element : *array) {
        if (!element.isObject()) {
            if (error)
                *error = QStringLiteral("a lens preset is not an object");
            return std::nullopt;
        }
        // The element's own failure text is already in error at this point, so it is passed on
        // unchanged.
        std::optional<SemanticLensPreset> preset = fromJson(element.toObject(), error);
        if (!preset)
            return std::nullopt;
        presets.append(*preset);
    }
    return presets;
}

// Covers the same fields as the defaulted equality, so equal presets hash alike.
size_t qHash(const SemanticLensPreset &p, size_t seed) {
    return qHashMulti(seed, p.id, p.name, p.leftLabel, p.rightLabel, p.bottomLabel, p.topLabel, p.leftPrompt,
                      p.rightPrompt, p.bottomPrompt, p.topPrompt, p.isPCA);
}

} // namespace lirn
