#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

namespace lirn {

class AnimatedValue;
class MusicService;
class Theme;

/// The playing item's artwork in a rounded square: the service's catalog artwork first, else
/// its artwork address, else the placeholder (the control fill, with a note symbol in the dock).
/// Images come through the music service; one still loading or failed shows the placeholder.
class NowPlayingArtwork : public QWidget {
    Q_OBJECT
public:
    NowPlayingArtwork(MusicService *musicService, Theme *theme, int side, double cornerRadius, bool dockStyle,
                      QWidget *parent = nullptr);

    void setSide(int side);
    /// The address the image is taken from; empty when there is none.
    QUrl imageLink() const;
    bool hasImage() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    /// The dock's hover look: the outline alone, or with a loaded track also the enlargement
    /// and the expand scrim.
    bool isHovered() const { return m_hovered; }
    bool showsScrim() const;
    /// How far the hover look has come in (0 resting, 1 hovered; a spring may overshoot).
    double hoverAmount() const;
    bool isHoverMoving() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void reload();
    void setHovered(bool hovered);

    MusicService *m_music;
    Theme *m_theme;
    int m_side;
    double m_radius;
    bool m_dockStyle;
    bool m_hovered = false;
    AnimatedValue *m_hover;
    QUrl m_loading;
    QImage m_image;
};

} // namespace lirn
