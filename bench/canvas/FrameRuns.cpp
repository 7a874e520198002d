#include "FrameRuns.h"

#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "support/MachineLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lirn::bench {

namespace {

/// Whole-board zoom stops here in both pages, as the canvas's own least zoom.
constexpr double leastZoom = 0.08;
/// The zoom of the long pan.
constexpr double panZoom = 0.6;

QPoint pointOf(const QVariant &value) {
    const QVariantList list = value.toList();
    return QPoint(list.value(0).toInt(), list.value(1).toInt());
}

} // namespace

FrameRuns::FrameRuns(QWebEnginePage *page, QWidget *input, QString hook, int moves)
    : m_page(page), m_input(input), m_hook(QStringLiteral("window.") + hook), m_moves(moves) {}

QVariant FrameRuns::evaluate(const QString &script, int timeoutMs) {
    return bench::evaluate(m_page, script, timeoutMs);
}

std::optional<Run> FrameRuns::failed(const QString &why) {
    m_failure = why;
    return std::nullopt;
}

double FrameRuns::zoom() {
    return call(QStringLiteral("viewport()")).toList().value(2).toDouble();
}

void FrameRuns::wheel(QPoint at, int angle) {
    QWheelEvent event(at, m_input->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_input, &event);
}

void FrameRuns::perform(const Step &step, QPoint &mouse) {
    switch (step.kind) {
    case Step::move:
        mouse = step.along > 0 ? m_pressedAt + (step.at - m_pressedAt) * step.along : step.at;
        QTest::mouseMove(m_input, mouse);
        break;
    case Step::press: {
        // Pressed on the empty canvas nearest the step's point: the board under it has moved. A page
        // slower than the pointer may still be taking in the last stroke's moves, and a spot found
        // on a view that then moves on can lie under a card when the press comes.
        settledView();
        const QVariant pane = call(QStringLiteral("panePoint(%1, %2)").arg(step.at.x()).arg(step.at.y()));
        if (pane.toList().size() != 2) {
            m_failure = QStringLiteral("no empty spot of the canvas to press on");
            break;
        }
        mouse = m_pressedAt = pointOf(pane);
        QTest::mouseMove(m_input, mouse);
        QTest::mousePress(m_input, Qt::LeftButton, Qt::NoModifier, mouse);
        break;
    }
    case Step::release:
        QTest::mouseRelease(m_input, Qt::LeftButton, Qt::NoModifier, mouse);
        break;
    case Step::wheel:
        wheel(step.at, step.angle);
        break;
    }
}

std::optional<Run> FrameRuns::play(const std::vector<Step> &steps, int checkAt,
                                   const std::function<bool()> &check, bool dragsACard) {
    m_failure.clear();
    QPoint mouse = m_pressedAt;
    call(QStringLiteral("recordFrames()"));
    const qint64 renderer = m_page->renderProcessPid();
    const CpuTimes before = cpuTimes(renderer);
    QElapsedTimer clock;
    clock.start();
    bool took = true;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        perform(steps[i], mouse);
        if (int(i) == checkAt)
            took = check();
        // Hold the pace of a 60 Hz pointer, whatever the page does meanwhile.
        const qint64 due = static_cast<qint64>(std::llround(double(i + 1) * 1000.0 / 60.0));
        const qint64 wait = due - clock.elapsed();
        pause(wait > 0 ? static_cast<int>(wait) : 0);
    }
    const CpuTimes after = cpuTimes(renderer);
    const QVariantMap r = call(QStringLiteral("frameTimes()")).toMap();
    if (!m_failure.isEmpty())
        return std::nullopt;
    if (!took)
        return failed(QStringLiteral("the gesture did not move the view or the card"));
    const int dragFrames = r.value(QStringLiteral("dragFrames")).toInt();
    if (!dragsACard && dragFrames > 0)
        return failed(
            QStringLiteral("a press meant for the empty canvas dragged a card (%1 frames)").arg(dragFrames));
    Run run;
    run.frames.frames = r.value(QStringLiteral("frames")).toInt();
    run.frames.median = r.value(QStringLiteral("medianFrameMs")).toDouble();
    run.frames.p95 = r.value(QStringLiteral("p95FrameMs")).toDouble();
    run.frames.max = r.value(QStringLiteral("maxFrameMs")).toDouble();
    run.frames.nodes = r.value(QStringLiteral("renderedNodes")).toInt();
    run.frames.edges = r.value(QStringLiteral("renderedEdges")).toInt();
    if (run.frames.frames < 2)
        return failed(QStringLiteral("the page recorded no frames"));
    run.cpu = perFrame(before, after, run.frames.frames);
    run.load = machineLoad();
    return run;
}

