#pragma once

#include "browse/BrowseArtist.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace lirn {

class BrowseArtwork;
class MusicService;
class Theme;

/// An album cover or an artist portrait at a fixed size, clipped to a rounded rectangle or a
/// circle, on a placeholder fill until the picture arrives from the shared artwork caches
/// (decoded off the main thread at the size shown).
class BrowsePictureView : public QWidget {
    Q_OBJECT
public:
    /// cornerRadius < 0 draws a circle.
    BrowsePictureView(Theme *theme, BrowseArtwork *artwork, int side, double cornerRadius,
                      QWidget *parent = nullptr);

    void showCover(const std::optional<QString> &url);
    void showPortrait(const BrowseArtist &artist, MusicService *music);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadCover(QUrl url, quint64 request);
    QCoro::Task<void> loadPortrait(BrowseArtist artist, QPointer<MusicService> music, quint64 request);
    void take(const std::optional<QImage> &image, quint64 request);

    Theme *m_theme;
    QPointer<BrowseArtwork> m_artwork;
    double m_cornerRadius;
    QImage m_image;
    /// The artist whose initial stands in while there is no portrait; empty for a cover.
    QString m_initialOf;
    quint64 m_request = 0;
};

} // namespace lirn
