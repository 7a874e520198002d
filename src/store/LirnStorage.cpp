/*
 * Works out where the two stores lie, opens them, and empties them on reset. Opening prepares the
 * folders, opens the knowledge store and then the workspace, and fills the first from the second
 * when it holds no import marker. The reset deletes that marker too, so the next opening runs the
 * import again; it empties the workspace first so that this import finds nothing to bring back.
 */
#include "store/LirnStorage.h"

#include "store/ImportKnowledgeOnce.h"
#include "store/StoreContext.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lirn {

namespace {

// An existing folder counts as success. A plain file at the path fails both tests, and the failure
// carries the path in the platform's own notation.
StoreResult<void> makeFolder(const QString &path) {
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return {};
    return StoreFailure{StoreError::folderUnavailable,
                        QStringLiteral("(%1)").arg(QDir::toNativeSeparators(path))};
}

} // namespace

QString LirnStorage::standardDataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString LirnStorage::knowledgeFolder(const QString &dataHome) {
    return dataHome + QStringLiteral("/Lirn/Knowledge");
}

QString LirnStorage::knowledgeStorePath(const QString &dataHome) {
    return knowledgeFolder(dataHome) + QStringLiteral("/Knowledge.store");
}

QString LirnStorage::legacyKnowledgeFolder(const QString &dataHome) {
    return dataHome + QStringLiteral("/Quillet/Knowledge");
}

QString LirnStorage::workspaceStorePath(const QString &dataHome) {
    return dataHome + QStringLiteral("/Lirn/default.store");
}

LirnStorage::LirnStorage(std::unique_ptr<StoreContext> workspace, std::unique_ptr<StoreContext> knowledge)
    : m_workspace(std::move(workspace)), m_knowledge(std::move(knowledge)) {}

// Defined here because the header only declares StoreContext, and unique_ptr needs the complete
// type to delete it.
LirnStorage::~LirnStorage() = default;

StoreResult<std::unique_ptr<LirnStorage>> LirnStorage::open(const QString &dataHome) {
    const QString knowledgeDir = knowledgeFolder(dataHome);
    const QString legacyDir = legacyKnowledgeFolder(dataHome);

    // Once the knowledge folder exists the legacy one is never looked at again; a failed move
    // leaves it where it was and start-up goes on with a new knowledge store.
    if (!QFileInfo::exists(knowledgeDir) && QFileInfo::exists(legacyDir)) {
        // The rename needs the parent folder to exist but the target not to, so just "<data
        // home>/Lirn" is made here.
        if (StoreResult<void> parent = makeFolder(QFileInfo(knowledgeDir).path()); !parent)
            return parent.error();
        QDir().rename(legacyDir, knowledgeDir);
    }
    if (StoreResult<void> folder = makeFolder(knowledgeDir); !folder)
        return folder.error();

    StoreResult<std::unique_ptr<StoreContext>> knowledge =
        StoreContext::open(knowledgeStorePath(dataHome), StoreSchema::knowledge());
    if (!knowledge)
        return knowledge.error();
    // Counted before the workspace is opened, so a knowledge store that cannot be read ends the
    // start-up early.
    StoreResult<qint64> markers = (*knowledge)->count<KnowledgeImport>();
    if (!markers)
        return markers.error();

    const QString workspacePath = workspaceStorePath(dataHome);
    if (StoreResult<void> folder = makeFolder(QFileInfo(workspacePath).path()); !folder)
        return folder.error();
    StoreResult<std::unique_ptr<StoreContext>> workspace =
        StoreContext::open(workspacePath, StoreSchema::workspace());
    if (!workspace)
        return workspace.error();

    // The marker is saved together with the copied rows, so a failed import leaves the count at
    // zero and the next opening tries again.
    if (*markers == 0) {
        if (StoreResult<void> imported = importKnowledgeOnce(**workspace, **knowledge); !imported)
            return imported.error();
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<LirnStorage>(new LirnStorage(std::move(*workspace), std::move(*knowledge)));
}

namespace {

/// Deletes all records of one kind in a save of their own; the kind's text when that failed.
template <class T> std::optional<QString> removeAllOf(StoreContext &store, const QString &what) {
    store.removeAll<T>();
    if (store.save().ok())
        return std::nullopt;
    // Without this the failed deletion would stay staged and go into the save of the next kind.
    store.discardChanges();
    return what;
}

} // namespace

QStringList LirnStorage::resetLocalData() {
    QStringList failed;
    const auto note = [&failed](std::optional<QString> failure) {
        if (failure)
            failed.append(*failure);
    };
    StoreContext &workspace = *m_workspace;
    // Connections go first and boards last, each in its own save: a run cut short between saves
    // leaves boards without contents, not contents without a board.
    note(removeAllOf<CanvasEdge>(workspace, QStringLiteral("Connections on your boards")));
    note(removeAllOf<CanvasNode>(workspace, QStringLiteral("Cards on your boards")));
    note(removeAllOf<CanvasZone>(workspace, QStringLiteral("Sections on your boards")));
    note(removeAllOf<CanvasBoard>(workspace, QStringLiteral("Your boards")));
    note(removeAllOf<InfluenceEvidence>(workspace, QStringLiteral("Research evidence of your boards")));
    note(removeAllOf<MusicEmbedding>(workspace, QStringLiteral("Sonic map data of your boards")));
    note(removeAllOf<AxisPoleEmbedding>(workspace, QStringLiteral("Sonic map lenses of your boards")));

    StoreContext &knowledge = *m_knowledge;
    note(removeAllOf<InfluenceEvidence>(knowledge, QStringLiteral("The research cache")));
    note(removeAllOf<MusicEmbedding>(knowledge, QStringLiteral("The sonic map cache")));
    // Once this is gone, evidence or embeddings that could not be removed from the workspace above
    // would be copied in again at the next opening.
    note(removeAllOf<KnowledgeImport>(knowledge, QStringLiteral("The knowledge import record")));
    note(removeAllOf<FindingOrigin>(knowledge, QStringLiteral("The origins of research findings")));

    // Deleted rows would still be readable in the files (free pages, the write-ahead log)
    // until SQLite happened to reuse the space.
    if (!workspace.eraseDeletedRecords())
        failed.append(QStringLiteral("Traces of your deleted boards (%1)").arg(workspace.filePath()));
    // Runs even if the workspace file could not be rebuilt, so one failure does not hold up the
    // other store.
    if (!knowledge.eraseDeletedRecords())
        failed.append(QStringLiteral("Traces of your deleted research (%1)").arg(knowledge.filePath()));
    return failed;
}

} // namespace lirn
