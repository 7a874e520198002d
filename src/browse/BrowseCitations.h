#pragma once

#include "browse/BrowseRecord.h"
#include "store/EvidenceDTO.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace lirn {

/// Which rows of an artist's evidence cite a record, for the many records of one build that
/// share those rows. A plain ASCII work and title are compared lowered, which is all the
/// case-insensitive comparison does to them; anything else goes through isCitedBy().
class BrowseCitations {
public:
    /// The indexes of the rows that cite the record, in row order. The rows must stay
    /// unchanged while this object lives: their works are worked out once per shared list.
    QList<qsizetype> citing(const BrowseRecord &record, const QList<EvidenceDTO> &rows);

private:
    struct Work {
        /// The work lowered, when `plain`.
        QString lowered;
        /// A non-empty work is given.
        bool present = false;
        /// Present and ASCII.
        bool plain = false;
    };
    const std::vector<Work> &worksOf(const QList<EvidenceDTO> &rows);

    QHash<std::pair<const EvidenceDTO *, qsizetype>, std::vector<Work>> m_works;
};

} // namespace lirn
