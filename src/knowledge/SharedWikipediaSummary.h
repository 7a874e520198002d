#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lirn {

/// An encyclopedia summary the shared knowledge server keeps for an artist, album or song.
/// "title" and "extract" are required; "description" and "pageURL" may be missing or null.
struct SharedWikipediaSummary {
    QString title;
    std::optional<QString> description;
    QString extract;
    std::optional<QString> pageURL;

    bool operator==(const SharedWikipediaSummary &other) const = default;

    static std::optional<SharedWikipediaSummary> fromJson(const QByteArray &text);
};

} // namespace lirn
