// How long the sonic map takes: the projection of 300 and of 3,000 vectors of 768 values
// (goals: median under 10 ms and under 80 ms) and a map of a 1,000-card board whose vectors
// are all stored, from the request to the points handed to the page (goal: under 150 ms).
// Prints figures; never fails on a time, only when a projection gave the wrong number of points
// or the map sent none. "--quick" runs each measurement fewer times.
#include "canvas/BridgeMapPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/JavaScriptRunner.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "platform/network/SharedNetwork.h"
#include "sonicmap/EmbeddingService.h"
#include "sonicmap/PrincipalComponents.h"
#include "store/LirnStorage.h"
#include "store/MusicEmbedding.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"
#include "support/BenchCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace lirn;
using namespace lirn::bench;

namespace {

// The generator is seeded once and runs on through the loop, so the vectors differ from one
// another while the same n and seed give the same set again in each run of the program.
QList<QList<float>> randomVectors(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    QList<QList<float>> vectors;
    for (int i = 0; i < n; ++i) {
        QList<float> v(768);
        for (float &x : v)
            x = normal(random);
        vectors.append(l2Normalized(v));
    }
    return vectors;
}

// Takes a copy, so sorting leaves the caller's list in the order of the runs. With an even count
// it answers the upper of the two middle values: of two runs, the slower.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The vectors are made once, before any clock starts, and the time is read before the count is
// checked, so the median covers the projection alone.
double projectionMedian(int n, int runs) {
    const QList<QList<float>> vectors = randomVectors(n, unsigned(n));
    QList<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const QList<QList<double>> coordinates = principalComponents3D(vectors);
        times.append(double(clock.nsecsElapsed()) / 1e6);
        expectCount(coordinates.size(), n, QStringLiteral("points of the projection"));
    }
    return median(times);
}

// The page as far as the map uses it: it lists the cards and takes the reply, whose points it
// counts.
class BoardPage : public JavaScriptRunner {
public:
    // Must be filled before the first map request, as evaluateScript hands it out as it stands.
    QString manifestJSON;
    // Only ever rises, so a caller tells a new reply by comparing with the count from before its
    // request; lastPoints is overwritten by each reply.
    int replies = 0;
    qsizetype lastPoints = 0;
    void runScript(const QString &script) override { takeReply(script); }
    void evaluateScript(const QString &script, Completion done) override {
        takeReply(script);
        const JavaScriptResult result{
            false, script.contains(QLatin1String("getManifest")) ? QVariant(manifestJSON) : QVariant()};
        // The answer comes from the event loop, after this call has returned, so the caller must
        // keep events running. The captures are copies because the locals are gone by then, and a
        // page destroyed first drops the answer.
        QTimer::singleShot(0, this, [done, result] { done(result); });
    }
    QWidget *viewWidget() const override { return nullptr; }

private:
    // Both ways of running a script come through here, so a reply counts whichever one carries it;
    // a script of another form changes nothing.
    void takeReply(const QString &script) {
        static const QLatin1String call("window.lirnBridge?.mapResult(");
        if (!script.startsWith(call) || !script.endsWith(QLatin1Char(')')))
            return;
        ++replies;
        // Cuts off the call's 29 characters and the closing bracket: a script of 43 characters
        // ending in {"points":[]}) leaves the 13 of the JSON object.
        const QString argument = script.mid(call.size(), script.size() - call.size() - 1);
        // An argument that does not parse, or has no points array, gives 0 points but still counts
        // as a reply.
        lastPoints = QJsonDocument::fromJson(argument.toUtf8()).object().value(u"points").toArray().size();
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));

    const double small = projectionMedian(300, quick ? 3 : 21);
    const double large = projectionMedian(3000, quick ? 2 : 9);
    std::printf("principalComponents3D  300 x 768: median %7.2f ms  goal < 10 ms\n", small);
    // Time in proportion to the number of vectors would print x10.0; 6 ms and 72 ms print x12.0.
    std::printf(
        "principalComponents3D 3000 x 768: median %7.2f ms  goal < 80 ms  (growth x%.1f for x10 cards)\n",
        large, small > 0 ? large / small : 0.0);

    // Declared before the stores, so it is destroyed after them and the folder outlasts what is
    // open in it.
    QTemporaryDir home;
    auto opened = LirnStorage::open(home.path());
    if (!opened) {
        workNotDone(QStringLiteral("the stores did not open: ") + opened.error().message());
        return benchExitStatus();
    }
    std::unique_ptr<LirnStorage> storage = std::move(opened.value());
    Defaults defaults(home.path() + QStringLiteral("/Lirn.conf"));
    TldrawCanvasBridge bridge(defaults);
    BoardPage page;
    bridge.attachRunner(&page);
    // Set by hand, as BoardPage loads nothing that could report itself ready.
    bridge.setIsReady(true);

    const QList<QList<float>> vectors = randomVectors(1000, 7);
    QJsonArray items;
    MapRequest request;
    request.id = QStringLiteral("bench");
    request.kind = QStringLiteral("album");
    for (int i = 0; i < 1000; ++i) {
        // Card 5 is shape:5 in both the page's list and the request, and 100005 in both the list
        // and its stored record. Change either form in all its places together.
        const QString id = QString::number(100000 + i);
        items.append(QJsonObject{{QStringLiteral("shapeId"), QStringLiteral("shape:%1").arg(i)},
                                 {QStringLiteral("musicKitId"), id},
                                 {QStringLiteral("kind"), QStringLiteral("album")},
                                 {QStringLiteral("title"), QStringLiteral("Album %1").arg(i)},
                                 {QStringLiteral("subtitle"), QStringLiteral("Band")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("w"), 184},
                                 {QStringLiteral("h"), 232}});
        request.ids.insert(QStringLiteral("shape:%1").arg(i));
        storage->knowledge().insert(MusicEmbedding(
            QStringLiteral("album|") + id, id, QStringLiteral("album"), QStringLiteral("Album %1").arg(i),
            QStringLiteral("Band"), QStringLiteral("gemini-embedding-2"), vectors.at(i), false, false));
    }
    // One save for all 1,000 records, done before the clock starts, so writing them is no part of
    // the map's time.
    if (!storage->knowledge().save()) {
        workNotDone(QStringLiteral("the vectors were not stored"));
        return benchExitStatus();
    }
    page.manifestJSON = QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));

    WikipediaService wikipedia;
    BridgeMapPage mapPage(bridge);
    EmbeddingService service(mapPage, nullptr, storage->knowledge(), storage->workspace(), defaults,
                             wikipedia, SharedNetwork::application());
    // Answers without awaiting anything, so no keyring or other lookup enters the measured time.
    service.setKeySource([]() -> QCoro::Task<QString> { co_return QString(); });
    QList<double> times;
    for (int r = 0; r < (quick ? 2 : 9); ++r) {
        const int before = page.replies;
        QElapsedTimer clock;
        clock.start();
        // Keeps the event loop turning until the task ends, which the page's delayed answers need.
        QCoro::waitFor(service.handleMapRequest(request));
        times.append(double(clock.nsecsElapsed()) / 1e6);
        // Exactly one new reply is required. Without it the points are not checked, since
        // lastPoints could still hold the previous run's 1,000. The time is already in the list,
        // so the median below has a value even when the first run fails.
        if (!expectDone(page.replies == before + 1, QStringLiteral("the map sent no points")) ||
            !expectCount(page.lastPoints, 1000, QStringLiteral("points the map sent")))
            break;
    }
    std::printf("map of 1,000 stored cards, request to points: median %7.2f ms  goal < 150 ms\n",
                median(times));
    return benchExitStatus();
}
