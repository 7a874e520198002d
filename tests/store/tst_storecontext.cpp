/*
 * Tests StoreContext on a real file in a temporary data directory that is renewed for each test.
 * Records are staged with insert(), update() or remove(), and reach the file only through save(),
 * so most tests follow the path of staging, saving and fetching. Some close the context and open
 * the file again, to prove that a value came from disk. Others look at the signals sent after a
 * save, at the error returned when something is refused, or at the schema version, which they
 * access through a separate SQLite connection.
 */
#include "store/BoardContent.h"
#include "store/StoreContext.h"

#include "support/TempXdg.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace lirn;

class StoreContextTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before and cleanup() after each test function, so no test sees the
    // records of another.
    void init();
    void cleanup();
    void everyRecordRoundTrips();
    void fetchFiltersSortsAndPages();
    void unknownFieldsAndForeignRecordsAreRefused();
    void deletingABoardDeletesItsNativeRecords();
    void failedSaveWritesNothingAndKeepsChangesStaged();
    void discardingAfterAMarkKeepsEarlierChanges();
    void updateAndDelete();
    void changeSignalsFollowSuccessfulSaves();
    void schemaVersionIsRecorded();
    void newerFileIsRefused();
    void boardUntouchedCountsNativeRecords();

private:
    // Opens the same path throughout one test, so a second call reads what the first context
    // saved.
    std::unique_ptr<StoreContext> openWorkspace();
    // Owns the temporary directories. The contexts are local to the test functions and are
    // therefore closed before cleanup() resets this.
    std::unique_ptr<test::TempXdg> m_xdg;
};

void StoreContextTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
}
void StoreContextTest::cleanup() {
    m_xdg.reset();
}

// Returns null on failure after logging the reason. QVERIFY cannot be used here, as it returns
// without a value, so callers check the pointer themselves.
std::unique_ptr<StoreContext> StoreContextTest::openWorkspace() {
    StoreResult<std::unique_ptr<StoreContext>> opened =
        StoreContext::open(m_xdg->dataHome() + QStringLiteral("/w.store"), StoreSchema::workspace());
    if (!opened)
        qWarning() << opened.error().message();
    return opened ? std::move(*opened) : nullptr;
}

static CanvasBoard sampleBoard(const QString &name) {
    CanvasBoard board(name, QStringLiteral("sub"), QStringLiteral("music.note"));
    // The 123 milliseconds would expose a store that keeps whole seconds, and the later updatedAt
    // would expose two swapped columns.
    board.createdAt = QDateTime::fromMSecsSinceEpoch(1'600'000'000'123, Qt::UTC);
    board.updatedAt = board.createdAt.addSecs(60);
    return board;
}

