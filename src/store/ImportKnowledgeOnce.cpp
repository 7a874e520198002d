#include "store/ImportKnowledgeOnce.h"

#include "store/StoreContext.h"

#include "core/Clock.h"

#include <QSet>

namespace lirn {

InfluenceEvidence copyEvidenceForImport(const InfluenceEvidence &row) {
    InfluenceEvidenceInit init;
    init.id = row.id;
    init.subjectArtist = row.subjectArtist;
    init.influencedArtist = row.influencedArtist;
    init.artistWork = row.artistWork;
    init.subjectWork = row.subjectWork;
    init.speaker = row.speaker;
    init.quote = row.quote;
    init.context = row.context;
    init.sourceURL = row.sourceURL;
    init.sourceTitle = row.sourceTitle;
    init.publisher = row.publisher;
    init.publishedAt = row.publishedAt;
    init.mediaType = row.mediaType;
    init.directness = row.directness;
    init.discoveredAt = row.discoveredAt;
    InfluenceEvidence copy(init);
    // The relation text is kept as found, also when it is no known relation.
    copy.relationTypeRaw = row.relationTypeRaw;
    copy.subjectKind = row.subjectKind;
    copy.authors = row.authors;
    copy.locator = row.locator;
    copy.researchID = row.researchID;
    return copy;
}

namespace {

template <class T> StoreResult<QSet<QUuid>> storedIDs(StoreContext &context) {
    StoreResult<QList<T>> rows = context.fetch<T>();
    if (!rows)
        return rows.error();
    QSet<QUuid> ids;
    for (const T &row : std::as_const(*rows))
        ids.insert(row.id);
    return ids;
}

} // namespace

StoreResult<void> importKnowledgeOnce(StoreContext &source, StoreContext &target) {
    StoreResult<QList<InfluenceEvidence>> evidence = source.fetch<InfluenceEvidence>();
    if (!evidence)
        return evidence.error();
    StoreResult<QSet<QUuid>> heldEvidence = storedIDs<InfluenceEvidence>(target);
    if (!heldEvidence)
        return heldEvidence.error();
    StoreResult<QList<MusicEmbedding>> embeddings = source.fetch<MusicEmbedding>();
    if (!embeddings)
        return embeddings.error();
    StoreResult<QSet<QUuid>> heldEmbeddings = storedIDs<MusicEmbedding>(target);
    if (!heldEmbeddings)
        return heldEmbeddings.error();

    // A save that failed before, or a reset that emptied only part of the target, must not
    // leave two rows with one id: what the target already holds stays as it is.
    for (const InfluenceEvidence &row : std::as_const(*evidence)) {
        if (!heldEvidence->contains(row.id))
            target.insert(copyEvidenceForImport(row));
    }
    for (const MusicEmbedding &row : std::as_const(*embeddings)) {
        if (!heldEmbeddings->contains(row.id))
            target.insert(row);
    }
    target.insert(KnowledgeImport{QUuid::createUuid(), Clock::now()});

    StoreResult<void> saved = target.save();
    if (!saved)
        target.discardChanges();
    return saved;
}

} // namespace lirn
