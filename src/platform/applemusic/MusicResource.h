#pragma once

#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/ResourceAttributes.h"
#include "platform/applemusic/ResourceCollection.h"
#include "platform/applemusic/ResourceKind.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn::applemusic {

/// A read-only view of one resource object of the Apple Music web API
/// ({"id", "type", "href", "attributes", "relationships", "views"}), catalog or library.
/// Getters read tolerantly: a missing field or one of the wrong type reads as absent.
/// Song, Album, Artist and Playlist add the attributes of their kind.
class MusicResource {
public:
    MusicResource() = default;
    explicit MusicResource(QJsonObject object);

    /// True when the object has a non-empty "id" and "type" text.
    bool isValid() const;
    QString id() const;
    /// The API's type word, e.g. "songs", "library-albums".
    QString type() const;
    ResourceKind kind() const;
    /// True for library resources ("library-songs" …).
    bool isLibrary() const;
    QString href() const;

    QJsonObject json() const { return m_object; }
    QJsonObject attributes() const;

    /// Attribute "name" (empty when missing).
    QString name() const;
    std::optional<QString> stringAttribute(QStringView key) const;
    std::optional<qint64> intAttribute(QStringView key) const;
    std::optional<bool> boolAttribute(QStringView key) const;

    /// Attribute "url": the item's page on the Apple Music web site.
    std::optional<QUrl> url() const;
    QStringList genreNames() const;
    std::optional<Artwork> artwork() const;
    std::optional<PlayParameters> playParameters() const;
    std::optional<EditorialNotes> editorialNotes() const;
    /// "contentRating": "explicit" or "clean" when given.
    std::optional<QString> contentRating() const;
    /// "releaseDate" as given: "2022-06-09", "2022-06" or "2022".
    std::optional<QString> releaseDateText() const;
    /// The release date; a year alone reads as 1 January, a year and month as the 1st.
    std::optional<QDate> releaseDate() const;
    std::optional<int> releaseYear() const;

    /// The catalog id of a library item: "playParams" "catalogID" when non-empty, else the id of
    /// the first resource of the "catalog" relationship (present with include=catalog).
    std::optional<QString> catalogID() const;

    /// A relationship by name ("tracks", "albums", "artists", "catalog" …) when present.
    std::optional<ResourceCollection> relationship(QStringView name) const;
    /// A view by name ("top-songs" …) when present.
    std::optional<ResourceCollection> view(QStringView name) const;

    bool operator==(const MusicResource &other) const { return m_object == other.m_object; }

protected:
    QJsonObject m_object;
};

} // namespace lirn::applemusic
