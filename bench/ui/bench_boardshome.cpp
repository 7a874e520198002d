// The boards home with many boards: 600 boards, each with a document of four music cards whose
// pictures are already in the browse artwork's memory, shown in a 1280 × 800 window. Scrolls
// from the top to the bottom in steps of 90, first with the pictures still to be scaled to
// their cells, then again over the same path, then once more painting the whole view each step.
//
// Prints the median and 95th percentile of a step (goal: under 16 ms, one frame).
// It only reports figures; it never fails on a time.
//
// Usage: bench_boardshome [boards]

#include "browse/BrowseArtwork.h"
#include "ui/home/BoardsHomeGrid.h"
#include "ui/home/BoardsHomeModel.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lirn;

namespace {

QByteArray picture(int n) {
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QString document(const QStringList &urls) {
    QStringList nodes;
    for (int i = 0; i < urls.size(); ++i)
        nodes.append(QStringLiteral("{\"id\":\"n%1\",\"type\":\"music\",\"data\":{\"kind\":\"album\","
                                    "\"title\":\"Album %1\",\"artworkUrl\":\"%2\"}}")
                         .arg(i)
                         .arg(urls.at(i)));
    return QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[") + nodes.join(QLatin1Char(',')) +
           QStringLiteral("],\"edges\":[]}");
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

/// Each step either moves the grid and paints what came into sight, as a scroll does, or paints
/// the whole view again (a resize, a change of appearance).
Figures scrollThrough(BoardsHomeGrid *grid, bool whole) {
    std::vector<double> steps;
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    for (int value = 90; value <= bar->maximum(); value += 90) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(value);
        if (whole)
            grid->viewport()->repaint();
        else
            QCoreApplication::processEvents();
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(steps.begin(), steps.end());
    if (steps.empty())
        return {};
    return {steps[steps.size() / 2], steps[std::min(steps.size() - 1, steps.size() * 95 / 100)]};
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    const int boardCount = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 600;
    // As many pictures as the cover memory holds at its largest size (80 MiB of 512 × 512).
    constexpr int kPictures = 60;

    // The pictures come back from the covers folder into memory, as on a later start.
    QTemporaryDir folder;
    BrowseArtwork artwork(folder.path());
    QSet<QUrl> urls;
    for (int i = 0; i < kPictures; ++i)
        urls.insert(QUrl(QStringLiteral("https://img.example/cover/%1.jpg").arg(i)));
    const QHash<QUrl, QString> files = artwork.coverFileMap(urls);
    int n = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(*it);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture(n++)) < 0)
            return 1;
    }
    QCoro::waitFor(artwork.prepareDiscoverCovers(urls));

    QList<CanvasBoard> boards;
    for (int i = 0; i < boardCount; ++i) {
        CanvasBoard board(QStringLiteral("Board %1").arg(i + 1), QString(), QString());
        QStringList shown;
        for (int k = 0; k < 4; ++k)
            shown.append(QStringLiteral("https://img.example/cover/%1.jpg")
                             .arg((i * 4 + k * (1 + i % 7)) % kPictures));
        board.tldrawSnapshotJSON = document(shown);
        board.cachedItemCount = 4;
        boards.append(board);
    }

    Theme theme(nullptr, nullptr);
    BoardsHomeView home(&theme, nullptr, &artwork);
    home.resize(1280, 800);
    home.setBoards(boards);
    home.show();
    // Every tile reads its collage once, as a scroll through the grid would make it do.
    for (int row = 1; row <= boardCount; ++row)
        home.model()->artURLs(row);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    const Figures cold = scrollThrough(home.grid(), false);
    const Figures warm = scrollThrough(home.grid(), false);
    const Figures whole = scrollThrough(home.grid(), true);
    std::printf("boards home, %d boards, 1280x800, scrolled in steps of 90 (goal: a step under 16 ms)\n",
                boardCount);
    std::printf("  first pass (pictures scaled to their cells): median %.2f ms, p95 %.2f ms\n", cold.median,
                cold.p95);
    std::printf("  second pass: median %.2f ms, p95 %.2f ms\n", warm.median, warm.p95);
    std::printf("  the whole view painted at each step: median %.2f ms, p95 %.2f ms\n", whole.median,
                whole.p95);
    return 0;
}
