#pragma once

#include "browse/BrowseCollection.h"
#include "store/EvidenceDTO.h"

#include <QDateTime>
#include <QList>

namespace lirn {

/// What one collection rebuild was made from: the library revision, the authorization, the
/// boards' documents, the evidence and when they were taken.
struct BrowseInputs {
    int revision = 0;
    bool authorized = false;
    QList<BoardSnapshot> snapshots;
    QList<EvidenceDTO> sources;
    QDateTime date;

    /// Called on the new inputs with the completed ones: true when a rebuild can be skipped
    /// (same revision and authorization, taken less than 300 s after the completed ones, and
    /// the same boards and evidence in the same order). A date earlier than the completed one
    /// also matches.
    bool matches(const BrowseInputs &completed) const;
};

} // namespace lirn
