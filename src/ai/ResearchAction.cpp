/*
 * Translates research actions to and from two sets of words and sorts them by where they are asked
 * for and whether they search. The four translations read one table, so a word written by one
 * function is read back by its counterpart. The three predicates do not use the table and list
 * their actions themselves, so a new action has to be considered in both places.
 */
#include "ai/ResearchAction.h"

#include <array>

namespace lirn {

namespace {

struct ActionNames {
    ResearchAction action;
    const char16_t *raw;
    const char16_t *record;
};

// The two words differ only for influences and library. Keep the size equal to the number of rows:
// a spare row would be zeroed, with null words that match an empty text.
constexpr std::array<ActionNames, 15> names{{
    {ResearchAction::influences, u"researchInfluences", u"influences"},
    {ResearchAction::legacy, u"legacy", u"legacy"},
    {ResearchAction::roots, u"roots", u"roots"},
    {ResearchAction::credits, u"credits", u"credits"},
    {ResearchAction::missing, u"missing", u"missing"},
    {ResearchAction::guide, u"guide", u"guide"},
    {ResearchAction::liner, u"liner", u"liner"},
    {ResearchAction::bridge, u"bridge", u"bridge"},
    {ResearchAction::scene, u"scene", u"scene"},
    {ResearchAction::curate, u"curate", u"curate"},
    {ResearchAction::attachCluster, u"attachCluster", u"attachCluster"},
    {ResearchAction::attachKeySongs, u"attachKeySongs", u"attachKeySongs"},
    {ResearchAction::findSimilar, u"findSimilar", u"findSimilar"},
    {ResearchAction::archive, u"archive", u"archive"},
    {ResearchAction::library, u"researchLibrary", u"history"},
}};

// An action without a row gives null, which the callers turn into a null string.
const ActionNames *row(ResearchAction action) {
    for (const ActionNames &entry : names)
        if (entry.action == action)
            return &entry;
    return nullptr;
}

} // namespace

QString researchActionRawValue(ResearchAction action) {
    const ActionNames *entry = row(action);
    return entry ? QString::fromUtf16(entry->raw) : QString();
}

std::optional<ResearchAction> researchActionFromRawValue(const QString &text) {
    // The first match wins, so words must stay unique within their column. "history" finds nothing
    // here, though it is library's record name.
    for (const ActionNames &entry : names)
        if (text == QStringView(entry.raw))
            return entry.action;
    return std::nullopt;
}

QString researchActionRecordName(ResearchAction action) {
    const ActionNames *entry = row(action);
    return entry ? QString::fromUtf16(entry->record) : QString();
}

std::optional<ResearchAction> researchActionFromRecordName(const QString &text) {
    for (const ActionNames &entry : names)
        if (text == QStringView(entry.record))
            return entry.action;
    return std::nullopt;
}

bool isPageResearchAction(ResearchAction action) {
    // This is a list of exceptions: a new action counts as a page action unless it is added here.
    return action != ResearchAction::scene && action != ResearchAction::curate &&
           action != ResearchAction::library;
}

bool researchActionRunsWithoutSearch(ResearchAction action) {
    return action == ResearchAction::guide || action == ResearchAction::liner ||
           action == ResearchAction::curate;
}

bool researchActionNeverSearches(ResearchAction action) {
    // Keep these a subset of researchActionRunsWithoutSearch. Only guide is in that one alone: it
    // can do without a search but may use one.
    return action == ResearchAction::liner || action == ResearchAction::curate;
}

} // namespace lirn
