#pragma once

#include "browse/BrowseArtist.h"

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace lirn {

class BrowseArtwork;
class MusicService;

/// Covers and portraits of the browse artwork as item delegates draw them: scaled once to the
/// cell (the longer side cut, centred) and kept by address, size and pixel ratio, so that a
/// scroll only copies them. A picture the artwork does not hold is asked for while none is
/// under way; one that failed is not asked for again until forgetFailed() or the artwork's
/// next generation. A picture evicted from the artwork is simply asked for again.
class ScaledArtwork : public QObject {
    Q_OBJECT
public:
    /// costLimit: how much the scaled pictures may hold, in kB.
    ScaledArtwork(BrowseArtwork *artwork, int costLimit, QObject *parent = nullptr);

    /// The pixel ratio of what painter draws on.
    static qreal pixelRatio(const QPainter *painter);

    /// The cover at url filling size at pixelRatio; none while it is on its way or failed.
    std::optional<QImage> cover(const QString &url, const QSizeF &size, qreal pixelRatio);
    /// The artist's portrait filling size at pixelRatio; none while it is on its way or failed.
    std::optional<QImage> portrait(const BrowseArtist &artist, MusicService *music, const QSizeF &size,
                                   qreal pixelRatio);
    /// The cover at url could not be had.
    bool coverFailed(const QString &url) const;
    /// Pictures that failed are asked for again the next time they are drawn.
    void forgetFailed();

signals:
    /// A picture asked for arrived in the artwork, or its load ended; views redraw.
    void arrived();

private:
    /// The picture under key: kept scaled, else scaled from what cached() finds, else load() is
    /// started unless a load of it is under way or has failed.
    std::optional<QImage> picture(const QString &key, const QSizeF &size, qreal pixelRatio,
                                  const std::function<std::optional<QImage>()> &cached,
                                  const std::function<void()> &load);
    std::optional<QImage> scaledFrom(const QString &key, const std::optional<QImage> &source,
                                     const QSize &pixels, qreal pixelRatio);
    void followGeneration();
    QCoro::Task<void> fetchCover(QString url);
    QCoro::Task<void> fetchPortrait(BrowseArtist artist, QPointer<MusicService> music);
    void finished(const QString &key, bool found);

    QPointer<BrowseArtwork> m_artwork;
    quint64 m_generation = 0;
    QCache<QString, QImage> m_scaled;
    // Loads under way and pictures that failed, as "cover:" or "portrait:" keys.
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace lirn
