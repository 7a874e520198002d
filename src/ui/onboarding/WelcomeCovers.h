#pragma once

#include "ui/onboarding/OnboardingMotion.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class QAbstractAnimation;

namespace lirn {

/// The first-launch view's backdrop: a lit, grained background with a constellation of
/// eighteen sleeves that appear one after another, joined by lines that draw themselves from
/// each sleeve's parent, and nine threads that run off the window's edges. While the setup is
/// under way (needsSpace) the constellation fades away and only the backdrop stays. Takes no
/// clicks; hovering a sleeve that is in view shows its record and the story of its link. The
/// panels of the view lie above it. Reduce Motion shows everything at once.
class WelcomeCovers : public QWidget {
    Q_OBJECT
public:
    static constexpr int sleeveCount = 18;
    static constexpr int threadCount = 9;

    /// The song entry's own credit, shown beside its small cover.
    struct SongCredit {
        QString title;
        QString artist;
    };
    struct Sleeve {
        QString asset;      ///< the cover picture's name (see WelcomeCoverArt)
        QString title;      ///< "Artist · Album", the artist alone, or "Artist · Song"
        QString connection; ///< the story of the link to the parent's record
        qreal x = 0, y = 0; ///< centre, as fractions of the view's width and height
        qreal side = 0;     ///< cover side as a fraction of the scale length
        std::optional<SongCredit> song;
        bool isArtist = false;
        int parent = 0;
    };
    struct Thread {
        int sleeve;
        qreal endX, endY;
    };
    static const std::array<Sleeve, sleeveCount> &sleeves();
    static const std::array<Thread, threadCount> &threads();
    /// The wait before each sleeve 1…17 comes into view (index 0 unused): longer when it opens
    /// a new level of the tree, longer again below the first level.
    static QList<int> revealPausesMs();
    /// The shared 256 × 256 grain, made once.
    static const QImage &noiseTexture();

    explicit WelcomeCovers(QWidget *parent = nullptr);

    void setNeedsSpace(bool needsSpace);
    void setReduceMotion(bool reduceMotion);
    /// The last sleeve revealed; −1 before the first.
    int revealed() const { return m_revealed; }
    /// How far each piece is drawn now (0…1), for tests and for painting.
    qreal sleeveVisibility(int index) const { return m_sleeve[size_t(index)]; }
    qreal lineFraction(int index) const { return m_line[size_t(index)]; }
    qreal threadFraction(int index) const { return m_thread[size_t(index)]; }
    qreal constellationOpacity() const { return m_opacity; }
    /// The sleeve in view under a point, topmost first; −1 where there is none.
    int sleeveAt(QPointF point) const;
    /// What hovering there shows: the sleeve's title, a line break and its story.
    QString toolTipAt(QPointF point) const;
    /// The area the sleeve's face covers in the view.
    QRect sleeveBounds(int index) const;
    bool needsSpace() const { return m_needsSpace; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void restartSequence();
    void scheduleNext();
    void reveal(int index);
    /// Animates value towards target (at once with Reduce Motion).
    void animate(qreal &value, qreal target, const Motion &motion, int delayMs = 0);
    /// The sleeve's face in its own coordinates (centred on 0) and where it stands in the view.
    QRectF faceRect(int index, qreal scale) const;
    QTransform sleeveTransform(int index) const;
    qreal scaleLength() const;
    static qreal coverSide(const Sleeve &sleeve, qreal scale);
    /// The song card's title and artist fonts.
    std::pair<QFont, QFont> songFonts() const;
    void paintBackdrop(QPainter &painter);
    void paintSleeve(QPainter &painter, int index, qreal scale);
    void paintSongFace(QPainter &painter, const Sleeve &sleeve, QRectF face, QRectF cover);
    void paintRecord(QPainter &painter, QRectF disc);

    bool m_needsSpace = false;
    bool m_reduceMotion = false;
    int m_revealed = -1;
    int m_pending = -1;
    QTimer m_sequence;
    std::array<qreal, sleeveCount> m_sleeve{};
    std::array<qreal, sleeveCount> m_line{};
    std::array<qreal, threadCount> m_thread{};
    qreal m_record = 0;
    QImage m_backdrop;
    QColor m_backdropColor;
    qreal m_opacity = 1;
    QHash<qreal *, QPointer<QAbstractAnimation>> m_running;
};

} // namespace lirn
