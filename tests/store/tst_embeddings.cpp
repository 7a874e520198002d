/*
 * Tests how embedding vectors are packed, checked, computed with and fetched from the store. Most
 * tests work on values in memory; the last opens a store file, fills it with usable and unusable
 * rows, and fetches them back through fetchCachedMusicEmbeddings(). Meanwhile EmbeddingQueryLog
 * hooks into that store's SQLite connection and notes the number of bound values per query, so the
 * test can check the batches as well as the result. The log needs the store opened before it is
 * made and still open when it is destroyed.
 */
#include "store/EmbeddingCache.h"
#include "store/SemanticLensPreset.h"
#include "store/StoreContext.h"
#include "store/VectorMath.h"

#include "support/TempXdg.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

#include <limits>

using namespace lirn;

class EmbeddingsTest : public QObject {
    Q_OBJECT
private slots:
    void decodeFloatVector_data();
    void decodeFloatVector();
    void rowMatches();
    void vectorArithmetic();
    void poleKey();
    void lensPresetJson();
    void cachedEmbeddingsAcrossBatches();
};

static QByteArray packed(const QList<float> &values) {
    return encodeFloatVector(values);
}

// Records, through SQLite's own statement trace, how many values each read of the embeddings
// table bound: one entry per query the store really ran.
class EmbeddingQueryLog {
public:
    EmbeddingQueryLog() {
        const QStringList names = QSqlDatabase::connectionNames();
        Q_ASSERT(names.size() == 1); // the one store this test opens
        // The variant holds an sqlite3 pointer, so data() points at that pointer and is read
        // through once more. Passing false to database() keeps the lookup from opening the
        // connection itself.
        const QVariant handle = QSqlDatabase::database(names.first(), false).driver()->handle();
        m_database = *static_cast<sqlite3 *const *>(handle.data());
        // SQLite hands this back to traced() at each call, so the log must stay at its address
        // until the destructor takes the hook off.
        sqlite3_trace_v2(m_database, SQLITE_TRACE_STMT, &EmbeddingQueryLog::traced, this);
    }
    ~EmbeddingQueryLog() { sqlite3_trace_v2(m_database, 0, nullptr, nullptr); }
    QList<int> boundPerQuery;

private:
    // SQLite calls this as a plain function, hence static with the log passed as context. For
    // SQLITE_TRACE_STMT the third argument is the prepared statement that is starting to run.
    static int traced(unsigned, void *context, void *statement, void *) {
        auto *log = static_cast<EmbeddingQueryLog *>(context);
        auto *prepared = static_cast<sqlite3_stmt *>(statement);
        const QByteArray sql(sqlite3_sql(prepared));
        if (sql.startsWith("SELECT") && sql.contains("MusicEmbedding"))
            log->boundPerQuery.append(sqlite3_bind_parameter_count(prepared));
        return 0;
    }
    sqlite3 *m_database = nullptr;
};

// For the two huge counts, size arithmetic in 64 bits would mislead: 0x4000000000000001 times 4
// wraps to 4 and the largest count times 4 to -4, both below the 8 bytes supplied. Such a count
// must give an empty list and not a read past the end.
void EmbeddingsTest::decodeFloatVector_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QList<float>>("expected");
    QTest::newRow("count 0") << packed({1, 2}) << qint64(0) << QList<float>();
    QTest::newRow("count -1") << packed({1, 2}) << qint64(-1) << QList<float>();
    QTest::newRow("too few bytes") << packed({1, 2, 3}) << qint64(4) << QList<float>();
    // A corrupt stored count whose product with 4 wraps around to a small number.
    QTest::newRow("count wrapping when multiplied")
        << packed({1, 2}) << qint64(0x4000000000000001) << QList<float>();
    QTest::newRow("largest count") << packed({1, 2}) << std::numeric_limits<qint64>::max() << QList<float>();
    QTest::newRow("extra bytes ignored") << packed({1, 2, 3, 4, 5}) << qint64(4) << QList<float>{1, 2, 3, 4};
    // Little-endian IEEE-754: 1.0f is 00 00 80 3f.
    QTest::newRow("byte form") << QByteArray::fromHex("0000803f000000c0") << qint64(2) << QList<float>{1, -2};
}

void EmbeddingsTest::decodeFloatVector() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, count);
    QFETCH(QList<float>, expected);
    QCOMPARE(lirn::decodeFloatVector(bytes, count), expected);
}

