// One card made into one stored sonic vector.
#include "sonicmap/EmbeddingService.h"

#include "core/Clock.h"
#include "core/TextLimits.h"

#include "knowledge/WikipediaService.h"
#include "music/MusicCatalog.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/EmbeddingCache.h"
#include "store/MusicEmbedding.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include <QDateTime>

namespace lirn {

namespace {

// Turns one card into text with an optional cover and audio preview, has it embedded, and writes
// the vector to the store. embedJob gathers the parts and returns a finished result without
// touching the store. commitResults takes such results later, lets storeResult stage a row for
// each, and saves them together. The job's cacheKey links the two halves: a stored row is looked
// up and rewritten under the key its job was made with.
constexpr qsizetype kExtractCharacters = 900;

QJsonObject inlinePart(const QString &mimeType, const QByteArray &data) {
    return {{QStringLiteral("inlineData"),
             QJsonObject{{QStringLiteral("mimeType"), mimeType},
                         {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}}}};
}

} // namespace

QString EmbeddingService::cacheKey(const WebCanvasManifestItem &item) {
    // An item with an id is keyed by kind and id, such as "album|123". Without one, the
    // lower-cased names stand in: a song "Blue" by "Ann" becomes "song|blue|ann". Rows are found
    // by exact key, so a change of this form orphans the stored vectors.
    if (!item.musicKitID.isEmpty())
        return item.kind + QLatin1Char('|') + item.musicKitID;
    return item.kind + QLatin1Char('|') + item.title.toLower() + QLatin1Char('|') + item.subtitle.toLower();
}

// The title line is there for any card and the Context line whenever a summary exists. The other
// facts leave out their whole line when absent, so the model gets no label without a value.
QString EmbeddingService::cardText(const PendingEmbedJob &job,
                                   const std::optional<WikipediaSummary> &summary) {
    const WebCanvasManifestItem &item = job.item;
    QStringList lines;
    lines.append(displayLabel(job.kind) + QStringLiteral(": ") + item.title);
    if (!item.subtitle.isEmpty())
        lines.append(QStringLiteral("Artist: ") + item.subtitle);
    if (item.releaseYear)
        lines.append(QStringLiteral("Release Year: ") + QString::number(*item.releaseYear));
    if (item.notes && !item.notes->isEmpty())
        lines.append(QStringLiteral("Curator Note: ") + *item.notes);
    if (summary && summary->description && !summary->description->isEmpty())
        lines.append(QStringLiteral("Description: ") + *summary->description);
    if (summary)
        lines.append(QStringLiteral("Context: ") + firstCharacters(summary->extract, kExtractCharacters));
    if (job.ombrelInfluences && !job.ombrelInfluences->isEmpty())
        lines.append(QStringLiteral("Documented Musical Influences: ") + *job.ombrelInfluences);
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<EmbeddingResult<CompletedEmbedResult>>
EmbeddingService::embedJob(PendingEmbedJob job, bool includeAudio, bool includeArtwork, QString apiKey,
                           CancelToken cancel) {
    const PendingEmbedJob pending = job;
    const bool withAudio = includeAudio;
    const bool withArtwork = includeArtwork;
    const QString key = apiKey;
    const QPointer<MusicCatalog> catalog = m_catalog;
    const CancelToken token = cancel;

    // The three lookups run at once; each gives nothing rather than failing.
    auto summarising = m_wikipedia.summary(pending.item.title, pending.item.subtitle, pending.kind, token);
    auto downloading = downloadArtwork(pending, withArtwork, token);
    std::optional<QCoro::Task<std::optional<MusicCatalog::PreviewAudio>>> previewing;
    // The preview task exists only if audio is wanted, the item has an id and the catalogue is
    // still alive. The optional is tested again below, so nothing is awaited otherwise.
    if (withAudio && !pending.item.musicKitID.isEmpty() && catalog)
        previewing.emplace(catalog->previewAudio(pending.item.musicKitID, pending.kind));

    // The tasks are already under way, so awaiting them in turn takes as long as the slowest one,
    // not the sum of all three.
    const std::optional<WikipediaSummary> summary = co_await summarising;
    const std::optional<Media> artwork = co_await downloading;
    std::optional<MusicCatalog::PreviewAudio> audio;
    if (previewing)
        audio = co_await *previewing;

    QJsonArray parts;
    parts.append(QJsonObject{{QStringLiteral("text"), cardText(pending, summary)}});
    if (artwork)
        parts.append(inlinePart(artwork->mimeType, artwork->data));
    // An empty preview counts as no audio. The same flag goes into the result, so includedAudio
    // records what was really sent, not what was asked for.
    const bool withAudioPart = audio && !audio->data.isEmpty();
    if (withAudioPart)
        parts.append(inlinePart(audio->mimeType.isEmpty() ? QStringLiteral("audio/mp4") : audio->mimeType,
                                audio->data));

    auto requesting = requestEmbedding(parts, key, token);
    const EmbeddingResult<QList<float>> vector = co_await requesting;
    if (!vector)
        co_return vector.error();
    co_return CompletedEmbedResult{pending, vector.value(), artwork.has_value(), withAudioPart};
}

// Only stages the change; the caller must save. The first row with the same key, model and vector
// length is rewritten in place. A row that shares just the key stays untouched, and a new one is
// inserted beside it.
StoreResult<void> EmbeddingService::storeResult(const CompletedEmbedResult &result, StoreContext &context) {
    FetchDescriptor descriptor;
    descriptor.where.append(Condition::equal(QStringLiteral("cacheKey"), result.job.cacheKey));
    StoreResult<QList<MusicEmbedding>> rows = context.fetch<MusicEmbedding>(descriptor);
    if (!rows)
        return rows.error();
    const qint64 count = result.vector.size();
    for (const MusicEmbedding &row : rows.value()) {
        if (row.modelName != SonicMap::modelName() || row.dimensions != count)
            continue;
        MusicEmbedding changed = row;
        changed.vectorData = encodeFloatVector(result.vector);
        changed.dimensions = count;
        changed.includedArtwork = result.includedArtwork;
        changed.includedAudio = result.includedAudio;
        changed.updatedAt = Clock::now();
        context.update(changed);
        return {};
    }
    const WebCanvasManifestItem &item = result.job.item;
    context.insert(MusicEmbedding(result.job.cacheKey, item.musicKitID, item.kind, item.title, item.subtitle,
                                  SonicMap::modelName(), result.vector, result.includedArtwork,
                                  result.includedAudio));
    return {};
}

StoreResult<void> EmbeddingService::commitResults(const QList<CompletedEmbedResult> &results,
                                                  StoreContext &context) {
    if (results.isEmpty())
        return {};
    // Nothing of this run may be left staged for a later, unrelated save to commit.
    const qsizetype mark = context.stagedCount();
    for (const CompletedEmbedResult &result : results) {
        StoreResult<void> stored = storeResult(result, context);
        // If the second of three results fails here, the change staged for the first is dropped
        // too, so a run is stored whole or not at all.
        if (!stored) {
            context.discardChangesAfter(mark);
            return stored;
        }
    }
    StoreResult<void> saved = context.save();
    if (!saved)
        context.discardChangesAfter(mark);
    return saved;
}

} // namespace lirn
