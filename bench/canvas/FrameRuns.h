#pragma once

#include "ProcessCpu.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWebEnginePage;
class QWidget;

namespace lirn::bench {

struct Frames {
    int frames = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
    /// The most nodes and edges in the page at one frame.
    int nodes = 0;
    int edges = 0;
};

/// One timed gesture: the page's frame intervals and the CPU time per drawn frame.
struct Run {
    Frames frames;
    CpuTimes cpu;
    /// The machine's load when the run ended.
    QString load;
    /// The longest frame interval from the press to just past the start of the gesture, and
    /// from the release to just after it (what the page does when a drag begins and ends).
    double pickUpMaxMs = 0;
    double releaseMaxMs = 0;
};

/// Times what a user does on a board in a web view with the real mouse, sent to the view as a
/// user's pointer would be, one event per 60 Hz frame: the page records every frame it draws
/// and the CPU time of its main thread and of the whole process tree is read around the run.
/// The page offers its calls under one name (`hook`): recordFrames, frameTimes, panePoint,
/// cardPoint, nodePosition, viewport, setViewport and boardBox.
class FrameRuns {
public:
    FrameRuns(QWebEnginePage *page, QWidget *input, QString hook, int moves);

    QVariant evaluate(const QString &script, int timeoutMs = 30000);
    /// Calls the page's hook: `call` is what follows its name, such as "viewport()".
    QVariant call(const QString &call) { return evaluate(m_hook + QLatin1Char('.') + call); }

    /// Presses at `at` and moves the mouse along a zigzag of `step` per move, turning every `leg`
    /// moves; `check` is asked at the end of the first leg whether the move took effect. A run that
    /// drags a card fails unless `dragsACard`: a press meant for the empty canvas met a card.
    std::optional<Run> zigzag(QPoint at, QPoint step, int leg, const std::function<bool()> &check,
                              bool dragsACard = false);
    /// A zigzag pan on the spot, pressed on the empty canvas near the middle of the board shown
    /// at full size.
    std::optional<Run> pan();
    /// A long pan across the board from its top left corner, in strokes across the view, as a
    /// user pans far: it leaves what was near the view behind. At a zoom a little out, so that
    /// there is always an empty spot between the sections to press on.
    std::optional<Run> longPan();
    /// From the middle of the board at full size, the wheel zooms out to the whole board; then
    /// back in to full size.
    std::optional<Run> zoomOut();
    std::optional<Run> zoomBackIn();
    /// A zigzag drag of the card nearest the middle of the board shown at full size.
    std::optional<Run> drag();

    /// Why the last run gave no figures.
    QString failure() const { return m_failure; }

private:
    struct Step {
        enum Kind { move, press, release, wheel } kind = move;
        QPoint at;
        int angle = 0;
        /// For a move, when above 0: this part of the way from where the mouse was last pressed
        /// to `at`.
        double along = 0;
    };
    /// Plays the steps one per frame while the page records; `check` is asked after step
    /// `checkAt` whether the gesture took effect.
    std::optional<Run> play(const std::vector<Step> &steps, int checkAt, const std::function<bool()> &check,
                            bool dragsACard = false);
    std::optional<Run> failed(const QString &why);
    void perform(const Step &step, QPoint &mouse);
    void wheel(QPoint at, int angle);
    double zoom();
    /// Returns once the view holds still from one frame to the next (at most a second).
    void settledView();
    /// The zoom once the page has taken in every turn of the wheel.
    double settledZoom();
    /// Turns the wheel at `at` once a frame.
    std::optional<Run> zoomTurns(QPoint at, int angle);
    /// The longest frame interval since recordFrames(), 0 when the page recorded none.
    double longestFrame();
    /// Shows the board at this zoom with its middle in the middle of the view, or its top left
    /// corner at the view's.
    bool showAt(bool middle, double zoom);

    QWebEnginePage *m_page;
    QWidget *m_input;
    QString m_hook;
    int m_moves;
    QString m_failure;
    QPoint m_pressedAt;
    double m_wholeZoom = 1;
    int m_zoomTurns = 0;
    int m_zoomAngle = 0;
};

} // namespace lirn::bench
