#pragma once

#include <QPointer>

#include <memory>

namespace lirn {

class ResearchPageContext;
class StoreContext;

/// The research archive: the artists that link several boards, research connections and saved
/// influence evidence, built from the stores on the spot and sent to the page. Needs no job.
class ArchiveFlow {
public:
    /// The stores are held weakly; one that is gone counts as empty.
    ArchiveFlow(std::shared_ptr<ResearchPageContext> page, StoreContext &workspace, StoreContext &knowledge);

    /// Sends the archive when the page shows a board.
    void send();

private:
    std::shared_ptr<ResearchPageContext> m_page;
    QPointer<StoreContext> m_workspace;
    QPointer<StoreContext> m_knowledge;
};

} // namespace lirn
