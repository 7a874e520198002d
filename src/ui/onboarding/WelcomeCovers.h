#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QSequentialAnimationGroup;

namespace lirn {

/// The first-launch view's backdrop: a lit, grained background with a constellation of
/// eighteen sleeves that appear one after another, joined by lines that draw themselves from
/// each sleeve's parent, and nine threads that run off the window's edges. While the setup is
/// under way (needsSpace) the constellation fades away and only the backdrop stays. Takes no
/// clicks; the panels of the view lie above it. Reduce Motion shows everything at once.
///
/// The sleeves are drawn as plain sleeves: the cover artwork, titles and stories are content
/// that is not supplied yet, so no sleeve claims a record or a link it cannot show.
class WelcomeCovers : public QWidget {
    Q_OBJECT
public:
    static constexpr int sleeveCount = 18;
    static constexpr int threadCount = 9;

    struct Sleeve {
        qreal x, y, side;
        int parent;
        bool isArtist = false;
        bool isSong = false;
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restartSequence();
    void scheduleNext();
    void reveal(int index);
    /// Animates value towards target (at once with Reduce Motion).
    void animate(qreal &value, qreal target, int durationMs, int delayMs, QEasingCurve::Type curve);
    void paintBackdrop(QPainter &painter);
    void paintSleeve(QPainter &painter, int index, qreal scale);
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
    qreal m_opacity = 1;
    QHash<qreal *, QPointer<QSequentialAnimationGroup>> m_running;
};

} // namespace lirn
