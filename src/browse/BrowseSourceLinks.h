#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// publicSourceLink() for many links at once. Cited links mostly share a few hosts, and the
/// parse of a link's scheme and host is most of its cost: a link of the plain form
/// "https://" + host + path is made from its host's link, parsed once, with the path set on it,
/// which gives the same URL. Any other text is parsed whole.
class BrowseSourceLinks {
public:
    std::optional<QUrl> link(const QString &text);

private:
    QHash<QString, std::optional<QUrl>> m_hosts;
};

} // namespace lirn
