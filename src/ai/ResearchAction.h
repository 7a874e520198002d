#pragma once

#include <QString>

#include <optional>

namespace lirn {

/// One research action, wherever it is asked for: the page's menus, the drawer's launcher, the
/// window and the research service all speak it. A raw value is the word the page sends in its
/// "requestAIAction" message (and the drawer's list uses the same word for the actions the
/// page never sends).
enum class ResearchAction {
    influences,
    legacy,
    roots,
    credits,
    missing,
    guide,
    liner,
    bridge,
    scene,
    curate,
    attachCluster,
    attachKeySongs,
    findSimilar,
    archive,
    library,
};

/// "researchInfluences", "legacy", …, "archive", "researchLibrary".
QString researchActionRawValue(ResearchAction action);
/// Exactly one of the raw values (case-sensitive); anything else gives none.
std::optional<ResearchAction> researchActionFromRawValue(const QString &text);
/// The word a finished result carries under "action" and a board's research history keeps:
/// the raw value, except "influences" and "history" (the library).
QString researchActionRecordName(ResearchAction action);
/// The action whose record name is exactly the text; none for any other text.
std::optional<ResearchAction> researchActionFromRecordName(const QString &text);
/// The actions the page asks for on cards; the drawer's own (scene, curate, library) are not.
bool isPageResearchAction(ResearchAction action);
/// guide, liner and curate may run without web search; every other model call needs it.
bool researchActionRunsWithoutSearch(ResearchAction action);
/// liner and curate never search, whatever the provider offers.
bool researchActionNeverSearches(ResearchAction action);

} // namespace lirn
