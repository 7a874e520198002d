#pragma once

#include "store/EvidenceRows.h"

namespace lirn {

/// The evidence of one record in the record's own order. The rows are shared with the
/// collection's list for the artist (implicitly shared, not copied); only the order is the
/// record's, so ten thousand records over fifty thousand rows stay small.
using BrowseSources = EvidenceRows;

} // namespace lirn
