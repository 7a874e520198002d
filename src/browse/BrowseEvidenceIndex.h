#pragma once

#include "store/EvidenceDTO.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace lirn {

/// The name keys and public source of every evidence row, worked out once per build: rows
/// repeat names and sources, and both the related artists and the retained evidence need them.
struct BrowseEvidenceIndex {
    struct Row {
        /// Indexes into `keys`.
        int subject = 0;
        int influence = 0;
        /// Indexes into the distinct names as written: rows that spell a name alike share it.
        int subjectName = 0;
        int influenceName = 0;
        /// The source when it is a public https link.
        std::optional<QUrl> source;
    };

    explicit BrowseEvidenceIndex(const QList<EvidenceDTO> &evidence);

    /// Every distinct name key of the rows, each once; equal keys have equal indexes.
    std::vector<QString> keys;
    std::vector<Row> rows;
    /// How many distinct names as written the rows hold.
    int nameCount = 0;
};

} // namespace lirn
