/*
 * Reads typed values out of one stored JSON object, decoding them anew on each call. Identity
 * getters look at the top level, while attribute getters go through attributes(), which gives an
 * empty object when the field is absent, so they need no check of their own. Relationships and
 * views are handed to ResourceCollection, whose items are MusicResource objects again.
 */
#include "platform/applemusic/MusicResource.h"

#include "core/Json.h"
#include "platform/applemusic/ResourceID.h"

#include <QJsonArray>

namespace lirn::applemusic {

MusicResource::MusicResource(QJsonObject object) : m_object(std::move(object)) {}

bool MusicResource::isValid() const {
    return !id().isEmpty() && !type().isEmpty();
}

QString MusicResource::id() const {
    return resourceIDText(m_object.value(u"id"));
}

QString MusicResource::type() const {
    return tolerantString(m_object, u"type").value_or(QString());
}

ResourceKind MusicResource::kind() const {
    return resourceKindFromType(type());
}

bool MusicResource::isLibrary() const {
    return isLibraryType(type());
}

QString MusicResource::href() const {
    return tolerantString(m_object, u"href").value_or(QString());
}

QJsonObject MusicResource::attributes() const {
    return tolerantObject(m_object, u"attributes").value_or(QJsonObject());
}

QString MusicResource::name() const {
    return stringAttribute(u"name").value_or(QString());
}

std::optional<QString> MusicResource::stringAttribute(QStringView key) const {
    return tolerantString(attributes(), key);
}

std::optional<qint64> MusicResource::intAttribute(QStringView key) const {
    return tolerantInt(attributes(), key);
}

std::optional<bool> MusicResource::boolAttribute(QStringView key) const {
    return tolerantBool(attributes(), key);
}

std::optional<QUrl> MusicResource::url() const {
    const std::optional<QString> text = stringAttribute(u"url");
    if (!text)
        return std::nullopt;
    // StrictMode makes malformed text invalid instead of repairing it. A relative text such as
    // "/album/1" still parses as a valid QUrl, which is why the scheme is tested as well.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QStringList MusicResource::genreNames() const {
    return tolerantStringArray(attributes(), u"genreNames").value_or(QStringList());
}

std::optional<Artwork> MusicResource::artwork() const {
    return Artwork::fromJson(attributes().value(u"artwork"));
}

std::optional<PlayParameters> MusicResource::playParameters() const {
    return PlayParameters::fromJson(attributes().value(u"playParams"));
}

std::optional<EditorialNotes> MusicResource::editorialNotes() const {
    return EditorialNotes::fromJson(attributes().value(u"editorialNotes"));
}

std::optional<QString> MusicResource::contentRating() const {
    return stringAttribute(u"contentRating");
}

std::optional<QString> MusicResource::releaseDateText() const {
    return stringAttribute(u"releaseDate");
}

std::optional<QDate> MusicResource::releaseDate() const {
    const std::optional<QString> text = releaseDateText();
    if (!text)
        return std::nullopt;
    // The whole text has to match a format, and parts a format lacks default to 1. "2022-06" fails
    // the first format and reads as 2022-06-01 by the second; "2022" reaches the third and gives
    // 2022-01-01.
    for (const char *format : {"yyyy-MM-dd", "yyyy-MM", "yyyy"}) {
        const QDate date = QDate::fromString(*text, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<int> MusicResource::releaseYear() const {
    if (const auto date = releaseDate())
        return date->year();
    return std::nullopt;
}

std::optional<QString> MusicResource::catalogID() const {
    // The play parameters come first because they need no included relationship.
    // PlayParameters::fromJson leaves catalogID unset for an empty id, so that case goes on to the
    // relationship below.
    if (const auto parameters = playParameters(); parameters && parameters->catalogID)
        return parameters->catalogID;
    if (const auto catalog = relationship(u"catalog")) {
        const QList<MusicResource> items = catalog->items();
        // Only the first resource is considered; if its id is empty the result is absent, so
        // callers never get an empty catalog id.
        if (!items.isEmpty() && !items.first().id().isEmpty())
            return items.first().id();
    }
    return std::nullopt;
}

std::optional<ResourceCollection> MusicResource::relationship(QStringView name) const {
    const auto relationships = tolerantObject(m_object, u"relationships");
    // A relationship object without "data", for instance one holding just "href", still gives a
    // collection, though an empty one. A present result therefore does not mean that its items
    // were delivered.
    if (!relationships || !relationships->contains(name))
        return std::nullopt;
    return ResourceCollection::fromJson(relationships->value(name));
}

std::optional<ResourceCollection> MusicResource::view(QStringView name) const {
    const auto views = tolerantObject(m_object, u"views");
    if (!views || !views->contains(name))
        return std::nullopt;
    return ResourceCollection::fromJson(views->value(name));
}

} // namespace lirn::applemusic
