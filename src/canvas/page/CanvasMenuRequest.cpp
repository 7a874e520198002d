/*
 * Decodes the page's context menu from JSON into a tree of entries. CanvasMenuRequest::fromJson
 * reads the top-level fields and hands the entry array to entriesFromJson, which runs
 * Entry::fromJson on each element; that calls entriesFromJson again for a submenu, so the two
 * recurse as deep as the menu nests. A failure at any level comes back as nullopt through every
 * level above, so a caller gets the whole menu or nothing.
 */
#include "canvas/page/CanvasMenuRequest.h"

#include "core/Json.h"

#include <QJsonArray>

namespace lirn {

namespace {

std::optional<QList<CanvasMenuRequest::Entry>> entriesFromJson(const QJsonArray &array) {
    QList<CanvasMenuRequest::Entry> entries;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt;
        auto entry = CanvasMenuRequest::Entry::fromJson(value.toObject());
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace

std::optional<CanvasMenuRequest::Entry> CanvasMenuRequest::Entry::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    Entry entry;
    entry.title = r.requireString(u"title");
    entry.index = r.optionalInt(u"index");
    const auto children = r.optionalArray(u"children");
    if (!r.ok())
        return std::nullopt;
    // An absent array leaves children unset and an empty one gives an empty list, which keeps a
    // plain item apart from an empty submenu.
    if (children) {
        auto list = entriesFromJson(*children);
        if (!list)
            return std::nullopt;
        entry.children = std::move(*list);
    }
    return entry;
}

std::optional<CanvasMenuRequest> CanvasMenuRequest::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    CanvasMenuRequest request;
    request.id = r.requireInt(u"id");
    request.x = r.requireDouble(u"x");
    request.y = r.requireDouble(u"y");
    request.above = r.requireBool(u"above");
    const QJsonArray entries = r.requireArray(u"entries");
    if (!r.ok())
        return std::nullopt;
    auto list = entriesFromJson(entries);
    if (!list)
        return std::nullopt;
    request.entries = std::move(*list);
    return request;
}

} // namespace lirn
