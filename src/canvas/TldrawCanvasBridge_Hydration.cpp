// Card hydration: catalog identities for the page's cards that have none.

#include "canvas/CanvasMusicSource.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/PageScriptEncoding.h"

namespace lirn {

namespace {

/// The kind to look a card up as; a text that names no kind is looked up as an album.
CanvasNodeKind hydrationKind(const QString &kind) {
    return canvasNodeKindFromRaw(kind).value_or(CanvasNodeKind::album);
}

} // namespace

QCoro::Task<void> TldrawCanvasBridge::hydrateCards(CanvasMusicSource *musicSource) {
    QPointer<CanvasMusicSource> music(musicSource);
    if (!m_isReady || !music || !music->isAuthorized())
        co_return;

    // The entries name shapes of the board shown now; they are sent only while it still is.
    QPointer<TldrawCanvasBridge> self(this);
    const std::optional<QUuid> board = m_currentBoardID;

    const QList<WebCanvasManifestItem> items = co_await manifest();
    QJsonArray entries;
    for (const WebCanvasManifestItem &item : items) {
        if (!item.musicKitID.isEmpty())
            continue;
        if (!self || self->m_currentBoardID != board || !music)
            co_return;
        const std::optional<MusicItemSummary> found =
            co_await music->resolve(hydrationKind(item.kind), item.title, item.subtitle, QString());
        if (!found)
            continue;
        QJsonObject entry{{QStringLiteral("shapeId"), item.shapeID},
                          {QStringLiteral("musicKitId"), found->id},
                          {QStringLiteral("artworkUrl"),
                           found->artworkURLString.value_or(QStringLiteral("lirn-art://item/") + found->id)}};
        if (found->releaseYear)
            entry.insert(QStringLiteral("releaseYear"), *found->releaseYear);
        if (found->durationSeconds)
            entry.insert(QStringLiteral("durationSeconds"), *found->durationSeconds);
        entries.append(entry);
    }

    if (entries.isEmpty() || !self || self->m_currentBoardID != board)
        co_return;
    if (const auto json = pagescript::jsonValueText(entries))
        self->evaluateFireAndForget(QStringLiteral("window.lirnBridge?.hydrateCards(") + *json +
                                    QLatin1Char(')'));
}

} // namespace lirn
