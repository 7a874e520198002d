/*
 * Looks up one catalog recording per card and plays the matches as a sequence. playWorks() starts
 * the coroutine run(), which pairs cards and titles by position and lets accepts() judge each
 * catalog answer. Once the look-ups are done it compares the boards, then either hands the matches
 * to the bridge or leaves an error on the music source.
 */
#include "canvas/preview/PairedRecordingsPlayer.h"

#include "canvas/CanvasMusicSource.h"
#include "canvas/TldrawCanvasBridge.h"
#include "music/CatalogText.h"
#include "music/MusicItemSummary.h"

namespace lirn {

PairedRecordingsPlayer::PairedRecordingsPlayer(TldrawCanvasBridge *bridge, QObject *parent)
    : QObject(parent), m_bridge(bridge) {}

PairedRecordingsPlayer::~PairedRecordingsPlayer() = default;

QString PairedRecordingsPlayer::contextLabel() {
    return QStringLiteral("Featured recordings");
}

QString PairedRecordingsPlayer::noMatchError() {
    return QStringLiteral("Could not match both recordings in Apple Music.");
}

QString PairedRecordingsPlayer::artistName(const WebCanvasCard &card) {
    return card.kind == QLatin1String("artist") ? card.title : card.subtitle;
}

bool PairedRecordingsPlayer::accepts(const MusicItemSummary &item, const QString &requestedTitle,
                                     const QString &artist) {
    // Empty text is contained in every subtitle, so without this test a card with no artist would
    // accept anyone's recording of that title.
    if (artist.isEmpty())
        return false;
    if (normalizedAlbumTitle(item.title) != normalizedAlbumTitle(requestedTitle))
        return false;
    return localizedCaseInsensitiveContains(item.subtitle, artist);
}

void PairedRecordingsPlayer::playWorks(const QList<WebCanvasCard> &cards, const QStringList &titles,
                                       std::optional<QUuid> boardID) {
    run(cards, titles, boardID);
}

// The parameters are taken by value because they must live on in the coroutine after playWorks()
// has returned at the first wait.
QCoro::Task<void> PairedRecordingsPlayer::run(QList<WebCanvasCard> cards, QStringList titles,
                                              std::optional<QUuid> boardID) {
    QPointer<PairedRecordingsPlayer> self(this);
    if (!m_bridge || cards.size() != titles.size())
        co_return;
    QPointer<CanvasMusicSource> music = m_bridge->previewService();
    if (!music)
        co_return;

    QList<WebCanvasCard> matched;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const WebCanvasCard &card = cards.at(i);
        const QString &title = titles.at(i);
        const QString artist = artistName(card);
        // An album is looked up only when no song was accepted. A card without a match adds
        // nothing to the list.
        for (const CanvasNodeKind kind : {CanvasNodeKind::song, CanvasNodeKind::album}) {
            if (!music)
                co_return;
            const std::optional<MusicItemSummary> item =
                co_await music->resolve(kind, title, artist, QString());
            // self is tested first: m_bridge is a member and must not be read once the player is
            // gone.
            if (!self || !m_bridge)
                co_return;
            if (!item || !accepts(*item, title, artist))
                continue;
            WebCanvasCard found;
            // The shape ID stays that of the asking card; the other fields describe the item
            // found.
            found.shapeID = card.shapeID;
            found.musicKitID = item->id;
            found.kind = rawValue(kind);
            found.title = item->title;
            found.subtitle = item->subtitle;
            found.albumTitle = item->albumTitle;
            found.artworkURL = item->artworkURLString;
            found.releaseYear = item->releaseYear;
            found.durationSeconds = item->durationSeconds;
            matched.append(found);
            break;
        }
    }

    // The user may have moved to another board while the look-ups ran.
    if (m_bridge->currentBoardID() != boardID)
        co_return;
    // With two cards, one miss leaves a single match, so nothing plays and the error is set.
    if (matched.size() == 2) {
        if (m_bridge->onPlaySequence)
            m_bridge->onPlaySequence(matched, contextLabel(), false);
        co_return;
    }
    if (music)
        music->setLastError(noMatchError());
}

} // namespace lirn