void StoreContextTest::everyRecordRoundTrips() {
    // Every field survives a save and a fetch from a reopened file, optionals both ways.
    CanvasBoard board = sampleBoard(QStringLiteral("Round"));
    board.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1"})");
    board.researchHistory = QByteArray("", 0); // present but empty must not read back absent
    board.cachedItemCount = 7;
    board.viewportX = -3.5;

    CanvasNodeInit init;
    init.kind = CanvasNodeKind::album;
    init.title = QStringLiteral("Tïtle");
    init.musicKitID = QStringLiteral("l.123");
    init.accentHex = QStringLiteral("#F5737E");
    init.releaseYear = 1971;
    init.durationSeconds = 201.5;
    init.genreNames = {QStringLiteral("Rock")};
    init.isAIGenerated = true;
    init.x = 12.25;
    CanvasNode node(init);
    node.boardID = board.id;
    // Both nodes come from the same init, so they share the title and can be told apart only by
    // id. This one stays without a board, to read back its absent boardID.
    CanvasNode loose(init); // no board, no optionals
    loose.musicKitID.reset();
    loose.releaseYear.reset();
    loose.durationSeconds.reset();

    CanvasZone zone(QStringLiteral("Z"), QString(), QStringLiteral("#000000"), 1, 2, 3, 4, board.id);
    CanvasEdge edge(node.id, loose.id, QStringLiteral("shaped"), true, board.id);

    InfluenceEvidenceInit evidenceInit;
    evidenceInit.subjectArtist = QStringLiteral("Subject");
    evidenceInit.influencedArtist = QStringLiteral("Influence");
    evidenceInit.artistWork = QStringLiteral("Work");
    evidenceInit.sourceURL = QStringLiteral("https://www.example.com/a/");
    evidenceInit.discoveredAt = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    InfluenceEvidence evidence(evidenceInit);
    // The first author contains a comma on purpose: a list stored as comma-joined text would come
    // back with three authors instead of two.
    evidence.authors = QStringList{QStringLiteral("A, B"), QStringLiteral("C")};
    evidence.researchID = QStringLiteral("r1");

    // 1.5 and -2.0 have exact binary forms, as has 0.25 below, so the vectors can be compared for
    // equality.
    MusicEmbedding embedding(QStringLiteral("song|1"), QStringLiteral("1"), QStringLiteral("song"),
                             QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("m"), {1.5f, -2.0f},
                             true, false);
    AxisPoleEmbedding pole(QStringLiteral(" Warm "), QStringLiteral("m"), {0.25f});

    {
        // The block ends the first context before the file is opened again, so what is fetched
        // below cannot come from its memory.
        auto store = openWorkspace();
        QVERIFY(store);
        store->insert(board);
        store->insert(node);
        store->insert(loose);
        store->insert(zone);
        store->insert(edge);
        store->insert(evidence);
        store->insert(embedding);
        store->insert(pole);
        StoreResult<void> saved = store->save();
        QVERIFY2(saved.ok(), qPrintable(saved.error().message()));
        QVERIFY(!store->hasChanges());
    }
    auto store = openWorkspace();
    QVERIFY(store);

    auto boards = store->fetch<CanvasBoard>();
    QVERIFY(boards);
    QCOMPARE(boards->size(), 1);
    const CanvasBoard &b = boards->first();
    QCOMPARE(b.id, board.id);
    QCOMPARE(b.name, board.name);
    QCOMPARE(b.subtitle, board.subtitle);
    QCOMPARE(b.iconName, board.iconName);
    QCOMPARE(b.createdAt, board.createdAt);
    QCOMPARE(b.updatedAt, board.updatedAt);
    QCOMPARE(b.viewportX, -3.5);
    // Not set anywhere in this test, so this checks that a default value is stored and read like
    // any other.
    QCOMPARE(b.zoomScale, 1.0);
    QCOMPARE(b.tldrawSnapshotJSON, board.tldrawSnapshotJSON);
    // Checked apart from isEmpty(), because an absent history and an empty one are different
    // states.
    QVERIFY(b.researchHistory.has_value());
    QVERIFY(b.researchHistory->isEmpty());
    QCOMPARE(b.cachedItemCount, 7);

    FetchDescriptor byTitle;
    // Selects by id, whatever the descriptor's name says. A search by title would find both nodes.
    byTitle.where = {Condition::equal(QStringLiteral("id"), node.id)};
    auto nodes = store->fetch<CanvasNode>(byTitle);
    QVERIFY(nodes);
    QCOMPARE(nodes->size(), 1);
    const CanvasNode &n = nodes->first();
    QCOMPARE(n.kindRaw, QStringLiteral("album"));
    QCOMPARE(n.title, node.title);
    QCOMPARE(n.musicKitID, node.musicKitID);
    QVERIFY(!n.artworkURLString);
    QCOMPARE(n.accentHex, node.accentHex);
    QCOMPARE(n.releaseYear, std::optional<qint64>(1971));
    QCOMPARE(n.durationSeconds, std::optional<double>(201.5));
    QCOMPARE(n.genreNamesCSV, QStringLiteral("Rock"));
    QVERIFY(n.isAIGenerated);
    QCOMPARE(n.x, 12.25);
    QCOMPARE(n.width, 192.0);
    QCOMPARE(n.createdAt, node.createdAt);
    QCOMPARE(n.boardID, std::optional<QUuid>(board.id));
    // Two layers are unpacked here: the result tells whether the query worked, the optional inside
    // it whether a record with that id exists.
    auto looseRead = store->fetchOne<CanvasNode>(loose.id);
    QVERIFY(looseRead && looseRead->has_value());
    QVERIFY(!(*looseRead)->boardID && !(*looseRead)->musicKitID && !(*looseRead)->releaseYear &&
            !(*looseRead)->durationSeconds);

    auto zones = store->fetch<CanvasZone>();
    QVERIFY(zones);
    QCOMPARE(zones->first().frame(), zone.frame());
    QCOMPARE(zones->first().colorHex, zone.colorHex);
    QCOMPARE(zones->first().boardID, zone.boardID);
    auto edges = store->fetch<CanvasEdge>();
    QVERIFY(edges);
    QCOMPARE(edges->first().sourceNodeID, node.id);
    QCOMPARE(edges->first().targetNodeID, loose.id);
    QCOMPARE(edges->first().label, edge.label);
    QVERIFY(edges->first().isAIGenerated);

    auto evidenceRows = store->fetch<InfluenceEvidence>();
    QVERIFY(evidenceRows);
    const InfluenceEvidence &e = evidenceRows->first();
    QCOMPARE(e.id, evidence.id);
    // Comparing the two DTOs covers the fields they carry. The fields checked one by one around
    // this line are compared on the record itself.
    QCOMPARE(e.dto(), evidence.dto());
    QCOMPARE(e.subjectArtistNormalized, evidence.subjectArtistNormalized);
    QCOMPARE(e.authors, evidence.authors);
    QVERIFY(!e.locator && !e.subjectKind && !e.subjectWork);
    QCOMPARE(e.discoveredAt, evidence.discoveredAt);

    auto embeddings = store->fetch<MusicEmbedding>();
    QVERIFY(embeddings);
    QCOMPARE(embeddings->first().vector(), QList<float>({1.5f, -2.0f}));
    QVERIFY(embeddings->first().includedArtwork && !embeddings->first().includedAudio);
    // Compared as milliseconds since the epoch, so that only the instant counts and not how the
    // QDateTime expresses its time zone.
    QCOMPARE(embeddings->first().updatedAt.toMSecsSinceEpoch(), embedding.updatedAt.toMSecsSinceEpoch());
    auto poles = store->fetch<AxisPoleEmbedding>();
    QVERIFY(poles);
    // The key is the phrase trimmed and in lower case, while the phrase itself keeps its spaces
    // and its capital.
    QCOMPARE(poles->first().phraseKey, QStringLiteral("warm"));
    QCOMPARE(poles->first().phrase, QStringLiteral(" Warm "));
    QCOMPARE(poles->first().vector(), QList<float>({0.25f}));
}

