#pragma once

#include <QString>

namespace lirn {

/// What went wrong in a store; each value has a fixed text shown to the user.
enum class StoreError {
    folderUnavailable,
    openFailed,
    readOnly,
    newerSchema,
    foreignFile,
    damaged,
    migrationFailed,
    readFailed,
    saveFailed,
    eraseFailed,
    unknownField,
    notInSchema,
};

/// The fixed user-facing text of an error.
QString storeErrorText(StoreError error);

/// A store error with the technical detail that explains it (driver message, path).
struct StoreFailure {
    StoreError error = StoreError::readFailed;
    QString detail;

    /// The fixed text followed by the detail, for alerts and logs.
    QString message() const;
};

} // namespace lirn
