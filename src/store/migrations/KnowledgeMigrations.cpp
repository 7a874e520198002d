/*
 * Holds the SQL that builds the knowledge store, as one numbered step with its statements in
 * order. The evidence and music embedding statements come from functions so that step 1 of the
 * workspace store can list the same text; changing one of them therefore changes a step in both
 * stores.
 */
#include "store/migrations/StoreMigrations.h"

namespace lirn::migrations {

// The pointer refers to a string literal, so it stays valid and is not freed. A raw string ends at
// the first closing parenthesis directly followed by a double quote, so SQL holding that pair
// would need a custom delimiter.
const char *evidenceTable() {
    return R"(CREATE TABLE "InfluenceEvidence" (
        "id" TEXT PRIMARY KEY NOT NULL,
        "subjectArtist" TEXT NOT NULL,
        "subjectArtistNormalized" TEXT NOT NULL,
        "influencedArtist" TEXT NOT NULL,
        "influencedArtistNormalized" TEXT NOT NULL,
        "artistWork" TEXT,
        "subjectWork" TEXT,
        "subjectKind" TEXT,
        "relationTypeRaw" TEXT NOT NULL,
        "speaker" TEXT NOT NULL,
        "quote" TEXT NOT NULL,
        "context" TEXT NOT NULL,
        "sourceURL" TEXT NOT NULL,
        "canonicalSourceURL" TEXT NOT NULL,
        "sourceHost" TEXT NOT NULL,
        "sourceTitle" TEXT NOT NULL,
        "authors" TEXT,
        "locator" TEXT,
        "researchID" TEXT,
        "publisher" TEXT NOT NULL,
        "publishedAt" TEXT,
        "mediaType" TEXT NOT NULL,
        "directness" TEXT NOT NULL,
        "discoveredAt" INTEGER NOT NULL))";
}

// Only lookups on the normalized column gain from this index, not those on subjectArtist.
const char *evidenceSubjectIndex() {
    return R"(CREATE INDEX "InfluenceEvidence_subject" ON "InfluenceEvidence"("subjectArtistNormalized"))";
}

const char *evidenceInfluencedIndex() {
    return R"(CREATE INDEX "InfluenceEvidence_influenced" ON "InfluenceEvidence"("influencedArtistNormalized"))";
}

const char *musicEmbeddingTable() {
    return R"(CREATE TABLE "MusicEmbedding" (
        "id" TEXT PRIMARY KEY NOT NULL,
        "cacheKey" TEXT NOT NULL,
        "musicKitID" TEXT NOT NULL,
        "kindRaw" TEXT NOT NULL,
        "title" TEXT NOT NULL,
        "subtitle" TEXT NOT NULL,
        "modelName" TEXT NOT NULL,
        "dimensions" INTEGER NOT NULL,
        "vectorData" BLOB NOT NULL,
        "includedArtwork" INTEGER NOT NULL,
        "includedAudio" INTEGER NOT NULL,
        "updatedAt" INTEGER NOT NULL))";
}

// Not UNIQUE: the database accepts several rows with the same cacheKey, so keeping one per key is
// up to the writing code.
const char *musicEmbeddingKeyIndex() {
    return R"(CREATE INDEX "MusicEmbedding_cacheKey" ON "MusicEmbedding"("cacheKey"))";
}

// The knowledge store's schema steps, in order; released steps are never edited.
QList<StoreMigration> knowledge() {
    // Each index follows its own table, which has to exist by then.
    return {
        {1,
         schemaVersionCode(1, 0, 0),
         {
             evidenceTable(),
             evidenceSubjectIndex(),
             evidenceInfluencedIndex(),
             musicEmbeddingTable(),
             musicEmbeddingKeyIndex(),
             R"(CREATE TABLE "KnowledgeImport" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "completed" INTEGER NOT NULL))",
             R"(CREATE TABLE "FindingOrigin" (
                "id" TEXT PRIMARY KEY NOT NULL,
                "findingID" TEXT NOT NULL,
                "provider" TEXT NOT NULL,
                "model" TEXT NOT NULL,
                "method" TEXT NOT NULL,
                "remote" INTEGER NOT NULL))",
             R"(CREATE INDEX "FindingOrigin_findingID" ON "FindingOrigin"("findingID"))",
         }},
    };
}

} // namespace lirn::migrations
