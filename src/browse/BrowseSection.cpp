/*
 * Maps each browse section to its title and symbol name, and a title back to its section. The
 * reverse lookup tries the listed sections against their titles, so both directions share one set
 * of texts.
 */
#include "browse/BrowseSection.h"

namespace lirn {

QString rawValue(BrowseSection section) {
    switch (section) {
    case BrowseSection::discover:
        return QStringLiteral("Discover");
    case BrowseSection::albums:
        return QStringLiteral("On your boards");
    case BrowseSection::shared:
        return QStringLiteral("Shared influences");
    }
    return {};
}

// The match is exact, so "discover" gives none. A section missing from allBrowseSections() could
// not be found here.
std::optional<BrowseSection> browseSectionFromRaw(const QString &raw) {
    for (const BrowseSection section : allBrowseSections())
        if (rawValue(section) == raw)
            return section;
    return std::nullopt;
}

QString symbolName(BrowseSection section) {
    switch (section) {
    case BrowseSection::discover:
        return QStringLiteral("safari");
    case BrowseSection::albums:
        return QStringLiteral("square.stack");
    case BrowseSection::shared:
        return QStringLiteral("person.2");
    }
    return {};
}

QList<BrowseSection> allBrowseSections() {
    return {BrowseSection::discover, BrowseSection::albums, BrowseSection::shared};
}

} // namespace lirn
