#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace lirn::applemusic {

/// A resource's "playParams": what a player needs to play it. Library items carry the id of
/// their catalog counterpart in "catalogID".
struct PlayParameters {
    QString id;
    QString kind;
    std::optional<QString> catalogID;
    bool isLibrary = false;
    /// The object as the API gave it.
    QJsonObject json;

    static std::optional<PlayParameters> fromJson(const QJsonValue &value);
    bool operator==(const PlayParameters &other) const { return json == other.json; }
};

/// "editorialNotes": the catalog's short and standard notes (may hold simple HTML).
struct EditorialNotes {
    std::optional<QString> shortNotes;
    std::optional<QString> standard;
    std::optional<QString> name;
    std::optional<QString> tagline;

    static std::optional<EditorialNotes> fromJson(const QJsonValue &value);
    bool operator==(const EditorialNotes &) const = default;
};

/// One element of a song's "previews": a short clip link and, for videos, its artwork.
struct PreviewAsset {
    QUrl url;
    std::optional<QString> hlsURL;

    bool operator==(const PreviewAsset &) const = default;
};

} // namespace lirn::applemusic
