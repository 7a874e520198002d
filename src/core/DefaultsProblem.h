#pragma once

#include <QString>

namespace lirn {

/// What was wrong with the defaults file when it was opened, or later when it was written. Each says the
/// user's loss in a fixed text; the details (the file's path, the copy kept) come with the defaults.
enum class DefaultsProblem {
    /// The file is there but cannot be read: the defaults start empty and the file stays as is.
    unreadable,
    /// Part of the file could not be read; it was copied aside before anything wrote it again.
    damaged,
    /// The file (or its folder) cannot be written: changes are not kept past this run.
    notWritable,
    /// A write failed while running (a full disk): the changes are kept and tried again.
    writeFailed,
};

/// The headline shown to the user.
QString defaultsProblemText(DefaultsProblem problem);

} // namespace lirn
