#pragma once

#include "browse/BrowseRecord.h"

#include <QList>
#include <QString>

namespace lirn {

/// A titled shelf of records; the title is its identity.
struct BrowseAlbumGroup {
    QString id;
    QList<BrowseRecord> items;

    bool operator==(const BrowseAlbumGroup &other) const = default;
};

} // namespace lirn
