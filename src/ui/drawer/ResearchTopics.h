#pragma once

#include "ai/ResearchAction.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

struct WebCanvasCard;

/// The research launcher's topics are research actions: the list offers thirteen of them (every
/// action the drawer can start; "guide" and "archive" come only from the page's menus), each
/// with the title, symbol and button the rows and forms show.

/// The focusable controls of a topic's form, in keyboard order.
enum class ResearchFormField { prompt, results, count, depth, refresh, steps, submit };

/// The title shown in the list and the form header ("Research library", …).
QString researchTopicTitle(ResearchAction topic);
/// The topic whose title is exactly the text; none for any other text.
std::optional<ResearchAction> researchTopicFromTitle(const QString &title);
/// The symbol name drawn beside the title.
QString researchTopicIcon(ResearchAction topic);
/// The action button's title of the topic's form.
QString researchTopicActionLabel(ResearchAction topic);
/// Every topic, in the order the list offers them.
QList<ResearchAction> allResearchTopics();

/// Needs a provider with web search.
bool isWebTopic(ResearchAction topic);
/// Never needs a model.
bool isLocalTopic(ResearchAction topic);
/// Takes a prompt of its own (scene, curate).
bool isPromptTopic(ResearchAction topic);

/// The topics that fit the selection (without the research library).
QList<ResearchAction> availableResearchTopics(const QList<WebCanvasCard> &selection, qint64 cachedItemCount);
/// The list's rows: the available topics, then the library, kept when the trimmed query occurs
/// in the title (case-insensitively).
QList<ResearchAction> matchingResearchTopics(const QList<ResearchAction> &available, const QString &query);

/// Whether a topic can run with the current AI settings.
struct ResearchTopicGate {
    bool blocked = false;
    bool sharedOnly = false;
};
ResearchTopicGate researchTopicGate(ResearchAction topic, bool configured, bool providerHasWebSearch,
                                    bool sharedResearchOn);
/// The controls a topic's form shows, in keyboard order.
QList<ResearchFormField> researchFormFocusOrder(ResearchAction topic, ResearchTopicGate gate);
/// The field the up/down arrow or Tab moves to (step -1 or +1); the disabled button is skipped
/// while the prompt is empty.
ResearchFormField nextFormField(const QList<ResearchFormField> &order, std::optional<ResearchFormField> focus,
                                int step, bool skipSubmit);

} // namespace lirn
