#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

/// One cited source as a model reply gives it; every field optional.
struct ResearchReference {
    std::optional<QString> sourceUrl;
    std::optional<QString> sourceTitle;
    std::optional<QStringList> authors;
    std::optional<QString> publisher;
    std::optional<QString> publishedAt;
    std::optional<QString> mediaType;
    std::optional<QString> speaker;
    std::optional<QString> locator;
    std::optional<QString> quote;
    std::optional<QString> directness;
    std::optional<QString> context;
    std::optional<QString> relationType;

    /// Reads a reference: null counts as absent, a present key of another type fails it.
    static std::optional<ResearchReference> fromJson(const QJsonObject &object);
    /// The payload form (fourteen keys, blanks for what is missing), or none when the link is
    /// missing or not a public https link.
    std::optional<QJsonObject> payloadDictionary() const;
};

/// A named contributor of a finding or connection as a model reply gives it.
struct ResearchParticipant {
    std::optional<QString> name;
    std::optional<QString> kind;
    std::optional<QString> role;

    static std::optional<ResearchParticipant> fromJson(const QJsonObject &object);
};

} // namespace lirn
