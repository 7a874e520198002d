/*
 * Builds evidence rows from raw input and turns them into plain values. The constructor cleans the
 * texts and derives the name keys, canonical link and host once; dto copies those stored results.
 * dedupeKey passes the row's fields to a free function, so code without a row can form the same
 * key.
 */
#include "store/InfluenceEvidence.h"

#include "core/Clock.h"
#include "core/LinkRules.h"
#include "core/NameKeys.h"

namespace lirn {

std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Artist names, media type and directness are kept as given, untrimmed. The lirn:: prefix is
// needed because the members of the same names would hide the free functions here.
InfluenceEvidence::InfluenceEvidence(const InfluenceEvidenceInit &init)
    : id(init.id), subjectArtist(init.subjectArtist),
      subjectArtistNormalized(normaliseName(init.subjectArtist)), influencedArtist(init.influencedArtist),
      influencedArtistNormalized(normaliseName(init.influencedArtist)),
      artistWork(trimmedOrAbsent(init.artistWork)), subjectWork(trimmedOrAbsent(init.subjectWork)),
      relationTypeRaw(rawValue(init.relationType)), speaker(init.speaker.trimmed()),
      quote(init.quote.trimmed()), context(init.context.trimmed()), sourceURL(init.sourceURL.trimmed()),
      canonicalSourceURL(lirn::canonicalSourceURL(init.sourceURL)),
      // From the trimmed link: stray spaces must not hide the host and split one source in two.
      sourceHost(lirn::sourceHost(init.sourceURL.trimmed())), sourceTitle(init.sourceTitle.trimmed()),
      publisher(init.publisher.trimmed()), publishedAt(trimmedOrAbsent(init.publishedAt)),
      mediaType(init.mediaType), directness(init.directness),
      discoveredAt(init.discoveredAt.isValid() ? init.discoveredAt : Clock::now()) {}

// Normalises the full names itself instead of taking stored name keys. Links that differ only in
// letter case give the same key.
QString evidenceDedupeKey(const QString &subjectArtist, const QString &canonicalSourceURL,
                          const QString &influencedArtist, const QString &speaker) {
    return normaliseName(subjectArtist) + u'|' + canonicalSourceURL.toLower() + u'|' +
           normaliseName(influencedArtist) + u'|' + normaliseName(speaker);
}

QString InfluenceEvidence::dedupeKey() const {
    return evidenceDedupeKey(subjectArtist, canonicalSourceURL, influencedArtist, speaker);
}

// The id, name keys, subject kind and discovery time are not carried over, so a row cannot be
// rebuilt from its value.
EvidenceDTO InfluenceEvidence::dto() const {
    EvidenceDTO value;
    value.subjectArtist = subjectArtist;
    value.influencedArtist = influencedArtist;
    value.artistWork = artistWork;
    value.subjectWork = subjectWork;
    // The relation goes out as its stored text, so one that matches no known case survives.
    value.relationType = relationTypeRaw;
    value.speaker = speaker;
    value.quote = quote;
    value.context = context;
    value.sourceURL = sourceURL;
    value.canonicalSourceURL = canonicalSourceURL;
    value.sourceHost = sourceHost;
    value.sourceTitle = sourceTitle;
    value.authors = authors.value_or(QStringList());
    value.locator = locator.value_or(QString());
    value.researchID = researchID.value_or(QString());
    value.publisher = publisher;
    value.publishedAt = publishedAt;
    value.mediaType = mediaType;
    value.directness = directness;
    return value;
}

} // namespace lirn
