/*
 * Builds the step list for the workspace store: the canvas board with its nodes, zones and edges,
 * the axis pole embeddings, and the evidence and music embedding tables that the knowledge store
 * declares too. The canvas and axis pole tables have the columns that the RecordTraits table()
 * lists name, so a column added or renamed on one side has to follow on the other. Their nullable
 * columns are the ones the codecs bind with the optional helpers.
 */
#include "store/migrations/StoreMigrations.h"

namespace lirn::migrations {

// The workspace store's schema steps, in order. A step is never edited once released:
// a change to the tables is a new step with a higher number and version.
QList<StoreMigration> workspace() {
    // CanvasBoard comes before the three tables that reference it, and each index comes after its
    // table. Deleting a board row also deletes its nodes, zones and edges through ON DELETE
    // CASCADE, provided the connection enforces foreign keys; the boardID indexes let the database
    // find those rows without scanning each table. A row whose boardID is NULL belongs to no board
    // and is left alone. The node IDs of an edge have no REFERENCES clause, so deleting a node
    // does not cascade to its edges.
    return {
        {1,
         schemaVersionCode(1, 0, 0),
         {
             R"(CREATE TABLE "CanvasBoard" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "name" TEXT NOT NULL,
                "subtitle" TEXT NOT NULL,
                "iconName" TEXT NOT NULL,
                "createdAt" INTEGER NOT NULL,
                "updatedAt" INTEGER NOT NULL,
                "viewportX" REAL NOT NULL,
                "viewportY" REAL NOT NULL,
                "zoomScale" REAL NOT NULL,
                "tldrawSnapshotJSON" TEXT,
                "researchHistory" BLOB,
                "cachedItemCount" INTEGER NOT NULL DEFAULT 0))",
             R"(CREATE TABLE "CanvasNode" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "kindRaw" TEXT NOT NULL,
                "title" TEXT NOT NULL,
                "subtitle" TEXT NOT NULL,
                "notes" TEXT NOT NULL,
                "musicKitID" TEXT,
                "artworkURLString" TEXT,
                "accentHex" TEXT NOT NULL,
                "albumTitle" TEXT,
                "releaseYear" INTEGER,
                "durationSeconds" REAL,
                "genreNamesCSV" TEXT NOT NULL,
                "isAIGenerated" INTEGER NOT NULL,
                "x" REAL NOT NULL,
                "y" REAL NOT NULL,
                "width" REAL NOT NULL,
                "height" REAL NOT NULL,
                "zIndex" REAL NOT NULL,
                "createdAt" INTEGER NOT NULL,
                "boardID" TEXT REFERENCES "CanvasBoard"("id") ON DELETE CASCADE))",
             R"(CREATE INDEX "CanvasNode_boardID" ON "CanvasNode"("boardID"))",
             R"(CREATE TABLE "CanvasZone" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "title" TEXT NOT NULL,
                "subtitle" TEXT NOT NULL,
                "colorHex" TEXT NOT NULL,
                "x" REAL NOT NULL,
                "y" REAL NOT NULL,
                "width" REAL NOT NULL,
                "height" REAL NOT NULL,
                "createdAt" INTEGER NOT NULL,
                "boardID" TEXT REFERENCES "CanvasBoard"("id") ON DELETE CASCADE))",
             R"(CREATE INDEX "CanvasZone_boardID" ON "CanvasZone"("boardID"))",
             R"(CREATE TABLE "CanvasEdge" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "sourceNodeID" TEXT NOT NULL,
                "targetNodeID" TEXT NOT NULL,
                "label" TEXT NOT NULL,
                "isAIGenerated" INTEGER NOT NULL,
                "createdAt" INTEGER NOT NULL,
                "boardID" TEXT REFERENCES "CanvasBoard"("id") ON DELETE CASCADE))",
             R"(CREATE INDEX "CanvasEdge_boardID" ON "CanvasEdge"("boardID"))",
             evidenceTable(),
             evidenceSubjectIndex(),
             evidenceInfluencedIndex(),
             musicEmbeddingTable(),
             musicEmbeddingKeyIndex(),
             R"(CREATE TABLE "AxisPoleEmbedding" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "phraseKey" TEXT NOT NULL,
                "phrase" TEXT NOT NULL,
                "modelName" TEXT NOT NULL,
                "dimensions" INTEGER NOT NULL,
                "vectorData" BLOB NOT NULL,
                "updatedAt" INTEGER NOT NULL))",
             R"(CREATE INDEX "AxisPoleEmbedding_phraseKey" ON "AxisPoleEmbedding"("phraseKey"))",
         }},
    };
}

} // namespace lirn::migrations
