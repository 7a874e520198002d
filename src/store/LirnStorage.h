#pragma once

#include "store/StoreResult.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lirn {

class StoreContext;

/// The two stores, opened once at start-up and kept for the life of the process:
/// the workspace store "<data home>/Lirn/default.store" (boards and their records) and the
/// knowledge store "<data home>/Lirn/Knowledge/Knowledge.store" (evidence, embeddings,
/// import marker, finding provenance).
class LirnStorage {
public:
    /// Opens both stores below the data home: moves a legacy "Quillet/Knowledge" folder into
    /// place once, creates missing folders and files, and copies the workspace's evidence and
    /// embeddings into a knowledge store that has never been filled. Fails with the first error.
    static StoreResult<std::unique_ptr<LirnStorage>> open(const QString &dataHome);

    /// The XDG data home (QStandardPaths::GenericDataLocation).
    static QString standardDataHome();
    static QString knowledgeFolder(const QString &dataHome);
    static QString knowledgeStorePath(const QString &dataHome);
    static QString legacyKnowledgeFolder(const QString &dataHome);
    static QString workspaceStorePath(const QString &dataHome);

    ~LirnStorage();
    LirnStorage(const LirnStorage &) = delete;
    LirnStorage &operator=(const LirnStorage &) = delete;

    /// The log-out reset: deletes every connection, card, zone, board, evidence row and
    /// embedding of the workspace, then every evidence row, embedding, import marker and finding
    /// origin of the knowledge store. Each kind of record is deleted in its own save, so one
    /// that fails keeps its rows (nothing stays staged) and the rest still go. Both files are
    /// then rebuilt, so nothing deleted stays readable in them. Returns what could not be
    /// removed, as texts for the user (empty: all gone).
    QStringList resetLocalData();

    StoreContext &workspace() const { return *m_workspace; }
    StoreContext &knowledge() const { return *m_knowledge; }

private:
    LirnStorage(std::unique_ptr<StoreContext> workspace, std::unique_ptr<StoreContext> knowledge);

    std::unique_ptr<StoreContext> m_workspace;
    std::unique_ptr<StoreContext> m_knowledge;
};

} // namespace lirn