void StoreContextTest::fetchFiltersSortsAndPages() {
    auto store = openWorkspace();
    QVERIFY(store);
    const QStringList names{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d"),
                            QStringLiteral("b")};
    // The boards go in as c, a, d, b with counts 0 to 3. That order is neither ascending nor
    // descending, so a sort that did nothing would be noticed.
    for (int i = 0; i < names.size(); ++i) {
        CanvasBoard board = sampleBoard(names.at(i));
        board.cachedItemCount = i;
        store->insert(board);
    }
    QVERIFY(store->save());

    const auto namesOf = [](const QList<CanvasBoard> &boards) {
        QStringList result;
        for (const CanvasBoard &board : boards)
            result.append(board.name);
        return result;
    };
    FetchDescriptor sorted;
    // false means descending. Sorted this way the names are d, c, b, a, and skipping one and
    // taking two leaves c and b.
    sorted.sortBy = {{QStringLiteral("name"), false}};
    QCOMPARE(namesOf(store->fetch<CanvasBoard>(sorted).value()), (QStringList{"d", "c", "b", "a"}));
    sorted.limit = 2;
    sorted.offset = 1;
    QCOMPARE(namesOf(store->fetch<CanvasBoard>(sorted).value()), (QStringList{"c", "b"}));

    FetchDescriptor filtered;
    // Conditions are joined with "and": a count of at least 1 leaves a, d and b, and the list of
    // names then drops d.
    filtered.where = {Condition::greaterOrEqual(QStringLiteral("cachedItemCount"), 1),
                      Condition::in(QStringLiteral("name"),
                                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})};
    filtered.sortBy = {{QStringLiteral("name"), true}};
    QCOMPARE(namesOf(store->fetch<CanvasBoard>(filtered).value()), (QStringList{"a", "b"}));
    QCOMPARE(store->count<CanvasBoard>(filtered.where).value(), 2);
    // An empty list of choices matches no record. It must neither fail nor be treated as a missing
    // condition, which would count all four.
    QCOMPARE(store->count<CanvasBoard>({Condition::in(QStringLiteral("name"), {})}).value(), 0);
    QCOMPARE(store->count<CanvasBoard>({Condition::isNull(QStringLiteral("tldrawSnapshotJSON"))}).value(), 4);

    // A value that looks like SQL is only ever a bound value.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    QCOMPARE(store->count<CanvasBoard>({Condition::equal(QStringLiteral("name"), hostile)}).value(), 0);
    QCOMPARE(store->count<CanvasBoard>().value(), 4);
}

