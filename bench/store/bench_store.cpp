// Prints how fast the store saves evidence compared with a bare prepared insert, and how
// fast evidence is scored and ranked. Goals: store within 1.5x of the bare insert; ranking
// 20,000 statements over 2,000 artists in under 20 ms on one core.

#include "store/ScoredInfluence.h"
#include "store/StorageValues.h"
#include "store/StoreContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace lirn;

namespace {

constexpr int kRows = 10'000;
constexpr int kRuns = 9;
constexpr int kRankingRuns = 25;

QList<InfluenceEvidence> makeRows(int count) {
    QList<InfluenceEvidence> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        InfluenceEvidenceInit init;
        init.subjectArtist = QStringLiteral("Subject %1").arg(i % 50);
        init.influencedArtist = QStringLiteral("Influence %1").arg(i % 2000);
        init.artistWork = QStringLiteral("Work %1").arg(i % 300);
        init.speaker = QStringLiteral("Speaker %1").arg(i % 40);
        init.quote = QStringLiteral("A quote of moderate length, number %1, about a record.").arg(i);
        init.context = QStringLiteral("Interview");
        init.sourceURL =
            QStringLiteral("https://www.site%1.example.com/articles/%2?utm_source=x").arg(i % 97).arg(i);
        init.sourceTitle = QStringLiteral("Headline %1").arg(i);
        init.publisher = QStringLiteral("Publisher %1").arg(i % 30);
        init.publishedAt = QStringLiteral("1999");
        init.mediaType = i % 3 ? QStringLiteral("written") : QStringLiteral("video");
        init.directness = i % 2 ? QStringLiteral("direct_quote") : QStringLiteral("clear_paraphrase");
        InfluenceEvidence row(init);
        row.authors = QStringList{QStringLiteral("Writer %1").arg(i % 20)};
        row.researchID = QStringLiteral("research-%1").arg(i % 100);
        rows.append(row);
    }
    return rows;
}

double storeSave(const QString &path, const QList<InfluenceEvidence> &rows) {
    auto opened = StoreContext::open(path, StoreSchema::knowledge());
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().message()));
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    for (const InfluenceEvidence &row : rows)
        (*opened)->insert(row);
    StoreResult<void> saved = (*opened)->save();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!saved)
        std::fprintf(stderr, "%s\n", qPrintable(saved.error().message()));
    return ms;
}

// The same rows through one prepared statement in one transaction, on a file with the same schema.
double rawInsert(const QString &path, const QList<InfluenceEvidence> &rows) {
    { auto created = StoreContext::open(path, StoreSchema::knowledge()); }
    double ms = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO InfluenceEvidence VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        using namespace storage;
        for (const InfluenceEvidence &r : rows) {
            int i = 0;
            for (const QVariant &value : {uuid(r.id),
                                          text(r.subjectArtist),
                                          text(r.subjectArtistNormalized),
                                          text(r.influencedArtist),
                                          text(r.influencedArtistNormalized),
                                          optionalText(r.artistWork),
                                          optionalText(r.subjectWork),
                                          optionalText(r.subjectKind),
                                          text(r.relationTypeRaw),
                                          text(r.speaker),
                                          text(r.quote),
                                          text(r.context),
                                          text(r.sourceURL),
                                          text(r.canonicalSourceURL),
                                          text(r.sourceHost),
                                          text(r.sourceTitle),
                                          optionalTextList(r.authors),
                                          optionalText(r.locator),
                                          optionalText(r.researchID),
                                          text(r.publisher),
                                          optionalText(r.publishedAt),
                                          text(r.mediaType),
                                          text(r.directness),
                                          date(r.discoveredAt)})
                query.bindValue(i++, value);
            if (!query.exec())
                std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        }
        query.finish();
        db.commit();
        ms = double(timer.nsecsElapsed()) / 1e6;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ms;
}

QList<EvidenceDTO> makeStatements() {
    QList<EvidenceDTO> statements;
    const QList<InfluenceEvidence> rows = makeRows(20'000);
    statements.reserve(rows.size());
    for (const InfluenceEvidence &row : rows)
        statements.append(row.dto());
    return statements;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void benchSave() {
    const QList<InfluenceEvidence> rows = makeRows(kRows);

    QList<double> store;
    QList<double> raw;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        // Alternate the order so that neither side always runs on a warm cache.
        if (run % 2 == 0) {
            store.append(storeSave(dir.filePath(QStringLiteral("store.sqlite")), rows));
            raw.append(rawInsert(dir.filePath(QStringLiteral("raw.sqlite")), rows));
        } else {
            raw.append(rawInsert(dir.filePath(QStringLiteral("raw.sqlite")), rows));
            store.append(storeSave(dir.filePath(QStringLiteral("store.sqlite")), rows));
        }
    }
    const double storeMs = median(store);
    const double rawMs = median(raw);
    std::printf("save of %d new evidence rows (median of %d runs)\n", kRows, kRuns);
    std::printf("  store insert + save      %8.2f ms\n", storeMs);
    std::printf("  raw prepared insert      %8.2f ms\n", rawMs);
    std::printf("  ratio store / raw        %8.2f   (goal <= 1.50)\n", storeMs / rawMs);
}

void benchRanking() {
    const QList<EvidenceDTO> statements = makeStatements();
    QList<double> ranking;
    qsizetype groups = 0;
    for (int run = 0; run < kRankingRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<ScoredInfluence> ranked = rankInfluences(statements, 5000);
        ranking.append(double(timer.nsecsElapsed()) / 1e6);
        groups = ranked.size();
    }
    std::printf("scoring and ranking %lld statements into %lld artists (median of %d runs)\n",
                qlonglong(statements.size()), qlonglong(groups), kRankingRuns);
    std::printf("  rankInfluences           %8.2f ms median, %.2f ms best   (goal < 20 ms)\n",
                median(ranking), *std::min_element(ranking.cbegin(), ranking.cend()));
}

} // namespace

// "save" or "ranking" runs only that part (handy under a profiler); no argument runs both.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.contains(QStringLiteral("save")))
        benchSave();
    if (args.isEmpty() || args.contains(QStringLiteral("ranking")))
        benchRanking();
    return 0;
}
