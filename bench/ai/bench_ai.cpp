// The research index over 5,000 stored research runs: building every run's index, gathering
// them into one entity look-up, and looking an entity up in every run's index as the app does.
// Prints figures; never fails on a time, only when an index was not built or a look-up found the
// wrong runs.
#include "ai/ResearchIndex.h"
#include "support/BenchCheck.h"
#include "support/MachineLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace lirn;
using namespace lirn::bench;

namespace {

constexpr int runs = 5000;

QJsonObject payload(int run) {
    QJsonArray references;
    for (int r = 0; r < 4; ++r) {
        references.append(QJsonObject{
            {QStringLiteral("sourceUrl"),
             QStringLiteral("https://www.example%1.org/story/%2?utm_source=x").arg(run % 300).arg(r)},
            {QStringLiteral("sourceTitle"), QStringLiteral("Story %1").arg(r)},
            {QStringLiteral("authors"), QJsonArray{QStringLiteral("Writer %1").arg(run % 50)}},
            {QStringLiteral("publisher"), QStringLiteral("Paper %1").arg(run % 20)},
            {QStringLiteral("quote"), QStringLiteral("A quotation long enough to count, number %1").arg(r)},
            {QStringLiteral("directness"), QStringLiteral("direct_quote")},
            {QStringLiteral("providerCited"), true}});
    }
    QJsonArray findings;
    for (int f = 0; f < 6; ++f) {
        findings.append(QJsonObject{
            {QStringLiteral("ids"), QJsonArray{QStringLiteral("card-a"), QStringLiteral("card-b")}},
            {QStringLiteral("item"),
             QJsonObject{{QStringLiteral("title"), QStringLiteral("Album %1").arg((run * 7 + f) % 2000)},
                         {QStringLiteral("kind"), QStringLiteral("album")},
                         {QStringLiteral("subtitle"), QStringLiteral("Artist %1").arg(f)}}},
            {QStringLiteral("evidence"), references},
            {QStringLiteral("participants"),
             QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("person")},
                                    {QStringLiteral("name"), QStringLiteral("Engineer %1").arg(run % 40)},
                                    {QStringLiteral("role"), QStringLiteral("engineer")}}}},
            {QStringLiteral("detail"), QStringLiteral("Why these belong together.")},
            {QStringLiteral("listen"), QStringLiteral("Listen for the horns.")}});
    }
    return QJsonObject{{QStringLiteral("references"), references},
                       {QStringLiteral("essay"), QStringLiteral("An essay [1].")},
                       {QStringLiteral("findings"), findings}};
}

QJsonObject context(int run) {
    return QJsonObject{
        {QStringLiteral("entities"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("card-a")},
                                {QStringLiteral("title"), QStringLiteral("Song %1").arg(run % 500)},
                                {QStringLiteral("kind"), QStringLiteral("song")},
                                {QStringLiteral("subtitle"), QStringLiteral("Band")}},
                    QJsonObject{{QStringLiteral("id"), QStringLiteral("card-b")},
                                {QStringLiteral("title"), QStringLiteral("Artist %1").arg(run % 90)},
                                {QStringLiteral("kind"), QStringLiteral("artist")}}}}};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Each run as the board's history keeps it: its stored text, and the tree parsed from
    // that text (in which the references that its findings cite again are copies, not shared
    // objects).
    std::vector<QByteArray> payloadTexts;
    std::vector<QByteArray> contextTexts;
    std::vector<QJsonObject> payloads;
    std::vector<QJsonObject> contexts;
    for (int run = 0; run < runs; ++run) {
        payloadTexts.push_back(QJsonDocument(payload(run)).toJson(QJsonDocument::Compact));
        contextTexts.push_back(QJsonDocument(context(run)).toJson(QJsonDocument::Compact));
        payloads.push_back(QJsonDocument::fromJson(payloadTexts.back()).object());
        contexts.push_back(QJsonDocument::fromJson(contextTexts.back()).object());
    }

    // From the trees, as finishing a result builds its index.
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        const ResearchIndex index =
            ResearchIndex::build(ResearchAction::legacy, payloads[run], contexts[run]);
        Q_UNUSED(index);
    }
    const double buildFromTrees = double(timer.nsecsElapsed()) / 1e6;

    // From the stored texts, every index kept; five times over, as one pass on a busy machine
    // says little: the median pass counts, and the spread is printed beside it.
    std::vector<ResearchIndex> indices;
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        indices.clear();
        timer.restart();
        indices.reserve(runs);
        for (int run = 0; run < runs; ++run) {
            std::optional<ResearchIndex> built =
                ResearchIndex::buildFromJson(ResearchAction::legacy, payloadTexts[run], contextTexts[run]);
            if (!expectDone(built && !built->entities().isEmpty(),
                            QStringLiteral("run %1's index from its stored texts").arg(run)))
                return benchExitStatus();
            indices.push_back(std::move(*built));
        }
        passes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double buildEach = median(passes);

    // One look-up over all runs: entity id to the runs that name it.
    timer.restart();
    QHash<QString, QList<int>> runsByEntity;
    for (int run = 0; run < runs; ++run) {
        for (const ResearchIndex::Entity &entity : indices[run].entities())
            runsByEntity[indices[run].string(entity.id)].append(run);
    }
    const double gather = double(timer.nsecsElapsed()) / 1e6;

    // One entity looked up as the app looks it up: in each run's index by its id. The gathered
    // map says which runs must answer.
    const QStringList keys = runsByEntity.keys();
    std::vector<double> lookups;
    qsizetype found = 0;
    constexpr int lookupCount = 200;
    for (int i = 0; i < lookupCount; ++i) {
        const QString &key = keys.at((i * 7919) % keys.size());
        QList<int> hits;
        timer.restart();
        for (int run = 0; run < runs; ++run) {
            if (indices[run].entity(key))
                hits.append(run);
        }
        lookups.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!expectDone(hits == runsByEntity.value(key),
                        QStringLiteral("the runs that name %1: %2 found, %3 expected")
                            .arg(key)
                            .arg(hits.size())
                            .arg(runsByEntity.value(key).size())))
            break;
        found += hits.size();
    }

    std::printf("%s\n", qPrintable(machineLoad()));
    std::printf("research index, %d runs: build every index from the stored texts %.1f ms median of 5 passes "
                "(%.1f to %.1f ms, %.3f ms per run), gather %lld entities %.1f ms; build total %.1f ms (goal "
                "200 ms)\n",
                runs, buildEach, *std::min_element(passes.begin(), passes.end()),
                *std::max_element(passes.begin(), passes.end()), buildEach / runs, qlonglong(keys.size()),
                gather, buildEach + gather);
    std::printf(
        "research index from parsed trees, as a finished result builds it: %.1f ms (%.3f ms per run)\n",
        buildFromTrees, buildFromTrees / runs);
    std::printf("look-up of one entity in the indices of all %d runs: median %.4f ms over %d (goal 1 ms), "
                "%lld hits in all\n",
                runs, median(lookups), lookupCount, qlonglong(found));
    return benchExitStatus();
}