void StoreContextTest::unknownFieldsAndForeignRecordsAreRefused() {
    auto store = openWorkspace();
    QVERIFY(store);
    FetchDescriptor bad;
    // Field names become part of the query text and cannot be bound as values, so a name that is
    // not a known field has to be refused before any SQL runs.
    bad.where = {Condition::equal(QStringLiteral("name\" OR 1=1 --"), 1)};
    auto rows = store->fetch<CanvasBoard>(bad);
    QVERIFY(!rows);
    QCOMPARE(rows.error().error, StoreError::unknownField);
    FetchDescriptor badSort;
    badSort.sortBy = {{QStringLiteral("nope"), true}};
    QCOMPARE(store->fetch<CanvasBoard>(badSort).error().error, StoreError::unknownField);

    // The workspace store keeps no import markers.
    QCOMPARE(store->count<KnowledgeImport>().error().error, StoreError::notInSchema);
    // Staging a record of a foreign type raises nothing here. The error comes from save(), so code
    // that inserts has to check the result of the save.
    store->insert(KnowledgeImport{QUuid::createUuid(), QDateTime::currentDateTimeUtc()});
    StoreResult<void> saved = store->save();
    QVERIFY(!saved);
    QCOMPARE(saved.error().error, StoreError::notInSchema);
}

void StoreContextTest::deletingABoardDeletesItsNativeRecords() {
    auto store = openWorkspace();
    QVERIFY(store);
    const CanvasBoard doomed = sampleBoard(QStringLiteral("doomed"));
    const CanvasBoard kept = sampleBoard(QStringLiteral("kept"));
    store->insert(doomed);
    store->insert(kept);
    // Both boards get the same contents, two nodes, a zone and an edge, so a cascade that reached
    // too far would show in the counts of the kept one.
    for (const CanvasBoard *board : {&doomed, &kept}) {
        CanvasNode a{CanvasNodeInit{}};
        CanvasNode b{CanvasNodeInit{}};
        a.boardID = b.boardID = board->id;
        store->insert(a);
        store->insert(b);
        store->insert(CanvasZone(QStringLiteral("z"), QString(), QString(), 0, 0, 1, 1, board->id));
        store->insert(CanvasEdge(a.id, b.id, QStringLiteral("e"), false, board->id));
    }
    QVERIFY(store->save());
    QCOMPARE(nativeContentCounts(*store, doomed.id).value().nodes, 2);
    const NativeContent content = fetchNativeContent(*store, kept.id).value();
    QCOMPARE(content.nodes.size(), 2);
    QCOMPARE(content.zones.size(), 1);
    QCOMPARE(content.edges.size(), 1);
    QCOMPARE(content.edges.first().boardID, std::optional<QUuid>(kept.id));

    // Created after the first save, so it records only the signals of the deletion.
    QSignalSpy changed(store.get(), &StoreContext::recordsChanged);
    store->remove(doomed);
    QVERIFY(store->save());
    const NativeContentCounts gone = nativeContentCounts(*store, doomed.id).value();
    // One sum is enough, as counts cannot be negative: it is 0 only when all three are.
    QCOMPARE(gone.nodes + gone.zones + gone.edges, 0);
    const NativeContentCounts still = nativeContentCounts(*store, kept.id).value();
    QCOMPARE(still.nodes, 2);
    QCOMPARE(still.zones, 1);
    QCOMPARE(still.edges, 1);
    // Counts the nodes of the whole file. Nodes that had merely lost their board would be missed
    // by the counts per board, but would make this 4.
    QCOMPARE(store->count<CanvasNode>().value(), 2);
    // Observers of cards, zones and connections hear of the cascade too.
    QList<RecordType> types;
    for (const QList<QVariant> &call : changed)
        types.append(call.at(0).value<RecordType>());
    QVERIFY(types.contains(RecordType::canvasBoard) && types.contains(RecordType::canvasNode) &&
            types.contains(RecordType::canvasZone) && types.contains(RecordType::canvasEdge));
}

