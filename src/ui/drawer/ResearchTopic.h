#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

struct WebCanvasCard;

/// The research launcher's thirteen topics, in the order the list offers them. A topic's raw
/// value is its title.
enum class ResearchTopic {
    library,
    scene,
    curate,
    missing,
    liner,
    researchInfluences,
    legacy,
    roots,
    credits,
    bridge,
    attachCluster,
    attachKeySongs,
    findSimilar,
};

/// The focusable controls of a topic's form, in keyboard order.
enum class ResearchFormField { prompt, results, count, depth, refresh, steps, submit };

/// The title shown in the list and the form header ("Research library", …).
QString researchTopicTitle(ResearchTopic topic);
/// The topic whose title is exactly the text; none for any other text.
std::optional<ResearchTopic> researchTopicFromTitle(const QString &title);
/// The symbol name drawn beside the title.
QString researchTopicIcon(ResearchTopic topic);
/// The action button's title of the topic's form.
QString researchTopicActionLabel(ResearchTopic topic);
/// Every topic, in declaration order.
QList<ResearchTopic> allResearchTopics();

/// Needs a provider with web search.
bool isWebTopic(ResearchTopic topic);
/// Never needs a model.
bool isLocalTopic(ResearchTopic topic);
/// Takes a prompt of its own (scene, curate).
bool isPromptTopic(ResearchTopic topic);

/// The topics that fit the selection (without the research library).
QList<ResearchTopic> availableResearchTopics(const QList<WebCanvasCard> &selection, qint64 cachedItemCount);
/// The list's rows: the available topics, then the library, kept when the trimmed query occurs
/// in the title (case-insensitively).
QList<ResearchTopic> matchingResearchTopics(const QList<ResearchTopic> &available, const QString &query);

/// Whether a topic can run with the current AI settings.
struct ResearchTopicGate {
    bool blocked = false;
    bool sharedOnly = false;
};
ResearchTopicGate researchTopicGate(ResearchTopic topic, bool configured, bool providerHasWebSearch,
                                    bool sharedResearchOn);
/// The controls a topic's form shows, in keyboard order.
QList<ResearchFormField> researchFormFocusOrder(ResearchTopic topic, ResearchTopicGate gate);
/// The field the up/down arrow or Tab moves to (step -1 or +1); the disabled button is skipped
/// while the prompt is empty.
ResearchFormField nextFormField(const QList<ResearchFormField> &order, std::optional<ResearchFormField> focus,
                                int step, bool skipSubmit);

} // namespace lirn
