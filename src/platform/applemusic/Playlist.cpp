/*
 * Adds the playlist attributes to the tolerant getters of MusicResource, reading each from the
 * same stored JSON object.
 */
#include "platform/applemusic/Playlist.h"

#include "core/Json.h"

namespace lirn::applemusic {

std::optional<QString> Playlist::curatorName() const {
    return stringAttribute(u"curatorName");
}

std::optional<QString> Playlist::descriptionText() const {
    const auto description = tolerantObject(attributes(), u"description");
    if (!description)
        return std::nullopt;
    // "description" is an object, not a text; "short" is tried only when "standard" reads as
    // absent.
    if (auto standard = tolerantString(*description, u"standard"))
        return standard;
    return tolerantString(*description, u"short");
}

std::optional<QString> Playlist::playlistType() const {
    return stringAttribute(u"playlistType");
}

std::optional<QDateTime> Playlist::lastModifiedDate() const {
    const auto text = stringAttribute(u"lastModifiedDate");
    if (!text)
        return std::nullopt;
    // Accepts times with or without milliseconds, such as "2022-06-09T10:00:00Z"; text that does
    // not parse reads as absent.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace lirn::applemusic