void StoreContextTest::failedSaveWritesNothingAndKeepsChangesStaged() {
    auto store = openWorkspace();
    QVERIFY(store);
    const CanvasBoard first = sampleBoard(QStringLiteral("saved before"));
    store->insert(first);
    QVERIFY(store->save());

    // A valid insert, a change to the saved row, then an insert that breaks the unique id.
    const CanvasBoard fresh = sampleBoard(QStringLiteral("fresh"));
    CanvasBoard renamed = first;
    renamed.name = QStringLiteral("renamed");
    store->insert(fresh);
    store->update(renamed);
    store->insert(first);
    // The spy starts after the successful save, so it must stay empty: a failed save may not
    // announce any change.
    QSignalSpy changed(store.get(), &StoreContext::recordsChanged);
    StoreResult<void> saved = store->save();
    QVERIFY(!saved);
    QCOMPARE(saved.error().error, StoreError::saveFailed);
    QVERIFY(changed.isEmpty());
    // All three changes are still staged, so it is left to the caller to discard them. Another
    // save() without that would meet the same duplicate id.
    QCOMPARE(store->stagedCount(), 3);

    // Nothing of the failed save is visible, the earlier save is intact.
    auto boards = store->fetch<CanvasBoard>();
    QVERIFY(boards);
    QCOMPARE(boards->size(), 1);
    QCOMPARE(boards->first().name, QStringLiteral("saved before"));

    // After discarding, the same context (and its reused statements) saves again.
    store->discardChanges();
    QVERIFY(!store->hasChanges());
    // The same record as in the failed save. Had that save left its row behind, this insert would
    // break on the unique id.
    store->insert(fresh);
    QVERIFY(store->save());
    store.reset();
    store = openWorkspace();
    QVERIFY(store);
    QCOMPARE(store->count<CanvasBoard>().value(), 2);
    // The rename was staged beside the failing insert and discarded with it, so the old name is
    // still in the file.
    QCOMPARE(store->fetchOne<CanvasBoard>(first.id).value()->name, QStringLiteral("saved before"));
}

void StoreContextTest::discardingAfterAMarkKeepsEarlierChanges() {
    auto store = openWorkspace();
    QVERIFY(store);
    const CanvasBoard kept(QStringLiteral("kept"), QString(), QStringLiteral("square.grid.2x2"));
    store->insert(kept);
    // A mark is simply the number of changes staged so far, here 1. It loses its meaning once the
    // staged changes are saved or discarded.
    const qsizetype mark = store->stagedCount();
    store->insert(CanvasBoard(QStringLiteral("taken back"), QString(), QStringLiteral("square.grid.2x2")));
    store->insert(
        CanvasBoard(QStringLiteral("taken back too"), QString(), QStringLiteral("square.grid.2x2")));
    store->discardChangesAfter(mark);
    QCOMPARE(store->stagedCount(), mark);
    // A mark beyond the end, 6 with one change staged, drops nothing.
    store->discardChangesAfter(mark + 5);
    QCOMPARE(store->stagedCount(), mark);
    QVERIFY(store->save());
    const auto boards = store->fetch<CanvasBoard>();
    QVERIFY(boards);
    QCOMPARE(boards->size(), 1);
    QCOMPARE(boards->first().name, QStringLiteral("kept"));
}

void StoreContextTest::updateAndDelete() {
    auto store = openWorkspace();
    QVERIFY(store);
    CanvasBoard board = sampleBoard(QStringLiteral("one"));
    store->insert(board);
    QVERIFY(store->save());
    board.name = QStringLiteral("two");
    board.tldrawSnapshotJSON = QStringLiteral("{}");
    store->update(board);
    QCOMPARE(store->fetchOne<CanvasBoard>(board.id).value()->name, QStringLiteral("one")); // staged only
    QVERIFY(store->save());
    const std::optional<CanvasBoard> read = store->fetchOne<CanvasBoard>(board.id).value();
    QCOMPARE(read->name, QStringLiteral("two"));
    QCOMPARE(read->tldrawSnapshotJSON, std::optional<QString>(QStringLiteral("{}")));

    // Changing a record deleted meanwhile is no error and brings nothing back.
    store->remove<CanvasBoard>(board.id);
    QVERIFY(store->save());
    store->update(board);
    QVERIFY(store->save());
    // The fetch itself succeeds and the optional inside is empty: a missing record is not an
    // error.
    QVERIFY(!store->fetchOne<CanvasBoard>(board.id).value().has_value());

    store->insert(sampleBoard(QStringLiteral("x")));
    store->insert(sampleBoard(QStringLiteral("y")));
    QVERIFY(store->save());
    store->removeAll<CanvasBoard>();
    QVERIFY(store->save());
    QCOMPARE(store->count<CanvasBoard>().value(), 0);
}

