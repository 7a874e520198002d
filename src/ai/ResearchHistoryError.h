#pragma once

#include "store/StoreError.h"

#include <QString>

#include <optional>

namespace lirn {

/// Why a board's research history could not be read or extended; each value has a fixed text
/// shown to the user.
enum class ResearchHistoryError {
    /// The store failed underneath (the store's own failure tells more).
    storeFailed,
    /// The stored history is not JSON.
    unreadable,
    /// The stored history is JSON, but not a list of entries.
    damaged,
    /// The board the research belongs to was deleted meanwhile.
    boardGone,
};

/// The fixed user-facing text of an error.
QString researchHistoryErrorText(ResearchHistoryError error);

/// A history error with what explains it: the store's failure, or the parser's message.
struct ResearchHistoryFailure {
    ResearchHistoryError error = ResearchHistoryError::damaged;
    QString detail;
    std::optional<StoreFailure> store;

    /// The text shown for it: the store's failure as the store tells it, else the fixed text with
    /// the detail.
    QString message() const;
};

} // namespace lirn
