#pragma once

#include "browse/BrowseRecord.h"
#include "music/MusicItemSummary.h"
#include "music/TrackPreviewItem.h"
#include "store/CanvasNode.h"

namespace lirn {

/// The items the browse pages hand to boards and to playback, made from what they show.
namespace BrowseItems {

/// The accent of items the browse pages make themselves.
inline constexpr QLatin1StringView kPlainAccent("#64748B");
/// The accent of the cards the credit explorer plays.
inline constexpr QLatin1StringView kCreditCardAccent("#F5737E");

/// A song of one track row of an album page: the track with the record's album, cover, year
/// and genres.
MusicItemSummary trackItem(const TrackPreviewItem &track, const BrowseRecord &record);
/// The unsaved card the credit explorer plays for a resolved item: the item's id, title,
/// subtitle, artwork and album title, without its year, duration or genres.
CanvasNode creditCard(const MusicItemSummary &item);

} // namespace BrowseItems

} // namespace lirn
