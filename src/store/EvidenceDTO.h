#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace lirn {

/// The plain value form of one piece of influence evidence.
struct EvidenceDTO {
    QString subjectArtist;
    QString influencedArtist;
    std::optional<QString> artistWork;
    std::optional<QString> subjectWork;
    /// An InfluenceRelationType raw value, not validated.
    QString relationType;
    QString speaker;
    QString quote;
    QString context;
    QString sourceURL;
    QString canonicalSourceURL;
    QString sourceHost;
    QString sourceTitle;
    QStringList authors;
    QString locator;
    QString researchID;
    QString publisher;
    std::optional<QString> publishedAt;
    QString mediaType;
    QString directness;

    /// canonical link | speaker | the first 32 user-perceived characters of the quote.
    QString id() const;

    bool operator==(const EvidenceDTO &other) const = default;

    /// Every field under its own name; absent works and date are left out.
    QJsonObject toJson() const;
    /// Strict: every field but the works and the date is required; none on any missing or
    /// mistyped field (error set when given).
    static std::optional<EvidenceDTO> fromJson(const QJsonObject &object, QString *error = nullptr);
};

size_t qHash(const EvidenceDTO &value, size_t seed = 0);

} // namespace lirn

// Only texts, none pointing into the value itself: a list may move its elements as bytes,
// which keeps growing the long evidence lists cheap.
Q_DECLARE_TYPEINFO(lirn::EvidenceDTO, Q_RELOCATABLE_TYPE);
