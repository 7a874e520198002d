// Running a topic: the drawer closes first, then the request goes to the research service,
// which picks the flow and registers the job.

#include "ai/page/WebCanvasCard.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Detach.h"
#include "research/OmbrelResearchService.h"
#include "ui/drawer/AIStudioPanel.h"

#include <QPointer>

namespace lirn {

void AIStudioPanel::run(ResearchAction topic) {
    // Closing may take the panel down with the drawer: everything below works on copies.
    const Services services = m_services;
    QPointer<TldrawCanvasBridge> bridge = services.bridge;
    QPointer<OmbrelResearchService> research = services.research;
    ResearchRequest request;
    request.action = topic;
    request.cards = bridge ? bridge->selectedCards() : QList<WebCanvasCard>();
    request.prompt = topic == ResearchAction::scene ? m_scene : m_curatePrompt;
    request.count = m_countOption;
    request.passes = m_passCount;
    request.steps = m_stepCount;
    request.refresh = m_refresh;
    const auto rename = onDraftRename;
    if (onClose)
        onClose();
    if (!bridge || !research)
        return;
    if (topic == ResearchAction::scene || topic == ResearchAction::curate)
        if (rename)
            rename(request.prompt);
    detach(research->run(request));
}

} // namespace lirn
