#pragma once

#include <QString>

namespace lirn {

/// Why a model's research reply could not be used; each value has a fixed text shown to the
/// user.
enum class ResearchReplyError {
    /// The reply is not JSON at all (cut off, prose around it).
    notJSON,
    /// The reply is JSON, but not an object.
    notAnObject,
    /// A field of the reply has the wrong type.
    mistypedField,
};

/// The fixed user-facing text of an error.
QString researchReplyErrorText(ResearchReplyError error);

/// A reply error with what explains it: the parser's message, or the field and what it should be.
struct ResearchReplyFailure {
    ResearchReplyError error = ResearchReplyError::notJSON;
    QString detail;

    /// The fixed text followed by the detail, as the status line shows it.
    QString message() const;
};

} // namespace lirn
