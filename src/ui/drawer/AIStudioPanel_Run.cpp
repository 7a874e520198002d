// Running a topic: the drawer closes first, then the work goes to the page, to the window's
// research handlers, or to the research service, whose entry operations register the job.

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/WebCanvasCard.h"
#include "research/OmbrelResearchService.h"
#include "ui/drawer/AIStudioPanel.h"

#include <QPointer>

#include <algorithm>

namespace lirn {

namespace {

QString actionID(ResearchTopic topic) {
    switch (topic) {
    case ResearchTopic::legacy:
        return QStringLiteral("legacy");
    case ResearchTopic::roots:
        return QStringLiteral("roots");
    case ResearchTopic::credits:
        return QStringLiteral("credits");
    case ResearchTopic::attachCluster:
        return QStringLiteral("attachCluster");
    case ResearchTopic::attachKeySongs:
        return QStringLiteral("attachKeySongs");
    case ResearchTopic::findSimilar:
        return QStringLiteral("findSimilar");
    case ResearchTopic::missing:
        return QStringLiteral("missing");
    case ResearchTopic::liner:
        return QStringLiteral("liner");
    default:
        return {};
    }
}

} // namespace

void AIStudioPanel::run(ResearchTopic topic) {
    // Closing may take the panel down with the drawer: everything below works on copies.
    const Services services = m_services;
    QPointer<TldrawCanvasBridge> bridge = services.bridge;
    const QList<WebCanvasCard> selection = bridge ? bridge->selectedCards() : QList<WebCanvasCard>();
    const QString scene = m_scene;
    const QString prompt = m_curatePrompt;
    const CurateCountOption count = m_countOption;
    const int passes = std::clamp(m_passCount, 1, 3);
    const int steps = m_stepCount;
    const bool refresh = m_refresh;
    const auto rename = onDraftRename;
    if (onClose)
        onClose();
    if (!bridge)
        return;
    OmbrelResearchService *research = services.research;

    switch (topic) {
    case ResearchTopic::scene:
        if (bridge->onPromptAIPopulate)
            bridge->onPromptAIPopulate(scene);
        break;
    case ResearchTopic::curate: {
        if (rename)
            rename(prompt);
        const QString trimmed = prompt.trimmed();
        if (trimmed.isEmpty() || !research)
            break;
        QCoro::Task<void> job =
            research->curateBoard(trimmed, false, bridge->resultMix(), count, bridge, services.music);
        Q_UNUSED(job);
        break;
    }
    case ResearchTopic::missing:
    case ResearchTopic::liner:
        if (selection.isEmpty())
            bridge->researchBoard(topic == ResearchTopic::missing ? ResearchBoardKind::missing
                                                                  : ResearchBoardKind::liner);
        else if (bridge->onRequestAIAction)
            bridge->onRequestAIAction(actionID(topic), selection, std::nullopt, std::nullopt);
        break;
    case ResearchTopic::researchInfluences: {
        if (selection.isEmpty() || !research)
            break;
        // The service finds the artist and the research target from the card itself.
        QCoro::Task<void> job = research->researchInfluences(selection.first(), passes, std::nullopt, refresh,
                                                             bridge, services.music, services.knowledge);
        Q_UNUSED(job);
        break;
    }
    case ResearchTopic::bridge: {
        if (selection.size() != 2 || !research)
            break;
        QCoro::Task<void> job = research->researchBridge(selection.at(0), selection.at(1), steps,
                                                         std::nullopt, bridge, services.music);
        Q_UNUSED(job);
        break;
    }
    case ResearchTopic::library:
        break;
    default:
        if (bridge->onRequestAIAction)
            bridge->onRequestAIAction(actionID(topic), selection, std::nullopt, bridge->resultMix());
        break;
    }
}

} // namespace lirn
