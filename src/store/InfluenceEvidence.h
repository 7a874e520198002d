#pragma once

#include "store/EvidenceDTO.h"
#include "store/InfluenceRelationType.h"

#include <QDateTime>
#include <QUuid>

namespace lirn {

/// What a new evidence row is made from.
struct InfluenceEvidenceInit {
    QUuid id = QUuid::createUuid();
    QString subjectArtist;
    QString influencedArtist;
    std::optional<QString> artistWork;
    std::optional<QString> subjectWork;
    InfluenceRelationType relationType = InfluenceRelationType::explicitInfluence;
    QString speaker;
    QString quote;
    QString context;
    QString sourceURL;
    QString sourceTitle;
    QString publisher;
    std::optional<QString> publishedAt;
    QString mediaType;
    QString directness;
    /// The current time when not set.
    QDateTime discoveredAt;
};

/// A stored cited statement that the researched subject was shaped by another artist.
struct InfluenceEvidence {
    QUuid id;
    QString subjectArtist;
    QString subjectArtistNormalized;
    /// The other artist of the statement: the influence on the subject.
    QString influencedArtist;
    QString influencedArtistNormalized;
    std::optional<QString> artistWork;
    std::optional<QString> subjectWork;
    std::optional<QString> subjectKind;
    QString relationTypeRaw;
    QString speaker;
    QString quote;
    QString context;
    QString sourceURL;
    QString canonicalSourceURL;
    QString sourceHost;
    QString sourceTitle;
    std::optional<QStringList> authors;
    std::optional<QString> locator;
    std::optional<QString> researchID;
    QString publisher;
    std::optional<QString> publishedAt;
    QString mediaType;
    QString directness;
    QDateTime discoveredAt;

    InfluenceEvidence() = default;
    /// A new row, not in any store: texts trimmed, works and date absent when empty, names
    /// keyed and the link canonicalised; kind, authors, locator and research id absent.
    explicit InfluenceEvidence(const InfluenceEvidenceInit &init);

    /// The key that makes one statement count once (subject, source, influence, speaker).
    QString dedupeKey() const;
    /// The plain value form; absent authors read as empty, absent locator and research id as "".
    EvidenceDTO dto() const;
};

/// normaliseName(subject) | canonical link lowercased | normaliseName(influence) | normaliseName(speaker).
QString evidenceDedupeKey(const QString &subjectArtist, const QString &canonicalSourceURL,
                          const QString &influencedArtist, const QString &speaker);

/// Trimmed of white space and newlines; none when absent or empty after trimming.
std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text);

} // namespace lirn
