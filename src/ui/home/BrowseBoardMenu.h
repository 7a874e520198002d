#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace lirn {

class MusicService;

/// The small menu every album, artist and track of the browse screen carries: start a new
/// board with it, start one and research its influences, or add it to an existing board; and
/// how a browse album or artist becomes the item the window's board callbacks take.
namespace BrowseBoardMenu {

/// Accent of the items the browse screen makes itself when no catalog item is at hand.
inline const QString kFallbackAccent = QStringLiteral("#64748B");

/// Adds the three entries to menu: "New Board with <kind word>", "Research Influences on New
/// Board" and, only when there are boards, the submenu "Add to Board" listing them most
/// recently updated first. newBoard gets the research flag; addToBoard the chosen board.
void fill(QMenu *menu, const QString &kindWord, QList<CanvasBoard> boards,
          std::function<void(bool research)> newBoard, std::function<void(const CanvasBoard &)> addToBoard);

/// The item made from an album record when no catalog album was found (empty id).
MusicItemSummary recordFallback(const BrowseRecord &record);
/// The item made from an artist when the catalog does not know it.
MusicItemSummary artistFallback(const BrowseArtist &artist);

/// The catalog album a record stands for: its own album item, else the album of its first
/// board track, else a catalog album whose record key is the record's; none otherwise.
QCoro::Task<std::optional<MusicItemSummary>> itemForRecord(MusicService *music, BrowseRecord record);
/// itemForRecord(), else the record's fallback item.
QCoro::Task<MusicItemSummary> recordItem(MusicService *music, BrowseRecord record);
/// The catalog artist of that name, else the artist's fallback item.
QCoro::Task<MusicItemSummary> artistItem(MusicService *music, BrowseArtist artist);

} // namespace BrowseBoardMenu

} // namespace lirn