double FrameRuns::longestFrame() {
    return call(QStringLiteral("frameTimes()")).toMap().value(QStringLiteral("maxFrameMs")).toDouble();
}

std::optional<Run> FrameRuns::zigzag(QPoint at, QPoint step, int leg, const std::function<bool()> &check,
                                     bool dragsACard) {
    QTest::mouseMove(m_input, at);
    pause(50);
    call(QStringLiteral("recordFrames()"));
    QTest::mousePress(m_input, Qt::LeftButton, Qt::NoModifier, at);
    m_pressedAt = at;
    // Past the drag threshold first, so the run times the gesture, not its start.
    QPoint p = at + QPoint(step.x() > 0 ? 4 : -4, 0);
    QTest::mouseMove(m_input, p);
    m_pressedAt = p;
    pause(100);
    const double pickUp = longestFrame();
    std::vector<Step> steps;
    for (int i = 0; i < m_moves; ++i) {
        p += step * ((i / leg) % 2 == 0 ? 1 : -1);
        steps.push_back({Step::move, p});
    }
    std::optional<Run> run = play(steps, leg - 1, check, dragsACard);
    call(QStringLiteral("recordFrames()"));
    QTest::mouseRelease(m_input, Qt::LeftButton, Qt::NoModifier, p);
    // Long enough for what the page gives back after a drag a few frames at a time.
    pause(400);
    const double release = longestFrame();
    if (run) {
        run->pickUpMaxMs = pickUp;
        run->releaseMaxMs = release;
    }
    return run;
}

std::optional<Run> FrameRuns::pan() {
    if (!showAt(true, 1))
        return failed(QStringLiteral("the page gave no box of its board"));
    const QVariant at = call(QStringLiteral("panePoint()"));
    if (at.toList().size() != 2)
        return failed(QStringLiteral("no empty spot of the canvas to press on for the pan"));
    const QVariantList before = call(QStringLiteral("viewport()")).toList();
    return zigzag(pointOf(at), QPoint(9, 4), 60,
                  [&] { return call(QStringLiteral("viewport()")).toList() != before; });
}

std::optional<Run> FrameRuns::drag() {
    if (!showAt(true, 1))
        return failed(QStringLiteral("the page gave no box of its board"));
    const QVariantList at = call(QStringLiteral("cardPoint()")).toList();
    if (at.size() != 3)
        return failed(QStringLiteral("no card on screen to drag"));
    const QString position = QStringLiteral("nodePosition('%1')").arg(at.value(2).toString());
    const QVariantList before = call(position).toList();
    return zigzag(
        QPoint(at.value(0).toInt(), at.value(1).toInt()), QPoint(3, 2), 45,
        [&] { return call(position).toList() != before; }, true);
}

bool FrameRuns::showAt(bool middle, double zoom) {
    const QVariantList box = call(QStringLiteral("boardBox()")).toList();
    if (box.size() != 4)
        return false;
    const double x = box.value(0).toDouble() * zoom;
    const double y = box.value(1).toDouble() * zoom;
    const double w = box.value(2).toDouble() * zoom;
    const double h = box.value(3).toDouble() * zoom;
    const double vx = middle ? m_input->width() / 2.0 - (x + w / 2) : 40 - x;
    const double vy = middle ? m_input->height() / 2.0 - (y + h / 2) : 40 - y;
    call(QStringLiteral("setViewport(%1, %2, %3)").arg(vx).arg(vy).arg(zoom));
    // Long enough for the page to settle on what it now shows.
    pause(400);
    return true;
}

