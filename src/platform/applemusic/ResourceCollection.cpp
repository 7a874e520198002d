/*
 * Parses one page of resources and lets following pages be joined to it. Elements are stored as
 * raw JSON objects, and items() wraps them in new MusicResource values on each call.
 */
#include "platform/applemusic/ResourceCollection.h"

#include "core/Json.h"
#include "platform/applemusic/MusicResource.h"

#include <QJsonArray>

namespace lirn::applemusic {

std::optional<ResourceCollection> ResourceCollection::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ResourceCollection collection;
    // A missing "data" gives an empty collection, whereas one of the wrong type fails the whole
    // parse.
    if (object.contains(u"data")) {
        const QJsonValue data = object.value(u"data");
        if (!data.isArray())
            return std::nullopt;
        for (const QJsonValue &element : data.toArray()) {
            // Skipped elements are not counted: three elements with one null among them give a
            // size() of 2, so it can fall short of total().
            if (element.isObject())
                collection.m_data.append(element.toObject());
        }
    }
    collection.m_href = tolerantString(object, u"href").value_or(QString());
    collection.m_next = tolerantString(object, u"next").value_or(QString());
    collection.m_attributes = tolerantObject(object, u"attributes").value_or(QJsonObject());
    if (const auto meta = tolerantObject(object, u"meta"))
        collection.m_total = tolerantInt(*meta, u"total");
    return collection;
}

QList<MusicResource> ResourceCollection::items() const {
    QList<MusicResource> items;
    items.reserve(m_data.size());
    for (const QJsonObject &object : m_data)
        items.append(MusicResource(object));
    return items;
}

void ResourceCollection::append(const ResourceCollection &nextPage) {
    m_data.append(nextPage.m_data);
    // Taken over even when empty, so that hasNextBatch() turns false after the last page. The
    // total stays the first one known: pages of 100 and 40 items give 140 items and an unchanged
    // total.
    m_next = nextPage.m_next;
    if (!m_total)
        m_total = nextPage.m_total;
}

} // namespace lirn::applemusic
