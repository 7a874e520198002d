/*
 * Compares the inputs of a finished rebuild with new ones, the cheap values first and the evidence
 * lists last.
 */
#include "ui/home/BrowseInputs.h"

namespace lirn {

bool BrowseInputs::matches(const BrowseInputs &completed) const {
    if (revision != completed.revision || authorized != completed.authorized)
        return false;
    // 299,999 ms later still passes, 300,000 does not; an invalid date on either side counts as 0
    // ms apart.
    if (completed.date.msecsTo(date) >= 300'000)
        return false;
    if (snapshots.size() != completed.snapshots.size())
        return false;
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        const BoardSnapshot &a = snapshots.at(i);
        const BoardSnapshot &b = completed.snapshots.at(i);
        if (a.id != b.id || a.name != b.name || a.documentJSON != b.documentJSON)
            return false;
    }
    return sources == completed.sources;
}

} // namespace lirn
