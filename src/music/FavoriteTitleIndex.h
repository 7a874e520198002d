#pragma once

#include "music/MusicItemSummary.h"

#include <QHash>
#include <QList>
#include <QString>

namespace lirn {

/// Groups the summaries by their lowercased title, each group in input order.
QHash<QString, QList<MusicItemSummary>> buildFavoriteTitleIndex(const QList<MusicItemSummary> &items);

} // namespace lirn
