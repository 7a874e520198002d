#pragma once

#include "canvas/preview/CanvasPairedRecordings.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace lirn {

class CanvasMusicSource;
class TldrawCanvasBridge;
struct MusicItemSummary;

/// Finds two particular recordings in the catalog (one per card, each by that card's artist)
/// and plays them one after the other as "Featured recordings". When either cannot be matched
/// nothing plays and the music service's error line says so; a result that arrives after the
/// shown board changed is dropped silently.
class PairedRecordingsPlayer : public QObject, public CanvasPairedRecordings {
    Q_OBJECT
public:
    explicit PairedRecordingsPlayer(TldrawCanvasBridge *bridge, QObject *parent = nullptr);
    ~PairedRecordingsPlayer() override;

    void playWorks(const QList<WebCanvasCard> &cards, const QStringList &titles,
                   std::optional<QUuid> boardID) override;

    /// The sequence label and the error text.
    static QString contextLabel();
    static QString noMatchError();

    /// The artist a card stands for: the title of an artist card, else the subtitle.
    static QString artistName(const WebCanvasCard &card);
    /// Whether a catalog answer is the recording asked for by that artist.
    static bool accepts(const MusicItemSummary &item, const QString &requestedTitle, const QString &artist);

    /// Runs one request to its end (playWorks() starts it without waiting).
    QCoro::Task<void> run(QList<WebCanvasCard> cards, QStringList titles, std::optional<QUuid> boardID);

private:
    QPointer<TldrawCanvasBridge> m_bridge;
};

} // namespace lirn
