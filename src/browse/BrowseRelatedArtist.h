#pragma once

#include "browse/BrowseArtist.h"

#include <QString>
#include <QUrl>

namespace lirn {

/// An artist related to another by one cited evidence row.
struct BrowseRelatedArtist {
    BrowseArtist person;
    /// One line naming the relation and the artist whose page it is on.
    QString reason;
    /// A public https link.
    QUrl source;
    QString sourceTitle;

    bool operator==(const BrowseRelatedArtist &other) const = default;
};

} // namespace lirn

// Only texts and a link, none pointing into the value itself: a list may move its elements as
// bytes, which keeps growing the long lists of related artists cheap.
Q_DECLARE_TYPEINFO(lirn::BrowseRelatedArtist, Q_RELOCATABLE_TYPE);
