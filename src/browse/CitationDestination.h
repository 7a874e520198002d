#pragma once

#include "core/LoadsInFlight.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

namespace lirn {

class NetworkAccess;

/// Resolves grounding-redirect links to the page they lead to: one HEAD request per link that
/// does not follow the redirect, its "Location" accepted only as a public https link, kept in
/// "Lirn/Citations" below the cache folder. Other links pass through untouched. Main thread.
class CitationDestination : public QObject {
    Q_OBJECT

public:
    /// The one instance, created on first use, reading the service base from the defaults.
    static CitationDestination &shared();

    /// serviceBaseURL: where the HEAD requests go; its host is the grounding-redirect host.
    CitationDestination(const QString &cacheDirectory, const QUrl &serviceBaseURL, QObject *parent = nullptr);
    ~CitationDestination() override;

    /// https exactly, the service's host (any case), no port, no user or password, and a path
    /// beginning "/grounding-api-redirect/".
    bool isGroundingRedirect(const QUrl &url) const;

    /// The destination of a grounding redirect when it can be found, else the link itself.
    /// Concurrent calls for one link share one request. Never fails.
    QCoro::Task<QUrl> resolve(QUrl link);

    /// The log-out reset: forgets the resolved links (memory and files). Resolutions under way
    /// still answer their callers but write nothing.
    void clear();

    QString cacheFileName(const QUrl &link) const;

private:
    QCoro::Task<std::optional<QUrl>> fetchDestination(QUrl link);

    const QString m_directory;
    const QUrl m_serviceBaseURL;
    using Lookups = LoadsInFlight<QUrl, std::optional<QUrl>>;
    Lookups m_pending;
    std::unique_ptr<NetworkAccess> m_network;
    std::atomic<quint64> m_generation{0};
};

} // namespace lirn
