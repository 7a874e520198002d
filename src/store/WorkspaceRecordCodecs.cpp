/*
 * Maps five record types to database rows. For each type, table() names the table and its columns,
 * bind() streams a record's fields into a query and read() takes them back from a result row. The
 * three are tied together only by position: the nth column name, the nth bound value and the nth
 * next() must mean the same field. A new column therefore has to go into the same place in all
 * three, and into the table's schema as well.
 */
#include "store/RecordCodec.h"
#include "store/StorageValues.h"
#include "store/StoredRecords.h"

namespace lirn {

using namespace storage;

// The description is built on the first call and lives until the program ends, so the reference
// stays valid. The closing list names the three record types whose tables refer to CanvasBoard
// through boardID, declared ON DELETE CASCADE; the other record types leave that list empty.
const RecordTable &RecordTraits<CanvasBoard>::table() {
    static const RecordTable table{
        RecordType::canvasBoard,
        QStringLiteral("CanvasBoard"),
        {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("subtitle"), QStringLiteral("iconName"),
         QStringLiteral("createdAt"), QStringLiteral("updatedAt"), QStringLiteral("viewportX"),
         QStringLiteral("viewportY"), QStringLiteral("zoomScale"), QStringLiteral("tldrawSnapshotJSON"),
         QStringLiteral("researchHistory"), QStringLiteral("cachedItemCount")},
        {RecordType::canvasNode, RecordType::canvasZone, RecordType::canvasEdge}};
    return table;
}

// Twelve values go in for the twelve names in table(). The snapshot and the history use the
// optional helpers because theirs are the only columns of this table that accept NULL.
void RecordTraits<CanvasBoard>::bind(QSqlQuery &query, const CanvasBoard &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.name) << text(r.subtitle) << text(r.iconName)
                        << date(r.createdAt) << date(r.updatedAt) << r.viewportX << r.viewportY << r.zoomScale
                        << optionalText(r.tldrawSnapshotJSON) << optionalBytes(r.researchHistory)
                        << r.cachedItemCount;
}

// The query is const here, so read() cannot step it: the caller must already have placed it on a
// row.
CanvasBoard RecordTraits<CanvasBoard>::read(const QSqlQuery &query) {
    // Each next() stands in a statement of its own, which fixes the order of the calls. As
    // arguments of one function call they could run in any order, and columns would land in the
    // wrong fields.
    ColumnReader c(query);
    CanvasBoard r;
    r.id = toUuid(c.next());
    r.name = c.next().toString();
    r.subtitle = c.next().toString();
    r.iconName = c.next().toString();
    r.createdAt = toDate(c.next());
    r.updatedAt = toDate(c.next());
    // Three doubles in a row: swapping two of these lines would still compile and run, and only
    // the loaded values would show it.
    r.viewportX = c.next().toDouble();
    r.viewportY = c.next().toDouble();
    r.zoomScale = c.next().toDouble();
    r.tldrawSnapshotJSON = toOptionalText(c.next());
    r.researchHistory = toOptionalBytes(c.next());
    r.cachedItemCount = c.next().toLongLong();
    return r;
}

// Twenty columns, with the owning board last. The closing list is empty: in the workspace schema
// no table has a foreign key to CanvasNode, not even CanvasEdge.
const RecordTable &RecordTraits<CanvasNode>::table() {
    static const RecordTable table{RecordType::canvasNode,
                                   QStringLiteral("CanvasNode"),
                                   {QStringLiteral("id"),
                                    QStringLiteral("kindRaw"),
                                    QStringLiteral("title"),
                                    QStringLiteral("subtitle"),
                                    QStringLiteral("notes"),
                                    QStringLiteral("musicKitID"),
                                    QStringLiteral("artworkURLString"),
                                    QStringLiteral("accentHex"),
                                    QStringLiteral("albumTitle"),
                                    QStringLiteral("releaseYear"),
                                    QStringLiteral("durationSeconds"),
                                    QStringLiteral("genreNamesCSV"),
                                    QStringLiteral("isAIGenerated"),
                                    QStringLiteral("x"),
                                    QStringLiteral("y"),
                                    QStringLiteral("width"),
                                    QStringLiteral("height"),
                                    QStringLiteral("zIndex"),
                                    QStringLiteral("createdAt"),
                                    QStringLiteral("boardID")},
                                   {}};
    return table;
}

// Required and nullable columns are mixed here, so the helper has to match the column: text() for
// one declared NOT NULL, optionalText() for one that may be NULL. Position, size and zIndex go
// unconverted into REAL columns.
void RecordTraits<CanvasNode>::bind(QSqlQuery &query, const CanvasNode &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.kindRaw) << text(r.title) << text(r.subtitle) << text(r.notes)
                        << optionalText(r.musicKitID) << optionalText(r.artworkURLString) << text(r.accentHex)
                        << optionalText(r.albumTitle) << optionalInteger(r.releaseYear)
                        << optionalReal(r.durationSeconds) << text(r.genreNamesCSV)
                        << boolean(r.isAIGenerated) << r.x << r.y << r.width << r.height << r.zIndex
                        << date(r.createdAt) << optionalUuid(r.boardID);
}

