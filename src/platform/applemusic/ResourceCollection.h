#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn::applemusic {

class MusicResource;

/// A list of resources as the API returns it: a page of "data" with an optional "next" link.
/// Used for top-level replies, relationships ("tracks", "albums") and views ("top-songs").
class ResourceCollection {
public:
    ResourceCollection() = default;
    /// Reads {"href", "next", "data": […], "attributes", "meta"}; absent when "data" is present
    /// but not an array, or when the value is not an object.
    static std::optional<ResourceCollection> fromJson(const QJsonValue &value);

    /// The resources in order (elements that are not objects are skipped).
    QList<MusicResource> items() const;
    qsizetype size() const { return m_data.size(); }
    bool isEmpty() const { return m_data.isEmpty(); }

    QString href() const { return m_href; }
    /// The link of the next page exactly as given (usually a path with a query); empty at the end.
    QString next() const { return m_next; }
    bool hasNextBatch() const { return !m_next.isEmpty(); }
    /// "meta": {"total": n}, when given.
    std::optional<qint64> total() const { return m_total; }
    /// A view's "attributes" (e.g. {"title": "Top Songs"}); empty for plain collections.
    QJsonObject attributes() const { return m_attributes; }

    /// Adds the items of a following page (used when pages are gathered into one list).
    void append(const ResourceCollection &nextPage);
    /// Sets the "next" link (used when gathering pages).
    void setNext(const QString &next) { m_next = next; }

private:
    QList<QJsonObject> m_data;
    QString m_href;
    QString m_next;
    std::optional<qint64> m_total;
    QJsonObject m_attributes;
};

} // namespace lirn::applemusic
