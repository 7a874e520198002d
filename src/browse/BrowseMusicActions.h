#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "music/MusicItemSummary.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace lirn {

class MusicService;

/// The catalog lookups and plays of the browse pages, over the music service. Main thread; each
/// returns quietly when the service has gone meanwhile.
namespace BrowseMusicActions {

/// The Apple Music album of a record: its own album item; else the catalog album of its first
/// board track's song; else an exact catalog match whose record key is the record's.
QCoro::Task<std::optional<MusicItemSummary>> albumItem(BrowseRecord record, QPointer<MusicService> music);
/// Plays the record's album, with no board card as its origin. Without a catalog album the
/// service's error text says why.
QCoro::Task<void> playAlbum(BrowseRecord record, QPointer<MusicService> music);
/// The album to put on a board: the catalog album, else one made from the record.
QCoro::Task<MusicItemSummary> boardAlbum(BrowseRecord record, QPointer<MusicService> music);
/// The artist to put on a board: the catalog artist of that name, else one made from it.
QCoro::Task<MusicItemSummary> boardArtist(BrowseArtist artist, QPointer<MusicService> music);
/// Forgets which board card started the playback, so the next play is attributed to none.
void clearPlaybackOrigin(MusicService &music);

} // namespace BrowseMusicActions

} // namespace lirn