CanvasNode RecordTraits<CanvasNode>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    CanvasNode r;
    r.id = toUuid(c.next());
    r.kindRaw = c.next().toString();
    r.title = c.next().toString();
    r.subtitle = c.next().toString();
    r.notes = c.next().toString();
    r.musicKitID = toOptionalText(c.next());
    r.artworkURLString = toOptionalText(c.next());
    r.accentHex = c.next().toString();
    r.albumTitle = toOptionalText(c.next());
    r.releaseYear = toOptionalInteger(c.next());
    r.durationSeconds = toOptionalReal(c.next());
    r.genreNamesCSV = c.next().toString();
    r.isAIGenerated = c.next().toBool();
    r.x = c.next().toDouble();
    r.y = c.next().toDouble();
    r.width = c.next().toDouble();
    r.height = c.next().toDouble();
    r.zIndex = c.next().toDouble();
    r.createdAt = toDate(c.next());
    // A NULL here gives a node that belongs to no board; deleting a board does not cascade to such
    // a row.
    r.boardID = toOptionalUuid(c.next());
    return r;
}

const RecordTable &RecordTraits<CanvasZone>::table() {
    static const RecordTable table{RecordType::canvasZone,
                                   QStringLiteral("CanvasZone"),
                                   {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("subtitle"),
                                    QStringLiteral("colorHex"), QStringLiteral("x"), QStringLiteral("y"),
                                    QStringLiteral("width"), QStringLiteral("height"),
                                    QStringLiteral("createdAt"), QStringLiteral("boardID")},
                                   {}};
    return table;
}

// The four doubles must keep the order of the column list, as the compiler cannot catch a swap. By
// position, x is the 5th of the ten columns, height the 8th and boardID the 10th.
void RecordTraits<CanvasZone>::bind(QSqlQuery &query, const CanvasZone &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.title) << text(r.subtitle) << text(r.colorHex) << r.x << r.y
                        << r.width << r.height << date(r.createdAt) << optionalUuid(r.boardID);
}

CanvasZone RecordTraits<CanvasZone>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    CanvasZone r;
    r.id = toUuid(c.next());
    r.title = c.next().toString();
    r.subtitle = c.next().toString();
    r.colorHex = c.next().toString();
    r.x = c.next().toDouble();
    r.y = c.next().toDouble();
    r.width = c.next().toDouble();
    r.height = c.next().toDouble();
    r.createdAt = toDate(c.next());
    r.boardID = toOptionalUuid(c.next());
    return r;
}

const RecordTable &RecordTraits<CanvasEdge>::table() {
    static const RecordTable table{RecordType::canvasEdge,
                                   QStringLiteral("CanvasEdge"),
                                   {QStringLiteral("id"), QStringLiteral("sourceNodeID"),
                                    QStringLiteral("targetNodeID"), QStringLiteral("label"),
                                    QStringLiteral("isAIGenerated"), QStringLiteral("createdAt"),
                                    QStringLiteral("boardID")},
                                   {}};
    return table;
}

// Both node IDs are required while the board is optional. In the schema only boardID is a foreign
// key, so the database does not check that the two nodes exist.
void RecordTraits<CanvasEdge>::bind(QSqlQuery &query, const CanvasEdge &r) {
    ColumnBinder(query) << uuid(r.id) << uuid(r.sourceNodeID) << uuid(r.targetNodeID) << text(r.label)
                        << boolean(r.isAIGenerated) << date(r.createdAt) << optionalUuid(r.boardID);
}

CanvasEdge RecordTraits<CanvasEdge>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    CanvasEdge r;
    r.id = toUuid(c.next());
    // Source before target: both are read the same way, so exchanging these two lines would
    // silently reverse each edge.
    r.sourceNodeID = toUuid(c.next());
    r.targetNodeID = toUuid(c.next());
    r.label = c.next().toString();
    r.isAIGenerated = c.next().toBool();
    r.createdAt = toDate(c.next());
    r.boardID = toOptionalUuid(c.next());
    return r;
}

// This table has no boardID, so its rows stand apart from the boards and outlive the deletion of
// one.
const RecordTable &RecordTraits<AxisPoleEmbedding>::table() {
    static const RecordTable table{RecordType::axisPoleEmbedding,
                                   QStringLiteral("AxisPoleEmbedding"),
                                   {QStringLiteral("id"), QStringLiteral("phraseKey"),
                                    QStringLiteral("phrase"), QStringLiteral("modelName"),
                                    QStringLiteral("dimensions"), QStringLiteral("vectorData"),
                                    QStringLiteral("updatedAt")},
                                   {}};
    return table;
}

// The count and the blob are written as given. Neither is derived from the other here, so whoever
// fills the record has to keep them in step.
void RecordTraits<AxisPoleEmbedding>::bind(QSqlQuery &query, const AxisPoleEmbedding &r) {
    ColumnBinder(query) << uuid(r.id) << text(r.phraseKey) << text(r.phrase) << text(r.modelName)
                        << r.dimensions << bytes(r.vectorData) << date(r.updatedAt);
}

AxisPoleEmbedding RecordTraits<AxisPoleEmbedding>::read(const QSqlQuery &query) {
    ColumnReader c(query);
    AxisPoleEmbedding r;
    r.id = toUuid(c.next());
    r.phraseKey = c.next().toString();
    r.phrase = c.next().toString();
    r.modelName = c.next().toString();
    r.dimensions = c.next().toLongLong();
    // The bytes are not measured against dimensions here. A caller that hands both to
    // decodeFloatVector gets an empty list when the bytes are too few, as with 3 dimensions and 8
    // bytes.
    r.vectorData = c.next().toByteArray();
    r.updatedAt = toDate(c.next());
    return r;
}

} // namespace lirn
