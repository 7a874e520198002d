#pragma once

#include "music/MusicItemSummary.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <random>
#include <utility>

class QAbstractAnimation;
class QVariantAnimation;

namespace lirn {

class MusicService;

/// While the first import runs, the covers of the albums found so far drop from above the
/// window, land around the central panel and pile up. Takes no clicks. With reduced motion
/// the heap fills with at most 24 covers, shown landed at once.
class ImportHeap : public QWidget {
    Q_OBJECT
public:
    struct Drop {
        int id = 0;
        QImage image;
        QColor edge;
        QPointF position; ///< landing place in the unit square
        double duration = 0.45;
        qint64 createdMs = 0;
        double angle = 0;
    };

    ImportHeap(MusicService *music, QWidget *parent = nullptr);
    ~ImportHeap() override;

    void setImporting(bool importing);
    void setSettingUpAI(bool settingUpAI);
    void setReduceMotion(bool reduceMotion);

    const QList<Drop> &stack() const { return m_stack; }

    /// The cover addresses to drop: preview albums, then the first 512 library albums; https only.
    static QList<QUrl> coverURLs(const QList<MusicItemSummary> &previewAlbums,
                                 const QList<MusicItemSummary> &libraryAlbums);
    /// The side of every sleeve for a heap of that size.
    static double sleeveSide(QSizeF size);
    /// A unit landing place in points, moved out of the zone around the central panel.
    static QPointF screenPoint(QPointF unit, QSizeF size, bool settingUpAI);
    /// The most common colour of the image (on a 20 × 20 sample, 512 colour cells); gray when none.
    static QColor edgeColor(const QImage &image);
    /// Indices (into stack) that settling removes, given which leading drops have landed.
    static QList<int> dropsToSettle(const QList<Drop> &stack, int landedCount, QSizeF size, bool settingUpAI);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadOne(QUrl url, int generation);
    void restart();
    void pump();
    void takeNextResult();
    int limit() const;
    QPointF pickPosition();
    void settle();
    void addDrop(const QImage &image);
    void drawSleeve(QPainter &painter, const Drop &drop, double side, qint64 nowMs) const;
    /// Where a landing place is drawn now, on its way to the new zone when that changed.
    QPointF placeOf(QPointF unit) const;

    QPointer<MusicService> m_music;
    bool m_importing = false;
    bool m_settingUpAI = false;
    bool m_reduceMotion = false;
    QList<Drop> m_stack;
    int m_nextID = 0;
    QSet<QUrl> m_seen;
    int m_generation = 0;
    QList<QUrl> m_fresh;
    QList<std::pair<QUrl, QImage>> m_results;
    int m_inFlight = 0;
    bool m_waiting = false;
    QElapsedTimer m_clock;
    std::mt19937 m_random{std::random_device{}()};
    QVariantAnimation *m_ticker = nullptr;
    qreal m_zoneGlide = 1;
    QPointer<QAbstractAnimation> m_zoneMotion;
};

} // namespace lirn