void StoreContextTest::changeSignalsFollowSuccessfulSaves() {
    auto store = openWorkspace();
    QVERIFY(store);
    QSignalSpy changed(store.get(), &StoreContext::recordsChanged);
    QSignalSpy saved(store.get(), &StoreContext::saved);
    QSignalSpy written(store.get(), &StoreContext::recordsWritten);
    using IDs = std::optional<QSet<QUuid>>;
    const CanvasBoard a = sampleBoard(QStringLiteral("a"));
    const CanvasBoard b = sampleBoard(QStringLiteral("b"));
    store->insert(a);
    store->insert(b);
    QVERIFY(changed.isEmpty()); // staging alone tells nobody
    QVERIFY(store->save());
    QCOMPARE(changed.size(), 1); // once per record type, not per row
    QCOMPARE(changed.first().at(0).value<RecordType>(), RecordType::canvasBoard);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().at(1).value<IDs>(), IDs(QSet<QUuid>{a.id, b.id}));
    QCOMPARE(saved.size(), 1);
    QVERIFY(store->save()); // nothing staged: silent
    QCOMPARE(saved.size(), 1);

    // A deletion names its record, but not the rows that went with it; a deletion of all names none.
    written.clear();
    store->remove(a);
    QVERIFY(store->save());
    QHash<RecordType, IDs> named;
    for (const QList<QVariant> &call : written)
        named.insert(call.at(0).value<RecordType>(), call.at(1).value<IDs>());
    QCOMPARE(named.value(RecordType::canvasBoard), IDs(QSet<QUuid>{a.id}));
    // Has to come before the comparison below: value() returns an absent set for a missing key
    // too, so that line alone would pass without any signal for nodes. No node was ever inserted
    // here, so the signal comes even when the cascade had nothing to delete.
    QVERIFY(named.contains(RecordType::canvasNode));
    QCOMPARE(named.value(RecordType::canvasNode), IDs());
    written.clear();
    // One save holds a change that can name its record and a deletion that cannot. The absent set
    // must win, or observers would believe that only b was touched.
    store->update(b);
    store->removeAll<CanvasBoard>();
    QVERIFY(store->save());
    QCOMPARE(written.first().at(1).value<IDs>(), IDs());
}

void StoreContextTest::schemaVersionIsRecorded() {
    const QString path = m_xdg->dataHome() + QStringLiteral("/w.store");
    { QVERIFY(openWorkspace()); }
    {
        // A named connection of its own, so the version is read from the file itself and not
        // through StoreContext.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), schemaVersionCode(1, 0, 0));
    }
    // Qt requires that no QSqlDatabase or QSqlQuery still uses the connection when it is removed,
    // hence the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    // Reopening an up-to-date file runs no step again.
    QVERIFY(openWorkspace());
}

void StoreContextTest::newerFileIsRefused() {
    const QString path = m_xdg->dataHome() + QStringLiteral("/w.store");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Opening the path made a new, empty database, so the version number is the only thing in
        // it that can cause the refusal.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 20000")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    // Opened directly and not through openWorkspace(), which would turn the error into a null
    // pointer and lose its code.
    auto opened = StoreContext::open(path, StoreSchema::workspace());
    QVERIFY(!opened);
    QCOMPARE(opened.error().error, StoreError::newerSchema);
}

void StoreContextTest::boardUntouchedCountsNativeRecords() {
    auto store = openWorkspace();
    QVERIFY(store);
    const CanvasBoard board = sampleBoard(QStringLiteral("Board 1"));
    CanvasBoard plain = board;
    // The sample comes with the subtitle "sub", so it is emptied to get a board with nothing but
    // its name filled in.
    plain.subtitle.clear();
    store->insert(plain);
    QVERIFY(store->save());
    QVERIFY(isBoardUntouched(*store, plain, QStringLiteral("Board 1")));
    CanvasNode card{CanvasNodeInit{}};
    card.boardID = plain.id;
    store->insert(card);
    QVERIFY(store->save());
    // plain is the same value as in the first check, so the different answer can come only from
    // the card saved in the store.
    QVERIFY(!isBoardUntouched(*store, plain, QStringLiteral("Board 1")));
}

QTEST_GUILESS_MAIN(StoreContextTest)
#include "tst_storecontext.moc"
