#include "platform/applemusic/ResourceAttributes.h"

#include "core/Json.h"

namespace lirn::applemusic {

std::optional<PlayParameters> PlayParameters::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PlayParameters parameters;
    parameters.json = object;
    parameters.id = tolerantString(object, u"id").value_or(QString());
    parameters.kind = tolerantString(object, u"kind").value_or(QString());
    const std::optional<QString> catalogID = tolerantString(object, u"catalogId");
    if (catalogID && !catalogID->isEmpty())
        parameters.catalogID = catalogID;
    parameters.isLibrary = tolerantBool(object, u"isLibrary").value_or(false);
    return parameters;
}

std::optional<EditorialNotes> EditorialNotes::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    EditorialNotes notes;
    notes.shortNotes = tolerantString(object, u"short");
    notes.standard = tolerantString(object, u"standard");
    notes.name = tolerantString(object, u"name");
    notes.tagline = tolerantString(object, u"tagline");
    return notes;
}

} // namespace lirn::applemusic
