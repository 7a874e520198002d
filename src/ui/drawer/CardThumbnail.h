#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace lirn {

class LirnArtworkSchemeHandler;
class Theme;

/// A selected card's artwork in the research launcher's summary, 24 by 24: the card's artwork
/// from the canvas's own artwork handler (the page's cache and downloads), decoded off the main
/// thread at the size shown and drawn filling its square, cropped; the "music.note" symbol
/// while it loads, when it fails and when the card has none. An artist's is round, every other
/// card's a rounded square.
class CardThumbnail : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 24;

    /// artworkURL is the card's artwork address as the page gives it (may be empty).
    CardThumbnail(const QString &artworkURL, bool artist, LirnArtworkSchemeHandler *artwork, Theme *theme,
                  QWidget *parent = nullptr);

    /// The artwork has arrived and is shown.
    bool hasImage() const { return !m_image.isNull(); }
    /// The corner radius of the clip: 12 for an artist (a circle), else 5.
    double cornerRadius() const { return m_artist ? 12.0 : 5.0; }

signals:
    /// The artwork is decoded and shown.
    void imageShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void decode(const QByteArray &bytes);

    bool m_artist;
    Theme *m_theme;
    QImage m_image;
};

} // namespace lirn
