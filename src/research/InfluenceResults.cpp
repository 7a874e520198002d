/*
 * Turns ranked influences into what the board shows: labels, a short note, evidence objects and a
 * card. Every function is a plain mapping without state, and relationLabel also supplies wording
 * for curatorNote's last fallback.
 */
#include "research/InfluenceResults.h"

#include "core/NameKeys.h"

#include <QJsonArray>

namespace lirn::InfluenceResults {

QString relationLabel(InfluenceRelationType relation) {
    switch (relation) {
    case InfluenceRelationType::explicitInfluence:
        return QStringLiteral("Reported Influence");
    case InfluenceRelationType::formativeListening:
        return QStringLiteral("Formative Listening");
    case InfluenceRelationType::techniqueModel:
        return QStringLiteral("Technique Model");
    case InfluenceRelationType::admiration:
        return QStringLiteral("Admiration");
    case InfluenceRelationType::favoriteOnly:
        return QStringLiteral("Favorite");
    }
    // Reached just for a value outside the listed enumerators, such as a number cast to the type;
    // without it the function could end without returning a value.
    return QStringLiteral("Reported Influence");
}

std::optional<MusicItemSummary> artistMatch(const MusicItemSummary &item, const ScoredInfluence &influence) {
    if (normaliseName(item.title) == normaliseName(influence.artist))
        return item;
    return std::nullopt;
}

QString curatorNote(const ScoredInfluence &influence, const QString &subject) {
    // Any saved context comes before any quote, even if the quote belongs to an earlier statement;
    // within each loop the first match in evidence order is taken.
    for (const EvidenceDTO &statement : influence.evidence)
        if (!statement.context.isEmpty())
            return statement.context;
    // Quotation marks go only round statements marked direct_quote, so a paraphrase is not shown
    // as literal speech.
    for (const EvidenceDTO &statement : influence.evidence)
        if (statement.directness == u"direct_quote" && !statement.quote.isEmpty())
            return QLatin1Char('"') + statement.quote + QLatin1Char('"');
    // Three sources with techniqueModel give "Cited across 3 sources as a technique model on" and
    // the subject; only a count of 1 drops the plural s.
    const int count = influence.independentSourceCount;
    return QStringLiteral("Cited across ") + QString::number(count) + QStringLiteral(" source") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" as a ") +
           relationLabel(influence.primaryRelation).toLower() + QStringLiteral(" on ") + subject +
           QLatin1Char('.');
}

// Missing dates and works become empty strings, so the object has the same keys for each
// statement.
QJsonObject evidenceEntry(const EvidenceDTO &s) {
    return QJsonObject{
        {QStringLiteral("speaker"), s.speaker},
        {QStringLiteral("quote"), s.quote},
        {QStringLiteral("context"), s.context},
        {QStringLiteral("sourceUrl"), s.sourceURL},
        {QStringLiteral("sourceTitle"), s.sourceTitle},
        {QStringLiteral("authors"), QJsonArray::fromStringList(s.authors)},
        {QStringLiteral("locator"), s.locator},
        {QStringLiteral("researchID"), s.researchID},
        {QStringLiteral("mediaType"), s.mediaType},
        {QStringLiteral("publisher"), s.publisher},
        {QStringLiteral("publishedAt"), s.publishedAt.value_or(QString())},
        {QStringLiteral("relationType"), s.relationType},
        {QStringLiteral("directness"), s.directness},
        {QStringLiteral("artistWork"), s.artistWork.value_or(QString())},
        {QStringLiteral("subjectWork"), s.subjectWork.value_or(QString())},
    };
}

QJsonObject artistCard(const ScoredInfluence &influence, const std::optional<MusicItemSummary> &matched) {
    QJsonObject card{{QStringLiteral("musicKitId"), matched ? matched->id : QString()},
                     {QStringLiteral("kind"), QStringLiteral("artist")},
                     {QStringLiteral("title"), influence.artist},
                     {QStringLiteral("subtitle"), QStringLiteral("Influence")}};
    // The key is left out when there is no artwork URL. The title stays the influence's own name
    // even when a catalog artist matched.
    if (matched && matched->artworkURLString)
        card.insert(QStringLiteral("artworkUrl"), *matched->artworkURLString);
    return card;
}

} // namespace lirn::InfluenceResults
