#pragma once

#include "ai/page/WebCanvasCard.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace lirn {

/// Matches and plays the two recordings of a "playWorks" request. The bridge calls it only
/// with exactly two cards and two titles and while its previewService() is set; the
/// implementation compares boardID with the bridge's currentBoardID() when its look-ups are
/// done and plays through the bridge's onPlaySequence slot.
class CanvasPairedRecordings {
public:
    virtual ~CanvasPairedRecordings() = default;
    virtual void playWorks(const QList<WebCanvasCard> &cards, const QStringList &titles,
                           std::optional<QUuid> boardID) = 0;
};

} // namespace lirn
