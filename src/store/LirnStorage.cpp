#include "store/LirnStorage.h"

#include "store/ImportKnowledgeOnce.h"
#include "store/StoreContext.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lirn {

namespace {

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

LirnStorage::~LirnStorage() = default;

StoreResult<std::unique_ptr<LirnStorage>> LirnStorage::open(const QString &dataHome) {
    const QString knowledgeDir = knowledgeFolder(dataHome);
    const QString legacyDir = legacyKnowledgeFolder(dataHome);

    // Once the knowledge folder exists the legacy one is never looked at again; a failed move
    // leaves it where it was and start-up goes on with a new knowledge store.
    if (!QFileInfo::exists(knowledgeDir) && QFileInfo::exists(legacyDir)) {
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

    if (*markers == 0) {
        if (StoreResult<void> imported = importKnowledgeOnce(**workspace, **knowledge); !imported)
            return imported.error();
    }
    return std::unique_ptr<LirnStorage>(new LirnStorage(std::move(*workspace), std::move(*knowledge)));
}

bool LirnStorage::resetLocalData() {
    StoreContext &workspace = *m_workspace;
    workspace.removeAll<CanvasEdge>();
    workspace.removeAll<CanvasNode>();
    workspace.removeAll<CanvasZone>();
    workspace.removeAll<CanvasBoard>();
    workspace.removeAll<InfluenceEvidence>();
    workspace.removeAll<MusicEmbedding>();
    workspace.removeAll<AxisPoleEmbedding>();
    const bool workspaceSaved = workspace.save().ok();
    if (!workspaceSaved)
        workspace.discardChanges();

    StoreContext &knowledge = *m_knowledge;
    knowledge.removeAll<InfluenceEvidence>();
    knowledge.removeAll<MusicEmbedding>();
    knowledge.removeAll<KnowledgeImport>();
    knowledge.removeAll<FindingOrigin>();
    const bool knowledgeSaved = knowledge.save().ok();
    if (!knowledgeSaved)
        knowledge.discardChanges();
    return workspaceSaved && knowledgeSaved;
}

} // namespace lirn
