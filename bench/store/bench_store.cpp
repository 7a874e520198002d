// Prints how fast the store saves and fetches evidence beside its raw peers, a bare prepared
// statement through Qt SQL and through SQLite's C API, and how fast evidence is scored and
// ranked. Goals: store within 1.1x of the bare insert; ranking 20,000 statements over 2,000
// artists in under 10 ms on one core. A goal missed is printed; the run fails only when a save,
// a fetch or the ranking did not do its work or gave the wrong count.

#include "store/ScoredInfluence.h"
#include "store/StorageValues.h"
#include "store/StoreContext.h"
#include "support/BenchCheck.h"
#include "support/MachineLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace lirn;
using namespace lirn::bench;

namespace {

constexpr int kRows = 10'000;
constexpr int kFetchRows = 20'000;
constexpr int kRuns = 9;
constexpr int kRankingRuns = 25;
// Rankings counted under callgrind: few, as it runs some fifty times slower.
constexpr int kCountedRankings = 3;
constexpr qsizetype kRankedArtists = 2000;
constexpr int kRankingLimit = 5000;
constexpr int kAppRankingLimit = 12;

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
        workNotDone(opened.error().message());
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    for (const InfluenceEvidence &row : rows)
        (*opened)->insert(row);
    StoreResult<void> saved = (*opened)->save();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!saved)
        workNotDone(saved.error().message());
    return ms;
}

const char *const kInsertSQL =
    "INSERT INTO InfluenceEvidence VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Half of the rows: makeRows alternates the directness.
const char *const kSelectSQL = "SELECT * FROM InfluenceEvidence WHERE directness = ?";

// A row's values as the store keeps them, in column order.
QVariantList storedValues(const InfluenceEvidence &r) {
    using namespace storage;
    return {uuid(r.id),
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
            date(r.discoveredAt)};
}

// A row read back from its values in column order, the way a hand-written reader would.
InfluenceEvidence rowFromValues(const auto &value) {
    using namespace storage;
    InfluenceEvidence r;
    int i = 0;
    r.id = toUuid(value(i++));
    for (QString *field :
         {&r.subjectArtist, &r.subjectArtistNormalized, &r.influencedArtist, &r.influencedArtistNormalized})
        *field = value(i++).toString();
    for (std::optional<QString> *field : {&r.artistWork, &r.subjectWork, &r.subjectKind})
        *field = toOptionalText(value(i++));
    for (QString *field : {&r.relationTypeRaw, &r.speaker, &r.quote, &r.context, &r.sourceURL,
                           &r.canonicalSourceURL, &r.sourceHost, &r.sourceTitle})
        *field = value(i++).toString();
    r.authors = toOptionalTextList(value(i++));
    r.locator = toOptionalText(value(i++));
    r.researchID = toOptionalText(value(i++));
    r.publisher = value(i++).toString();
    r.publishedAt = toOptionalText(value(i++));
    r.mediaType = value(i++).toString();
    r.directness = value(i++).toString();
    r.discoveredAt = toDate(value(i++));
    return r;
}

// The raw peers run on a file made by the store, so the schema and indexes are the same.
void createStore(const QString &path) {
    auto created = StoreContext::open(path, StoreSchema::knowledge());
    if (!created)
        workNotDone(created.error().message());
}

// One Qt SQL connection with the store's journal settings, closed when it goes.
class QtConnection {
public:
    explicit QtConnection(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        if (!db.open())
            workNotDone(db.lastError().text());
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    ~QtConnection() { QSqlDatabase::removeDatabase(QStringLiteral("raw")); }
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("raw")); }
};

