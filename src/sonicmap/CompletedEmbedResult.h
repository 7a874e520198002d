#pragma once

#include "sonicmap/PendingEmbedJob.h"

#include <QList>

namespace lirn {

/// One embedded card: its job, its vector and what was sent with the description.
struct CompletedEmbedResult {
    PendingEmbedJob job;
    QList<float> vector;
    bool includedArtwork = false;
    bool includedAudio = false;
};

} // namespace lirn