void EmbeddingsTest::rowMatches() {
    MusicEmbedding row(QStringLiteral("k"), QString(), QStringLiteral("song"), QString(), QString(),
                       QStringLiteral("gemini-embedding"), {1, 2, 3, 4}, false, false);
    QCOMPARE(row.dimensions, 4);
    QCOMPARE(row.vectorData.size(), 16);
    QVERIFY(row.matches(QStringLiteral("gemini-embedding"), 4));
    QVERIFY(!row.matches(QStringLiteral("Gemini-Embedding"), 4));
    QVERIFY(!row.matches(QStringLiteral("gemini-embedding"), 3));
    // Times 4 this wraps to 16, the row's real byte length, and its low 32 bits are 4, the row's
    // dimensions, so only a full-width comparison turns it down.
    QVERIFY(!row.matches(QStringLiteral("gemini-embedding"), qint64(0x4000000000000004)));
    // Now there are 20 bytes for four dimensions: matches() refuses the row, yet vector() still
    // reads the first four values.
    row.vectorData.append(packed({5}));
    QVERIFY(!row.matches(QStringLiteral("gemini-embedding"), 4)); // the length must be exact
    QCOMPARE(row.vector().size(), 4);
    row.dimensions = 0;
    QVERIFY(row.vector().isEmpty());
}

