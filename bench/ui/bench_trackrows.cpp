// The track list of a browse album page with 20,000 rows inside the page's scroll view: the
// time to hand the rows to the list, then the time of each frame while scrolling by one
// screen (scroll, lay out, paint the visible rows into an image).
//
// Prints the fill time and the median and 95th percentile per frame (goal: a frame well under
// 16 ms, so a library of 20,000 songs scrolls smoothly).
//
// Usage: bench_trackrows [rows] [frames]
//
// Fails only when the list did not take every row or a frame showed no row, never on a time.

#include "music/TrackPreviewItem.h"
#include "support/BenchCheck.h"
#include "ui/home/BrowseTrackRowList.h"
#include "ui/home/BrowseTrackRowModel.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lirn;
using namespace lirn::bench;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(0, atoi(argv[1])) : 20000;
    const int frames = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    Theme theme(nullptr, nullptr);

    QList<TrackPreviewItem> tracks;
    tracks.reserve(rows);
    for (int i = 0; i < rows; ++i)
        tracks.append(TrackPreviewItem{QString::number(100000 + i), i + 1,
                                       QStringLiteral("Track number %1 of a long listing").arg(i + 1),
                                       QStringLiteral("Some Artist"), 180.0 + i % 120, std::nullopt});

    QScrollArea page;
    page.setWidgetResizable(true);
    auto *list = new BrowseTrackRowList(nullptr, QStringLiteral("A Long Album"), &theme);
    page.setWidget(list);
    page.resize(800, 600);
    page.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    list->setTracks(tracks);
    QApplication::processEvents();
    const double fillMs = double(clock.nsecsElapsed()) / 1e6;
    if (!expectCount(list->rowModel()->rowCount(), rows, QStringLiteral("rows in the list")))
        return benchExitStatus();

    QImage frame(page.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    times.reserve(size_t(frames));
    QScrollBar *bar = page.verticalScrollBar();
    for (int i = 0; i < frames; ++i) {
        clock.restart();
        bar->setValue((bar->value() + page.viewport()->height()) % std::max(1, bar->maximum()));
        QApplication::processEvents();
        QPainter painter(&frame);
        page.viewport()->render(&painter);
        painter.end();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The frame shows the rows under the top of the page's view.
        const QPoint top = list->mapFrom(page.viewport(), QPoint(page.viewport()->width() / 2, 1));
        if (!expectDone(list->indexAt(list->viewport()->mapFrom(list, top)).isValid(),
                        QStringLiteral("frame %1 showed no row at the top of the view").arg(i)))
            break;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.95))];
    std::printf("track rows: %d rows, list height %d px\n", rows, list->height());
    std::printf("fill: %.2f ms\n", fillMs);
    std::printf("frame while scrolling: median %.3f ms, p95 %.3f ms over %d frames\n", median, p95, frames);
    return benchExitStatus();
}