std::optional<Run> FrameRuns::longPan() {
    // At this zoom a gap between sections is always in the view, to press on.
    if (!showAt(false, panZoom))
        return failed(QStringLiteral("the page gave no box of its board"));
    const QVariantList before = call(QStringLiteral("viewport()")).toList();
    // Strokes from the lower right of the view to its upper left, each pressed anew on the empty
    // spot nearest their start and moved from there to the view's upper left corner.
    const QPoint start(m_input->width() - 100, m_input->height() - 100);
    const QPoint end(80, 80);
    const int strokes = 4;
    const int perStroke = std::max(4, m_moves / strokes - 2);
    std::vector<Step> steps;
    for (int s = 0; s < strokes; ++s) {
        steps.push_back({Step::press, start});
        for (int i = 1; i <= perStroke; ++i)
            steps.push_back({Step::move, end, 0, double(i) / perStroke});
        steps.push_back({Step::release});
    }
    // Asked at the last step: each stroke's press waits for the view to settle, so by then a page
    // slower than the pointer has taken in the strokes before it.
    return play(steps, int(steps.size()) - 1,
                [&] { return call(QStringLiteral("viewport()")).toList() != before; });
}

void FrameRuns::settledView() {
    QVariant last = call(QStringLiteral("viewport()"));
    for (int i = 0; i < 60; ++i) {
        pause(17);
        const QVariant now = call(QStringLiteral("viewport()"));
        if (now == last)
            return;
        last = now;
    }
}

double FrameRuns::settledZoom() {
    // Settled once it held for a while: a busy page can sit on queued turns for a moment.
    double last = zoom();
    int still = 0;
    for (int i = 0; i < 60 && still < 4; ++i) {
        pause(100);
        const double now = zoom();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

std::optional<Run> FrameRuns::zoomOut() {
    const QPoint centre(m_input->width() / 2, m_input->height() / 2);
    QTest::mouseMove(m_input, centre);
    if (!showAt(true, 1))
        return failed(QStringLiteral("the page gave no box of its board"));
    const QVariantList box = call(QStringLiteral("boardBox()")).toList();
    m_wholeZoom = std::max(leastZoom, std::min(m_input->width() / box.value(2).toDouble(),
                                               m_input->height() / box.value(3).toDouble()));
    m_zoomTurns = std::max(4, m_moves / 2);
    // A first guess from one notch, then the turn the run makes, tried a few times: the engine
    // does not scale small turns quite as it scales a notch.
    const int tries = 4;
    int angle = -120;
    for (int round = 0; round < 2; ++round) {
        showAt(true, 1);
        const int times = round == 0 ? 1 : tries;
        for (int i = 0; i < times; ++i)
            wheel(centre, angle);
        const double factor = std::pow(settledZoom(), 1.0 / times);
        if (!(factor > 0 && factor < 1))
            return failed(QStringLiteral("the wheel did not zoom out"));
        angle =
            std::min(-1, int(std::lround(angle * std::log(m_wholeZoom) / m_zoomTurns / std::log(factor))));
    }
    m_zoomAngle = angle;
    showAt(true, 1);
    const std::optional<Run> run = zoomTurns(centre, m_zoomAngle);
    const double reached = settledZoom();
    if (run && reached > m_wholeZoom * 1.5)
        return failed(QStringLiteral("the wheel did not zoom out to the whole board (to %1 of %2)")
                          .arg(reached)
                          .arg(m_wholeZoom));
    return run;
}

std::optional<Run> FrameRuns::zoomBackIn() {
    if (m_zoomAngle == 0)
        return failed(QStringLiteral("there was no zoom out to come back from"));
    const std::optional<Run> run =
        zoomTurns(QPoint(m_input->width() / 2, m_input->height() / 2), -m_zoomAngle);
    const double reached = settledZoom();
    m_zoomAngle = 0;
    if (run && reached < 0.5)
        return failed(QStringLiteral("the wheel did not zoom back in (to %1)").arg(reached));
    return run;
}

std::optional<Run> FrameRuns::zoomTurns(QPoint at, int angle) {
    std::vector<Step> steps;
    for (int i = 0; i < m_zoomTurns; ++i)
        steps.push_back({Step::wheel, at, angle});
    return play(steps, -1, [] { return true; });
}

} // namespace lirn::bench
