/*
 * Turns the "playParams" and "editorialNotes" values of a resource into structs. A value that is
 * not an object gives no struct, while missing fields inside an object leave the struct present
 * with defaults.
 */
#include "platform/applemusic/ResourceAttributes.h"

#include "core/Json.h"
#include "platform/applemusic/ResourceID.h"

namespace lirn::applemusic {

std::optional<PlayParameters> PlayParameters::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PlayParameters parameters;
    // Equality compares this object alone, so it has to be kept whole, including fields not read
    // below.
    parameters.json = object;
    parameters.id = resourceIDText(object.value(u"id"));
    parameters.kind = tolerantString(object, u"kind").value_or(QString());
    const QString catalogID = resourceIDText(object.value(u"catalogId"));
    // An empty id stays unset, which lets MusicResource::catalogID() try the "catalog"
    // relationship instead.
    if (!catalogID.isEmpty())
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