// One SQLite connection through the C API with the same settings.
class CConnection {
public:
    explicit CConnection(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            workNotDone(QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    }
    ~CConnection() { sqlite3_close(m_db); }
    sqlite3 *db() const { return m_db; }

    sqlite3_stmt *prepare(const char *sql) const {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            workNotDone(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return statement;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Binds a value in its stored form; texts as UTF-16, as Qt's driver does.
void bindValue(sqlite3_stmt *statement, int column, const QVariant &value) {
    if (value.isNull())
        sqlite3_bind_null(statement, column);
    else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        sqlite3_bind_text16(statement, column, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    } else
        sqlite3_bind_int64(statement, column, value.toLongLong());
}

QVariant columnValue(sqlite3_stmt *statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    default: {
        const void *units = sqlite3_column_text16(statement, column);
        return QString(static_cast<const QChar *>(units), sqlite3_column_bytes16(statement, column) / 2);
    }
    }
}

// The same rows through one prepared statement in one transaction, through Qt SQL.
double rawQtInsert(const QString &path, const QList<InfluenceEvidence> &rows) {
    createStore(path);
    QtConnection connection(path);
    QSqlDatabase db = connection.db();
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kInsertSQL));
    QElapsedTimer timer;
    timer.start();
    db.transaction();
    for (const InfluenceEvidence &r : rows) {
        int i = 0;
        for (const QVariant &value : storedValues(r))
            query.bindValue(i++, value);
        if (!query.exec())
            workNotDone(query.lastError().text());
    }
    query.finish();
    if (!db.commit())
        workNotDone(db.lastError().text());
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same through SQLite's C API.
double rawCInsert(const QString &path, const QList<InfluenceEvidence> &rows) {
    createStore(path);
    CConnection connection(path);
    sqlite3_stmt *statement = connection.prepare(kInsertSQL);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(connection.db(), "BEGIN", nullptr, nullptr, nullptr);
    for (const InfluenceEvidence &r : rows) {
        int i = 1;
        for (const QVariant &value : storedValues(r))
            bindValue(statement, i++, value);
        if (sqlite3_step(statement) != SQLITE_DONE)
            workNotDone(QString::fromUtf8(sqlite3_errmsg(connection.db())));
        sqlite3_reset(statement);
    }
    if (sqlite3_exec(connection.db(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        workNotDone(QString::fromUtf8(sqlite3_errmsg(connection.db())));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_finalize(statement);
    return ms;
}

// Fetches: the store's, then a plain SELECT of the same rows through Qt SQL and the C API,
// each read into the same records. Each runs once before it is timed, on its own connection,
// so that every side reads from a warm page cache.
// The time of the second of two runs of a fetch; `found` is how many rows it read.
double secondRunMs(const std::function<QList<InfluenceEvidence>()> &fetch, qsizetype &found) {
    double ms = 0;
    for (int pass = 0; pass < 2; ++pass) {
        QElapsedTimer timer;
        timer.start();
        const QList<InfluenceEvidence> rows = fetch();
        ms = double(timer.nsecsElapsed()) / 1e6;
        found = rows.size();
    }
    return ms;
}

double storeFetch(const QString &path, qsizetype &found) {
    auto opened = StoreContext::open(path, StoreSchema::knowledge());
    if (!opened) {
        workNotDone(opened.error().message());
        return -1;
    }
    FetchDescriptor descriptor;
    descriptor.where = {Condition::equal(QStringLiteral("directness"), QStringLiteral("direct_quote"))};
    return secondRunMs(
        [&] {
            auto fetched = (*opened)->fetch<InfluenceEvidence>(descriptor);
            if (!fetched)
                workNotDone(fetched.error().message());
            return fetched.valueOr({});
        },
        found);
}

double rawQtFetch(const QString &path, qsizetype &found) {
    QtConnection connection(path);
    return secondRunMs(
        [&] {
            QSqlQuery query(connection.db());
            query.setForwardOnly(true);
            query.prepare(QString::fromLatin1(kSelectSQL));
            query.bindValue(0, QStringLiteral("direct_quote"));
            if (!query.exec())
                workNotDone(query.lastError().text());
            QList<InfluenceEvidence> rows;
            while (query.next())
                rows.append(rowFromValues([&query](int column) { return query.value(column); }));
            return rows;
        },
        found);
}

double rawCFetch(const QString &path, qsizetype &found) {
    CConnection connection(path);
    return secondRunMs(
        [&] {
            sqlite3_stmt *statement = connection.prepare(kSelectSQL);
            bindValue(statement, 1, QStringLiteral("direct_quote"));
            QList<InfluenceEvidence> rows;
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.append(
                    rowFromValues([statement](int column) { return columnValue(statement, column); }));
            sqlite3_finalize(statement);
            return rows;
        },
        found);
}

QList<EvidenceDTO> makeStatements() {
    QList<EvidenceDTO> statements;
    const QList<InfluenceEvidence> rows = makeRows(20'000);
    statements.reserve(rows.size());
    for (const InfluenceEvidence &row : rows)
        statements.append(row.dto());
    return statements;
}

// The rows a save left in the file, read back through SQLite's C API.
void expectStoredRows(const QString &path, const char *side, qsizetype expected) {
    CConnection connection(path);
    sqlite3_stmt *statement = connection.prepare("SELECT COUNT(*) FROM InfluenceEvidence");
    const qint64 stored =
        statement && sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    expectCount(stored, expected, QStringLiteral("rows stored by the %1").arg(QLatin1String(side)));
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void benchSave() {
    const QList<InfluenceEvidence> rows = makeRows(kRows);

    QList<double> store, rawQt, rawC;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        if (!expectDone(dir.isValid(), QStringLiteral("no temporary folder for the stores")))
            return;
        // Rotate the order so that no side always runs on a warm cache.
        const std::function<void()> sides[] = {
            [&] { store.append(storeSave(dir.filePath(QStringLiteral("store.sqlite")), rows)); },
            [&] { rawQt.append(rawQtInsert(dir.filePath(QStringLiteral("qt.sqlite")), rows)); },
            [&] { rawC.append(rawCInsert(dir.filePath(QStringLiteral("c.sqlite")), rows)); }};
        for (int side = 0; side < 3; ++side)
            sides[(run + side) % 3]();
        expectStoredRows(dir.filePath(QStringLiteral("store.sqlite")), "store", rows.size());
        expectStoredRows(dir.filePath(QStringLiteral("qt.sqlite")), "raw Qt SQL insert", rows.size());
        expectStoredRows(dir.filePath(QStringLiteral("c.sqlite")), "raw SQLite C API insert", rows.size());
    }
    const double storeMs = median(store);
    std::printf("save of %d new evidence rows (median of %d runs, %s)\n", kRows, kRuns,
                qPrintable(machineLoad()));
    std::printf("  store insert + save      %8.2f ms\n", storeMs);
    std::printf("  raw Qt SQL insert        %8.2f ms   store / raw %.2f (goal <= 1.1)\n", median(rawQt),
                storeMs / median(rawQt));
    std::printf("  raw SQLite C API insert  %8.2f ms   store / raw %.2f\n", median(rawC),
                storeMs / median(rawC));
}

void benchFetch() {
    QTemporaryDir dir;
    if (!expectDone(dir.isValid(), QStringLiteral("no temporary folder for the store")))
        return;
    const QString path = dir.filePath(QStringLiteral("fetch.sqlite"));
    if (storeSave(path, makeRows(kFetchRows)) < 0)
        return;
    expectStoredRows(path, "store", kFetchRows);
    QList<double> store, rawQt, rawC;
    qsizetype found[3] = {};
    for (int run = 0; run < kRuns; ++run) {
        const std::function<void()> sides[] = {[&] { store.append(storeFetch(path, found[0])); },
                                               [&] { rawQt.append(rawQtFetch(path, found[1])); },
                                               [&] { rawC.append(rawCFetch(path, found[2])); }};
        for (int side = 0; side < 3; ++side)
            sides[(run + side) % 3]();
    }
    // makeRows alternates the directness: half of the rows are direct quotes.
    expectCount(found[0], kFetchRows / 2, QStringLiteral("rows of the store fetch"));
    expectCount(found[1], kFetchRows / 2, QStringLiteral("rows of the raw Qt SQL SELECT"));
    expectCount(found[2], kFetchRows / 2, QStringLiteral("rows of the raw SQLite C API SELECT"));
    const double storeMs = median(store);
    std::printf("fetch of %lld of %d rows into records (median of %d runs)\n", qlonglong(found[0]),
                kFetchRows, kRuns);
    std::printf("  store fetch              %8.2f ms\n", storeMs);
    std::printf("  raw Qt SQL SELECT        %8.2f ms   store / raw %.2f\n", median(rawQt),
                storeMs / median(rawQt));
    std::printf("  raw SQLite C API SELECT  %8.2f ms   store / raw %.2f\n", median(rawC),
                storeMs / median(rawC));
}

// CPU time of the calling thread, so that a busy machine inflates the figures less.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Ranks the statements `runs` times, keeping the best `limit`; the timer and the clock, when
// given, see each run.
void rankRuns(const QList<EvidenceDTO> &statements, int runs, QList<double> *wallMs, QList<double> *cpuMs,
              int limit = kRankingLimit) {
    qsizetype groups = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        const QList<ScoredInfluence> ranked = rankInfluences(statements, limit);
        if (wallMs)
            wallMs->append(double(timer.nsecsElapsed()) / 1e6);
        if (cpuMs)
            cpuMs->append(threadCpuMs() - cpuStart);
        groups = ranked.size();
    }
    // makeRows names 2,000 influenced artists, each under one subject.
    expectCount(groups, std::min<qsizetype>(kRankedArtists, limit), QStringLiteral("artists ranked"));
}

// Instructions per ranking, which a busy machine does not sway: this program runs itself under
// callgrind, counting only inside the ranking. Skipped, and said so, without valgrind.
void benchRankingInstructions(int limit) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("  instructions per call    not counted: valgrind is not installed\n");
        return;
    }
    QTemporaryDir dir;
    if (!expectDone(dir.isValid(), QStringLiteral("no temporary folder for the instruction count")))
        return;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess counted;
    counted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    counted.start(valgrind,
                  {QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                   QStringLiteral("--callgrind-out-file=") + out, QStringLiteral("--collect-atstart=no"),
                   QStringLiteral("--toggle-collect=lirn::rankInfluences*"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("ranking-counted"),
                   QString::number(limit)});
    if (!expectDone(counted.waitForFinished(-1) && counted.exitStatus() == QProcess::NormalExit &&
                        counted.exitCode() == 0,
                    QStringLiteral("the ranking under callgrind: %1").arg(counted.errorString())))
        return;
    // The counts' file ends with the total of every event counted, instructions first.
    QFile file(out);
    qlonglong instructions = 0;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("totals:") || line.startsWith("summary:"))
                instructions = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    if (!expectDone(instructions > 0, QStringLiteral("no instruction count in %1").arg(out)))
        return;
    std::printf("  instructions per call    %8.1f M (callgrind, mean of %d, best %d)%s\n",
                double(instructions) / kCountedRankings / 1e6, kCountedRankings, limit,
                limit == kRankingLimit ? "   (goal <= 20 M)" : "");
}

void benchRanking() {
    const QList<EvidenceDTO> statements = makeStatements();
    QList<double> ranking, cpu;
    rankRuns(statements, kRankingRuns, &ranking, &cpu);
    std::printf("scoring and ranking %lld statements into %lld artists (median of %d runs, %s)\n",
                qlonglong(statements.size()), kRankedArtists, kRankingRuns, qPrintable(machineLoad()));
    std::printf(
        "  rankInfluences           %8.2f ms median, %.2f ms best; CPU median %.2f ms   (goal < 10 ms)\n",
        median(ranking), *std::min_element(ranking.cbegin(), ranking.cend()), median(cpu));
    // The app keeps a dozen influences at most, so most groups are never built into one.
    QList<double> best, bestCpu;
    rankRuns(statements, kRankingRuns, &best, &bestCpu, kAppRankingLimit);
    std::printf("  best %d, as the app asks  %6.2f ms median; CPU median %.2f ms\n", kAppRankingLimit,
                median(best), median(bestCpu));
    benchRankingInstructions(kRankingLimit);
    benchRankingInstructions(kAppRankingLimit);
}

} // namespace

// "save", "fetch" or "ranking" runs only that part (handy under a profiler); no argument runs all.
// "ranking-counted LIMIT" only ranks, a few times, for the run under callgrind.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.first() == QStringLiteral("ranking-counted")) {
        rankRuns(makeStatements(), kCountedRankings, nullptr, nullptr, args.at(1).toInt());
        return benchExitStatus();
    }
    if (args.isEmpty() || args.contains(QStringLiteral("save")))
        benchSave();
    if (args.isEmpty() || args.contains(QStringLiteral("fetch")))
        benchFetch();
    if (args.isEmpty() || args.contains(QStringLiteral("ranking")))
        benchRanking();
    return benchExitStatus();
}
