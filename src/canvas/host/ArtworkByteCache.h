#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <optional>

namespace lirn {

/// Image bytes by item id, bounded by their total size: when an insertion goes past the limit,
/// the images used longest ago go first. Not thread-safe; its owner locks around it.
class ArtworkByteCache {
public:
    struct Image {
        QByteArray bytes;
        QByteArray contentType;
    };

    explicit ArtworkByteCache(qint64 limitBytes) : m_limit(limitBytes) {}

    /// The image, which becomes the most recently used one.
    std::optional<Image> take(const QString &id);
    /// Keeps the image (replacing one of the same id); an image larger than the whole limit is
    /// not kept.
    void insert(const QString &id, const Image &image);

    qint64 sizeBytes() const { return m_size; }
    qint64 limitBytes() const { return m_limit; }
    bool contains(const QString &id) const { return m_entries.contains(id); }

private:
    struct Entry {
        Image image;
        std::list<QString>::iterator place;
    };
    void remove(const QString &id);

    qint64 m_limit;
    qint64 m_size = 0;
    /// Most recently used first.
    std::list<QString> m_order;
    QHash<QString, Entry> m_entries;
};

} // namespace lirn
