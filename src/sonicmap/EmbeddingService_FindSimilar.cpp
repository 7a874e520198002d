// Find similar: the stored items that sound closest to one card, attached as its neighbours.
#include "sonicmap/EmbeddingService.h"

#include "ai/MapPageContext.h"
#include "ai/page/EntityMixSelection.h"
#include "core/NameKeys.h"
#include "music/MusicCatalog.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/MusicEmbedding.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include <algorithm>

namespace lirn {

namespace {

// Looks for the stored vectors closest to one card and attaches them to it as neighbours.
// findSimilar admits one run at a time, keeps the status up to date and turns a returned failure
// into the last error. findSimilarRun takes the card's vector from the store or has it embedded,
// scores the other rows, filters and selects them, fills in artwork and hands the result to the
// page. Its empty return means either success or a quiet stop. After each await the code checks
// that the service still exists before it uses a member.
struct Candidate {
    MusicEmbedding row;
    float score = 0;
};

// An artist item carries the artist's name in its title; the other kinds carry it in the subtitle.
QString artistKeyOf(const QString &kind, const QString &title, const QString &subtitle) {
    return normaliseName(kind == QLatin1String("artist") ? title : subtitle);
}

std::optional<QUrl> cachedArtwork(const MusicCatalog *catalog, const QString &id, int pixels) {
    if (!catalog || id.isEmpty())
        return std::nullopt;
    const auto found = catalog->artworkCache().constFind(id);
    if (found == catalog->artworkCache().constEnd())
        return std::nullopt;
    // A cached entry can have an address of another scheme. It is refused here, and findSimilarRun
    // then falls back to resolving the item or to a lirn-art address.
    const QUrl url = found->url(pixels, pixels);
    if (!url.isValid() || !url.scheme().startsWith(QLatin1String("http")))
        return std::nullopt;
    return url;
}

// Tells only that the cache holds an entry, whatever its scheme. That is enough for a lirn-art
// address, which names the item's id and not the picture's own address.
bool hasArtwork(const MusicCatalog *catalog, const QString &id) {
    return catalog && !id.isEmpty() && catalog->artworkCache().contains(id);
}

QJsonObject neighbourOf(const MusicEmbedding &row, const QString &label) {
    return {{QStringLiteral("musicKitId"), row.musicKitID},
            {QStringLiteral("kind"), row.kindRaw},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("edgeLabel"), label}};
}

} // namespace

QCoro::Task<void> EmbeddingService::findSimilar(WebCanvasCard card, int limit,
                                                std::optional<CurateEntityMix> mix) {
    const WebCanvasCard source = card;
    const int most = limit;
    // A call during a running search is dropped without a message. Nothing is awaited between this
    // test and setWorking(true), so a second call cannot slip in between them.
    if (m_isWorking)
        co_return;
    const CurateEntityMix chosenMix = mix.value_or(m_page.resultMix());
    setWorking(true);
    setActiveBoardID(m_page.currentBoardID());
    setLastError(std::nullopt);
    setStatusMessage(QStringLiteral("Searching your boards · ") + curateEntityMixRawValue(chosenMix) +
                     QStringLiteral("…"));
    QPointer<EmbeddingService> self(this);
    auto running = findSimilarRun(source, most, chosenMix);
    const std::optional<SimilarFailure> failure = co_await running;
    if (!self)
        co_return;
    if (failure) {
        setLastError(failure->text);
        m_lastErrorIsAboutKey = failure->aboutKey;
    }
    // Reached after success, failure and a quiet stop alike, so no outcome leaves the service
    // marked as working while it is alive.
    setWorking(false);
    setActiveBoardID(std::nullopt);
    setStatusMessage(QString());
}

