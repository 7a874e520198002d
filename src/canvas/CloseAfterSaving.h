#pragma once

#include <QString>

namespace lirn {

/// The rule for closing a board view after the page's last document was pulled and saved:
/// a saved board closes; a failed save keeps the view open once, with the failure shown, and
/// the next close goes through even if saving fails again, so closing is never refused forever.
class CloseAfterSaving {
public:
    enum class Outcome {
        /// Saved: close.
        close,
        /// Not saved, the first time: show the failure and stay open.
        warnAndStay,
        /// Not saved again after the user was told: close without the unsaved changes.
        closeUnsaved,
    };

    /// What to do once the pull has answered (saved: the document was stored or none was pending).
    Outcome afterSaving(bool saved);
    /// True once the user was told of a failed save and may close without saving.
    bool warned() const { return m_warned; }

    /// The failure text shown the first time.
    static QString failureText();

private:
    bool m_warned = false;
};

} // namespace lirn
