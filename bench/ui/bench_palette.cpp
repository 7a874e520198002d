// The command palette's first results: from a change of the query to the rows of the board's
// cards and of the local library laid out and painted in the palette, over a board of 1,000 cards and a
// local library of 100,000 items. The catalog is not counted: the source answers from the
// library alone, searched off the main thread as the music service does.
//
// Prints the median and 95th percentile over the queries (goal: median < 30 ms). Never fails on a
// time; a query drawn from the board or the library that shows no rows, or rows never painted,
// fails the run.
//
// Usage: bench_palette [library items] [queries]

#include "music/LibraryKeys.h"
#include "music/LocalLibraryIndex.h"
#include "music/LocalLibrarySearch.h"
#include "support/BenchCheck.h"
#include "ui/window/CommandPaletteSource.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/PaletteRowsView.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lirn;
using namespace lirn::bench;

namespace {

const char *const syllables[] = {"la",  "mo",  "ri", "sun",  "ka",  "de", "vo",  "ne",
                                 "tra", "bel", "or", "quin", "sta", "mi", "lu",  "zen",
                                 "pa",  "ro",  "ti", "gal",  "fer", "um", "ash", "ny"};

QString word(QRandomGenerator &rng) {
    QString w;
    const int n = 1 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        w += QLatin1String(syllables[rng.bounded(int(std::size(syllables)))]);
    w[0] = w[0].toUpper();
    return w;
}

QString phrase(QRandomGenerator &rng, int maxWords) {
    QStringList words;
    const int n = 1 + int(rng.bounded(maxWords));
    for (int i = 0; i < n; ++i)
        words << word(rng);
    return words.join(QLatin1Char(' '));
}

MusicItemSummary summary(int n, CanvasNodeKind kind, const QString &title, const QString &subtitle) {
    MusicItemSummary s;
    s.id = QStringLiteral("i.%1").arg(n);
    s.kind = kind;
    s.title = title;
    s.subtitle = subtitle;
    s.accentHex = QStringLiteral("#008FD5");
    return s;
}

LocalLibraryInputs makeLibrary(int count, QRandomGenerator &rng) {
    LocalLibraryInputs in;
    QStringList artists;
    for (int i = 0; i < std::max(50, count / 40); ++i)
        artists << phrase(rng, 3);
    for (int n = 0; n < count; ++n) {
        const QString &artist = artists[int(rng.bounded(artists.size()))];
        const int pick = int(rng.bounded(100));
        if (pick < 80)
            in.librarySongs << summary(n, CanvasNodeKind::song, phrase(rng, 5), artist);
        else if (pick < 92)
            in.libraryAlbums << summary(n, CanvasNodeKind::album, phrase(rng, 4), artist);
        else if (pick < 97)
            in.libraryArtists << summary(n, CanvasNodeKind::artist, artist + QStringLiteral(" %1").arg(n),
                                         QString());
        else
            in.libraryPlaylists << summary(n, CanvasNodeKind::playlist, phrase(rng, 3),
                                           QStringLiteral("Curator"));
    }
    return in;
}

QList<WebCanvasManifestItem> makeBoard(int count, QRandomGenerator &rng) {
    QList<WebCanvasManifestItem> cards;
    for (int i = 0; i < count; ++i) {
        WebCanvasManifestItem card;
        card.shapeID = QStringLiteral("shape-%1").arg(i);
        card.musicKitID = QStringLiteral("i.%1").arg(i * 97);
        card.kind = QStringLiteral("song");
        card.title = phrase(rng, 4);
        card.subtitle = phrase(rng, 2);
        cards << card;
    }
    return cards;
}

// The library side of the music service's quick search, without the catalog.
class LocalLibrarySource : public CommandPaletteSource {
public:
    LocalLibrarySource(const LocalLibraryIndex &index, QList<WebCanvasManifestItem> board)
        : m_index(index), m_board(std::move(board)) {}

    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override { co_return m_board; }
    bool canSearchMusic() const override { return true; }
    QCoro::Task<QList<MusicItemSummary>>
    quickSearch(QString query, std::function<void()>,
                std::function<void(const QList<MusicItemSummary> &)> onPreliminary,
                CancelToken cancel) override {
        const QString folded = foldForLibrarySearch(query);
        const CancelToken token = cancel;
        const auto preliminary = onPreliminary;
        const LocalLibraryIndex *index = &m_index;
        QFuture<QList<MusicItemSummary>> search = QtConcurrent::run([index, folded, token] {
            return searchLocalLibrary(*index, folded, QStringLiteral("All"), {}, token);
        });
        const QList<MusicItemSummary> local = co_await search;
        if (preliminary && !local.isEmpty())
            preliminary(local.mid(0, 16));
        co_return local.mid(0, 16);
    }
    void focusCard(const QString &) override {}
    void addItem(const MusicItemSummary &) override {}

private:
    const LocalLibraryIndex &m_index;
    QList<WebCanvasManifestItem> m_board;
};

// Ends a loop at the first paint of the rows once armed (the search's final rows are in): the
// quit is queued, so the loop returns after that paint and its flush.
class RowsPaintWatch : public QObject {
public:
    explicit RowsPaintWatch(QWidget *rows) { rows->installEventFilter(this); }
    void start(QEventLoop *loop) {
        m_loop = loop;
        m_armed = false;
        m_painted = false;
    }
    void arm() { m_armed = true; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_armed && !m_painted && event->type() == QEvent::Paint && m_loop) {
            m_painted = true;
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop *m_loop = nullptr;
    bool m_armed = false;
    bool m_painted = false;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int itemCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int queryCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    constexpr int boardCards = 1000;

    QRandomGenerator rng(20261219);
    const LocalLibraryInputs inputs = makeLibrary(itemCount, rng);
    const LocalLibraryIndex index = buildLocalLibraryIndex(inputs);
    const QList<WebCanvasManifestItem> board = makeBoard(boardCards, rng);
    QStringList queries;
    while (queries.size() < queryCount) {
        // The start of a library title or a board card, as typed: one or two words, the last
        // often unfinished.
        const bool fromBoard = rng.bounded(4) == 0;
        const QString source = fromBoard
                                   ? board[int(rng.bounded(board.size()))].title
                                   : inputs.librarySongs[int(rng.bounded(inputs.librarySongs.size()))].title;
        QStringList words = source.split(QLatin1Char(' ')).mid(0, 1 + int(rng.bounded(2)));
        if (rng.bounded(2) && words.last().size() > 3)
            words.last().truncate(3);
        queries << words.join(QLatin1Char(' ')).toLower();
    }

    Theme theme(nullptr, nullptr);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    LocalLibrarySource source(index, board);
    // This source gives its cards at once, so they are in before the constructor returns.
    auto *palette = new CommandPaletteView(&theme, &source, &window);
    palette->show();
    if (!expectCount(palette->model().manifest().size(), boardCards,
                     QStringLiteral("the board's cards in the palette")))
        return benchExitStatus();
    if (!expectDone(queryCount > 0, QStringLiteral("no queries to time")))
        return benchExitStatus();

    RowsPaintWatch watch(palette->rowsView());
    QObject::connect(palette, &CommandPaletteView::searchFinished, &watch, [&watch] { watch.arm(); });
    std::vector<double> times;
    qint64 rows = 0;
    for (const QString &query : queries) {
        palette->field()->clear();
        QEventLoop loop;
        watch.start(&loop);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        palette->field()->setText(query);
        if (!palette->model().searching())
            watch.arm();
        loop.exec();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Every query is the start of a card's or a library song's title: it finds that one.
        if (!expectDone(watch.painted() && palette->model().rowCount() > 0,
                        QStringLiteral("the rows of \"%1\" were %2 within 10 s")
                            .arg(query, palette->model().rowCount() > 0 ? QStringLiteral("not painted")
                                                                        : QStringLiteral("not found"))))
            return benchExitStatus();
        rows += palette->model().rowCount();
    }
    std::printf(
        "palette first results laid out and painted (board %d cards, library %lld items, %lld "
        "queries, %.1f rows on average): median %.2f ms, p95 %.2f ms, worst %.2f ms (goal: median < 30 ms)\n",
        boardCards, static_cast<long long>(index.size()), static_cast<long long>(queries.size()),
        double(rows) / double(queries.size()), percentile(times, 0.5), percentile(times, 0.95),
        *std::max_element(times.begin(), times.end()));
    return benchExitStatus();
}
