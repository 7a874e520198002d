/*
 * Reads album details out of the attributes held by the MusicResource base, looking each one up by
 * its key at every call and keeping no copy in Album.
 */
#include "platform/applemusic/Album.h"

namespace lirn::applemusic {

std::optional<QString> Album::artistName() const {
    return stringAttribute(u"artistName");
}

std::optional<int> Album::trackCount() const {
    // This tests for presence, not value, so a count of 0 is returned as 0.
    if (const auto count = intAttribute(u"trackCount"))
        return int(*count);
    return std::nullopt;
}

std::optional<QString> Album::recordLabel() const {
    return stringAttribute(u"recordLabel");
}

std::optional<QString> Album::copyright() const {
    return stringAttribute(u"copyright");
}

std::optional<QString> Album::upc() const {
    return stringAttribute(u"upc");
}

std::optional<bool> Album::isSingle() const {
    return boolAttribute(u"isSingle");
}

std::optional<bool> Album::isCompilation() const {
    return boolAttribute(u"isCompilation");
}

std::optional<bool> Album::isComplete() const {
    return boolAttribute(u"isComplete");
}

} // namespace lirn::applemusic