void EmbeddingsTest::vectorArithmetic() {
    QCOMPARE(l2Normalized({3, 4}), (QList<float>{0.6f, 0.8f}));
    // A vector of length zero has no direction, and dividing by its length would give NaN, so it
    // comes back as it was; the 1e-9 vector below is short enough to be treated the same way.
    QCOMPARE(l2Normalized({0, 0}), (QList<float>{0, 0}));
    QCOMPARE(l2Normalized({}), QList<float>());
    QCOMPARE(l2Normalized({1e-9f, 0}), (QList<float>{1e-9f, 0}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(std::isnan(l2Normalized({nan, 1}).first()));
    // Both operations stop at the shorter list: the 3 has no partner here, leaving 1 - 1 and 2 -
    // 1, and the dot product below is 1 * 4 + 2 * 5 = 14.
    QCOMPARE(vectorDifference({1, 2, 3}, {1, 1}), (QList<float>{0, 1}));
    QCOMPARE(vectorDifference({}, {1}), QList<float>());
    QCOMPARE(dotProduct({1, 2, 3}, {4, 5}), 14.0f);
    QCOMPARE(dotProduct({}, {1}), 0.0f);
    // Each product is 0.25 and the sums up to 250 are exact in a float, so the order of adding
    // cannot change the result.
    QList<float> big(1000, 0.5f);
    QCOMPARE(dotProduct(big, big), 250.0f);
}

void EmbeddingsTest::poleKey() {
    const AxisPoleEmbedding pole(QStringLiteral("  Warm Analog\n"), QStringLiteral("m"), {1, 2});
    QCOMPARE(pole.phraseKey, QStringLiteral("warm analog"));
    QCOMPARE(pole.phrase, QStringLiteral("  Warm Analog\n"));
    QCOMPARE(pole.vector(), (QList<float>{1, 2}));
    QVERIFY(!pole.id.isNull());
}

void EmbeddingsTest::lensPresetJson() {
    SemanticLensPreset preset{QStringLiteral("id1"),
                              QStringLiteral("Mood"),
                              QStringLiteral("calm"),
                              QStringLiteral("wild"),
                              QStringLiteral("old"),
                              QStringLiteral("new"),
                              QStringLiteral("calm music"),
                              QStringLiteral("wild music"),
                              QStringLiteral("old music"),
                              QStringLiteral("new music"),
                              false};
    const QByteArray json = preset.toJson();
    // QJsonObject sorts its keys, so this start shows that toJson() writes them in an order of its
    // own.
    QVERIFY(json.startsWith(R"({"id":"id1","name":"Mood","leftLabel":)"));
    QVERIFY(json.endsWith(R"("topPrompt":"new music","isPCA":false})"));
    const QByteArray list = SemanticLensPreset::listToJson({preset, preset});
    QCOMPARE(SemanticLensPreset::listFromJson(list), (QList<SemanticLensPreset>{preset, preset}));
    QCOMPARE(qHash(preset), qHash(SemanticLensPreset(preset)));

    QJsonObject object = QJsonDocument::fromJson(json).object();
    object.insert(QLatin1String("extra"), 1);
    QCOMPARE(SemanticLensPreset::fromJson(object), preset);
    object.remove(QLatin1String("isPCA"));
    QVERIFY(!SemanticLensPreset::fromJson(object));
    object.insert(QLatin1String("isPCA"), QStringLiteral("true"));
    QVERIFY(!SemanticLensPreset::fromJson(object));
    // One bad element fails the whole list.
    QVERIFY(!SemanticLensPreset::listFromJson("[" + json + R"(,{"id":"x"}])"));
    QVERIFY(!SemanticLensPreset::listFromJson("{}"));
}

void EmbeddingsTest::cachedEmbeddingsAcrossBatches() {
    test::TempXdg xdg;
    auto opened = StoreContext::open(xdg.dataHome() + QStringLiteral("/k.store"), StoreSchema::knowledge());
    QVERIFY(opened);
    StoreContext &store = **opened;
    const QString model = QStringLiteral("model");
    QSet<QString> keys;
    // Of the 1201 keys, those divisible by 3 get a usable row: 0 to 1200 in steps of 3, which
    // makes 401.
    for (int i = 0; i < 1201; ++i) {
        const QString key = QStringLiteral("song|%1").arg(i);
        keys.insert(key);
        if (i % 3 == 0) // every third card is cached
            store.insert(MusicEmbedding(key, QString(), QStringLiteral("song"), QString(), QString(), model,
                                        {float(i), 1}, false, false));
    }
    // Rows that must not be handed out: another model, another size, a short byte block.
    store.insert(MusicEmbedding(QStringLiteral("song|1"), QString(), QString(), QString(), QString(),
                                QStringLiteral("Model"), {1, 1}, false, false));
    // Keys 1, 2 and 4 are not multiples of 3, so they have no usable row and can turn up in the
    // result only if a bad one is let through.
    store.insert(MusicEmbedding(QStringLiteral("song|2"), QString(), QString(), QString(), QString(), model,
                                {1, 1, 1}, false, false));
    MusicEmbedding shortRow(QStringLiteral("song|4"), QString(), QString(), QString(), QString(), model,
                            {1, 1}, false, false);
    shortRow.vectorData.chop(1);
    store.insert(shortRow);
    // A second usable row for one key: the one read last replaces the first.
    store.insert(MusicEmbedding(QStringLiteral("song|0"), QString(), QString(), QString(), QString(), model,
                                {-7, -7}, false, false));
    QVERIFY(store.save());

    EmbeddingQueryLog log;
    auto vectors = fetchCachedMusicEmbeddings(keys, model, 2, store);
    QVERIFY(vectors);
    // The 1201 keys go out in batches of 500, the last with the remaining 201; the bound values
    // add up to the keys alone, so the model is not bound with them.
    QCOMPARE(log.boundPerQuery, (QList<int>{500, 500, 201}));
    QCOMPARE(vectors->size(), 401);
    QCOMPARE(vectors->value(QStringLiteral("song|1200")), (QList<float>{1200, 1}));
    QCOMPARE(vectors->value(QStringLiteral("song|0")), (QList<float>{-7, -7}));
    QVERIFY(!vectors->contains(QStringLiteral("song|1")) && !vectors->contains(QStringLiteral("song|2")) &&
            !vectors->contains(QStringLiteral("song|4")));

    // Exactly full batches, one key over, and no keys at all (no query).
    const auto firstKeys = [&keys](qsizetype n) {
        // A QSet has no fixed order, so the keys are sorted to pick the same ones on each run; n
        // must not exceed the number of keys.
        QList<QString> sorted = keys.values();
        std::sort(sorted.begin(), sorted.end());
        return QSet<QString>(sorted.cbegin(), sorted.cbegin() + n);
    };
    // The log adds up across calls, so it is emptied before each fetch whose batches are checked.
    log.boundPerQuery.clear();
    QVERIFY(fetchCachedMusicEmbeddings(firstKeys(500), model, 2, store));
    QCOMPARE(log.boundPerQuery, QList<int>{500});
    log.boundPerQuery.clear();
    QVERIFY(fetchCachedMusicEmbeddings(firstKeys(501), model, 2, store));
    QCOMPARE(log.boundPerQuery, (QList<int>{500, 1}));
    log.boundPerQuery.clear();
    QVERIFY(fetchCachedMusicEmbeddings({}, model, 2, store)->isEmpty());
    QVERIFY(log.boundPerQuery.isEmpty());
}

QTEST_GUILESS_MAIN(EmbeddingsTest)
#include "tst_embeddings.moc"