QCoro::Task<std::optional<EmbeddingService::SimilarFailure>>
EmbeddingService::findSimilarRun(WebCanvasCard card, int limit, CurateEntityMix mix) {
    const WebCanvasCard source = card;
    const int most = limit;
    const CurateEntityMix chosenMix = mix;
    const QPointer<MusicCatalog> catalog = m_catalog;
    const QPointer<StoreContext> context = m_knowledge;
    if (!context)
        co_return SimilarFailure{QStringLiteral("The knowledge store is not open.")};

    QPointer<EmbeddingService> self(this);
    auto listing = m_page.manifest();
    const QList<WebCanvasManifestItem> manifest = co_await listing;
    if (!self)
        co_return std::nullopt;
    // Both sets are needed because one item can be keyed in two ways. A stored row "album|123" and
    // a board card "album|blue|ann" share no key, but both give the title entry "blue|ann".
    QSet<QString> boardKeys;
    QSet<QString> boardTitles;
    std::optional<WebCanvasManifestItem> entry;
    for (const WebCanvasManifestItem &item : manifest) {
        boardKeys.insert(cacheKey(item));
        boardTitles.insert(item.title.toLower() + QLatin1Char('|') + item.subtitle.toLower());
        if (!entry && item.shapeID == source.shapeID)
            entry = item;
    }
    // The manifest may not list the card. An entry is then built from the card itself, so that
    // cacheKey and makeEmbedJob can work from the same type in both cases.
    if (!entry) {
        WebCanvasManifestItem made;
        made.shapeID = source.shapeID;
        made.musicKitID = source.musicKitID;
        made.kind = source.kind;
        made.title = source.title;
        made.subtitle = source.subtitle;
        made.releaseYear = source.releaseYear;
        made.notes = source.notes;
        made.w = 184;
        made.h = 232;
        entry = made;
    }
    const QString sourceKey = cacheKey(*entry);

    FetchDescriptor own;
    own.where.append(Condition::equal(QStringLiteral("cacheKey"), sourceKey));
    const StoreResult<QList<MusicEmbedding>> ownRows = context->fetch<MusicEmbedding>(own);
    if (!ownRows)
        co_return SimilarFailure{ownRows.error().message()};
    QList<float> sourceVector;
    // The key alone does not settle it, since rows of another model or length can share it. If
    // none matches, the vector stays empty and the card is embedded now.
    for (const MusicEmbedding &row : ownRows.value()) {
        if (row.matches(SonicMap::modelName(), SonicMap::dimensions)) {
            sourceVector = row.vector();
            break;
        }
    }
    if (sourceVector.isEmpty()) {
        setStatusMessage(QStringLiteral("Analyzing ") + source.title + QStringLiteral(" with Gemini…"));
        auto loadingKey = loadKey();
        const QString key = co_await loadingKey;
        if (!self)
            co_return std::nullopt;
        if (key.isEmpty())
            co_return SimilarFailure{
                QStringLiteral("Add a Google Gemini API key in Settings (Ctrl+,) to embed ") + source.title +
                    QStringLiteral("."),
                true};
        // With false, the text gets no line of documented influences, unlike the jobs made for the
        // sonic map. The job's cacheKey equals sourceKey, since both come from the same entry.
        PendingEmbedJob job = makeEmbedJob(*entry, false);
        job.kind = canvasNodeKindFromRaw(source.kind).value_or(CanvasNodeKind::album);
        auto embedding = embedJob(job, m_includeAudio, m_includeArtwork, key);
        const EmbeddingResult<CompletedEmbedResult> result = co_await embedding;
        if (!self)
            co_return std::nullopt;
        // The store may have closed while the request ran, so the pointer is tested again before
        // it is dereferenced.
        if (!context)
            co_return SimilarFailure{QStringLiteral("The knowledge store is not open.")};
        // What the embedding service said (a refused key, its limits) may change with the key.
        if (!result)
            co_return SimilarFailure{result.error().description, true};
        // Saved before the search goes on, so the next search for this card finds the vector under
        // sourceKey and needs neither a key nor a request.
        const StoreResult<void> saved = commitResults({result.value()}, *context);
        if (!saved)
            co_return SimilarFailure{saved.error().message()};
        sourceVector = result->vector;
    }

    const QString sourceArtistKey = artistKeyOf(source.kind, source.title, source.subtitle);
    const QString sourceTitleKey = normaliseName(source.title);
    // A failed read counts as an empty store here and ends in the message that there are no
    // matches.
    const QList<MusicEmbedding> rows = context->fetch<MusicEmbedding>().valueOr({});
    QList<Candidate> candidates;
    for (const MusicEmbedding &row : rows) {
        // The source key is tested on its own because a card absent from the manifest is not in
        // boardKeys and would otherwise match itself with a top score.
        if (!row.matches(SonicMap::modelName(), SonicMap::dimensions) || row.cacheKey == sourceKey ||
            boardKeys.contains(row.cacheKey) ||
            boardTitles.contains(row.title.toLower() + QLatin1Char('|') + row.subtitle.toLower()))
            continue;
        // Empty keys are not compared. Otherwise a card without an artist would exclude all the
        // stored rows that lack one too.
        if (!sourceArtistKey.isEmpty() &&
            sourceArtistKey == artistKeyOf(row.kindRaw, row.title, row.subtitle))
            continue;
        // Drops rows with the same normalised title whoever the artist is, so another recording of
        // the same piece does not fill a place.
        if (!sourceTitleKey.isEmpty() && sourceTitleKey == normaliseName(row.title))
            continue;
        // Fetched and shared vectors are normalised before they are stored, so the dot product
        // serves as the cosine: (0.6, 0.8) with (0.8, 0.6) gives 0.96, and with (-0.8, 0.6) gives
        // 0.
        candidates.append({row, dotProduct(sourceVector, row.vector())});
    }
    // Puts the best score first for the selection below; rows with equal scores keep the order in
    // which the store returned them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    // A negative limit becomes 0 before it reaches the selection.
    const QList<Candidate> chosen = selectByEntityMix<Candidate>(
        candidates, std::max(most, 0), chosenMix, [](const Candidate &c) { return c.row.kindRaw; });
    if (chosen.isEmpty())
        co_return SimilarFailure{
            QStringLiteral("No ") + curateEntityMixRawValue(chosenMix).toLower() +
            QStringLiteral(" matches in your boards. Try another result type or open Map on more boards.")};

    QJsonArray neighbours;
    for (const Candidate &candidate : chosen) {
        const MusicEmbedding &row = candidate.row;
        QJsonObject neighbour = neighbourOf(row, similarityLabel(candidate.score));
        // A usable cached cover saves the catalogue lookup. Such a neighbour carries only its
        // stored fields and the cover, without album title, year or duration.
        if (const std::optional<QUrl> art =
                cachedArtwork(catalog, row.musicKitID, SonicMap::neighbourArtworkPixels)) {
            neighbour.insert(QStringLiteral("artworkUrl"), art->toString());
            neighbours.append(neighbour);
            continue;
        }
        std::optional<MusicItemSummary> found;
        if (catalog) {
            setStatusMessage(QStringLiteral("Loading artwork from Apple Music…"));
            auto resolving = catalog->resolve(
                canvasNodeKindFromRaw(row.kindRaw).value_or(CanvasNodeKind::song), row.title, row.subtitle);
            found = co_await resolving;
            if (!self)
                co_return std::nullopt;
        }
        if (found) {
            // When the source is an album, an item found to belong to it is dropped; the title
            // test above could not see this. The place is not refilled, so fewer neighbours than
            // the limit may remain.
            if (source.kind == QLatin1String("album") && found->albumTitle && !found->albumTitle->isEmpty() &&
                normaliseName(*found->albumTitle) == sourceTitleKey)
                continue;
            // The stored id wins; the one just resolved only fills a gap.
            if (row.musicKitID.isEmpty())
                neighbour.insert(QStringLiteral("musicKitId"), found->id);
            if (found->artworkURLString)
                neighbour.insert(QStringLiteral("artworkUrl"), *found->artworkURLString);
            else if (hasArtwork(catalog, found->id))
                neighbour.insert(QStringLiteral("artworkUrl"),
                                 QString(QStringLiteral("lirn-art://item/") + found->id));
            if (found->albumTitle)
                neighbour.insert(QStringLiteral("albumTitle"), *found->albumTitle);
            if (found->releaseYear)
                neighbour.insert(QStringLiteral("releaseYear"), qint64(*found->releaseYear));
            if (found->durationSeconds)
                neighbour.insert(QStringLiteral("durationSeconds"), *found->durationSeconds);
        } else if (hasArtwork(catalog, row.musicKitID)) {
            neighbour.insert(QStringLiteral("artworkUrl"),
                             QString(QStringLiteral("lirn-art://item/") + row.musicKitID));
        }
        neighbours.append(neighbour);
    }

    // The user may have changed boards during the awaits. The neighbours belong to the board that
    // was active at the start, so they are discarded without an error.
    if (m_page.currentBoardID() != m_activeBoardID)
        co_return std::nullopt;
    // Matches did exist at this point, but all of them were dropped as parts of the source album,
    // hence a different message from the one above.
    if (neighbours.isEmpty())
        co_return SimilarFailure{QStringLiteral("No additional matches found.")};
    m_page.applyAIGeneration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("attachNeighbors")},
                                         {QStringLiteral("sourceShapeId"), source.shapeID},
                                         {QStringLiteral("neighbors"), neighbours}});
    co_return std::nullopt;
}

} // namespace lirn
