/*
 * Answers what the research launcher may offer, how each row reads and which controls its form
 * holds, without keeping any changing state. A single constant table supplies titles, symbols and
 * button texts, and its order is the order of the full list. A caller picks topics for the
 * selection, narrows them by the search text, then asks the gate whether the chosen topic can run.
 * The gate's result goes into the focus order, and that order into the step function that moves
 * the keyboard, so the three must be called in that sequence for one topic.
 */
#include "ui/drawer/ResearchTopics.h"

#include "ai/page/WebCanvasCard.h"
#include "store/CanvasNodeKind.h"

namespace lirn {

namespace {

// The texts are pointers to string literals, which live as long as the program, so a row owns
// nothing and can be copied freely.
struct TopicInfo {
    ResearchAction topic;
    const char16_t *title;
    const char16_t *icon;
    const char16_t *action;
};

// Titles must stay unique, because the lookup by title returns the first match. Moving a row
// changes the order of allResearchTopics. An empty last text means that the topic has no action
// label.
const TopicInfo topicTable[] = {
    {ResearchAction::library, u"Research library", u"books.vertical", u""},
    {ResearchAction::scene, u"Discover a scene", u"globe", u"Add to board"},
    {ResearchAction::curate, u"Curate music", u"music.note.list", u"Add to board"},
    {ResearchAction::missing, u"Find connections", u"point.3.connected.trianglepath.dotted",
     u"Find connections"},
    {ResearchAction::liner, u"Write liner notes", u"text.quote", u"Write liner notes"},
    {ResearchAction::influences, u"Trace influences", u"arrow.triangle.branch", u"Trace influences"},
    {ResearchAction::legacy, u"Explore their legacy", u"arrow.up.right", u"Explore legacy"},
    {ResearchAction::roots, u"Find common roots", u"arrow.triangle.merge", u"Find common roots"},
    {ResearchAction::credits, u"Explore credits", u"person.2", u"Explore credits"},
    {ResearchAction::bridge, u"Trace a listening path", u"point.topleft.down.to.point.bottomright.curvepath",
     u"Trace path"},
    {ResearchAction::attachCluster, u"Key albums", u"opticaldisc", u""},
    {ResearchAction::attachKeySongs, u"Key songs", u"music.note", u""},
    {ResearchAction::findSimilar, u"Find similar music", u"waveform", u"Add similar music"},
};

/// The actions the list does not offer (the page's own guide and archive) have no row texts.
const TopicInfo &info(ResearchAction topic) {
    // Static because the function returns a reference, which has to outlive the call.
    static const TopicInfo none{ResearchAction::archive, u"", u"", u""};
    for (const TopicInfo &row : topicTable)
        if (row.topic == topic)
            return row;
    return none;
}

} // namespace

// An action without a row gives an empty string, not an error; the icon and the label behave the
// same way.
QString researchTopicTitle(ResearchAction topic) {
    return QString::fromUtf16(info(topic).title);
}

// The comparison is case-sensitive and untrimmed: "Key songs" finds attachKeySongs, while "key
// songs" finds nothing.
std::optional<ResearchAction> researchTopicFromTitle(const QString &title) {
    for (const TopicInfo &row : topicTable)
        if (title == QString::fromUtf16(row.title))
            return row.topic;
    return std::nullopt;
}

QString researchTopicIcon(ResearchAction topic) {
    return QString::fromUtf16(info(topic).icon);
}

QString researchTopicActionLabel(ResearchAction topic) {
    return QString::fromUtf16(info(topic).action);
}

QList<ResearchAction> allResearchTopics() {
    QList<ResearchAction> topics;
    for (const TopicInfo &row : topicTable)
        topics.append(row.topic);
    return topics;
}

// A new action falls into the default and counts as needing no web search, so one that does need
// it has to be added here for the gate to notice.
bool isWebTopic(ResearchAction topic) {
    switch (topic) {
    case ResearchAction::scene:
    case ResearchAction::missing:
    case ResearchAction::influences:
    case ResearchAction::legacy:
    case ResearchAction::roots:
    case ResearchAction::credits:
    case ResearchAction::bridge:
        return true;
    default:
        return false;
    }
}

bool isLocalTopic(ResearchAction topic) {
    return topic == ResearchAction::attachCluster || topic == ResearchAction::attachKeySongs ||
           topic == ResearchAction::findSimilar;
}

bool isPromptTopic(ResearchAction topic) {
    return topic == ResearchAction::scene || topic == ResearchAction::curate;
}

// The cached count matters only with an empty selection: a count of 1 gives scene, curate and
// liner, and a count of 2 puts missing before liner. With cards selected, the number of cards
// decides, and bridge is offered for exactly two.
QList<ResearchAction> availableResearchTopics(const QList<WebCanvasCard> &selection, qint64 cachedItemCount) {
    using T = ResearchAction;
    QList<T> topics;
    if (selection.isEmpty()) {
        topics = {T::scene, T::curate};
        if (cachedItemCount >= 2)
            topics.append(T::missing);
        if (cachedItemCount >= 1)
            topics.append(T::liner);
    } else if (selection.size() == 1) {
        topics = {T::influences, T::legacy, T::credits, T::findSimilar};
        // An unrecognised kind leaves the optional empty. It then equals neither kind below, so
        // the card gets just the general topics.
        const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(selection.first().kind);
        if (kind == CanvasNodeKind::artist)
            topics.append(T::attachCluster);
        if (kind == CanvasNodeKind::album || kind == CanvasNodeKind::artist)
            topics.append(T::attachKeySongs);
        topics.append(T::liner);
    } else if (selection.size() == 2) {
        topics = {T::bridge, T::roots, T::credits, T::missing, T::liner};
    } else {
        topics = {T::roots, T::credits, T::missing, T::liner};
    }
    return topics;
}

// The library is appended before the filter runs, so a query can drop it too. With "key" typed,
// only available topics such as "Key albums" remain.
QList<ResearchAction> matchingResearchTopics(const QList<ResearchAction> &available, const QString &query) {
    QList<ResearchAction> all = available;
    all.append(ResearchAction::library);
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return all;
    QList<ResearchAction> kept;
    for (ResearchAction topic : all)
        if (researchTopicTitle(topic).contains(trimmed, Qt::CaseInsensitive))
            kept.append(topic);
    return kept;
}

// Shared research can stand in for influences and bridge alone. For example, influences with a
// configured provider that lacks web search and sharing on gives sharedOnly true and blocked
// false; with sharing off, blocked is true. When the provider can do the work, sharedOnly stays
// false even with sharing on.
ResearchTopicGate researchTopicGate(ResearchAction topic, bool configured, bool providerHasWebSearch,
                                    bool sharedResearchOn) {
    const bool unsupported = !configured || (isWebTopic(topic) && !providerHasWebSearch);
    ResearchTopicGate gate;
    gate.sharedOnly = unsupported &&
                      (topic == ResearchAction::influences || topic == ResearchAction::bridge) &&
                      sharedResearchOn;
    gate.blocked = unsupported && !isLocalTopic(topic) && !gate.sharedOnly;
    return gate;
}

// A blocked form keeps just its button. Influences normally gives results, depth, refresh, submit;
// when sharedOnly is set, depth and refresh drop out and results, submit remain.
QList<ResearchFormField> researchFormFocusOrder(ResearchAction topic, ResearchTopicGate gate) {
    using F = ResearchFormField;
    if (gate.blocked)
        return {F::submit};
    QList<F> order;
    if (isPromptTopic(topic))
        order.append(F::prompt);
    if (topic != ResearchAction::missing && topic != ResearchAction::liner &&
        topic != ResearchAction::attachCluster && topic != ResearchAction::attachKeySongs)
        order.append(F::results);
    if (topic == ResearchAction::curate)
        order.append(F::count);
    if (topic == ResearchAction::influences && !gate.sharedOnly)
        order.append({F::depth, F::refresh});
    if (topic == ResearchAction::bridge)
        order.append(F::steps);
    order.append(F::submit);
    return order;
}

ResearchFormField nextFormField(const QList<ResearchFormField> &order, std::optional<ResearchFormField> focus,
                                int step, bool skipSubmit) {
    if (order.isEmpty())
        return ResearchFormField::submit;
    const qsizetype count = order.size();
    // No focus counts as being on the button, so a step of +1 enters the form at its first field.
    // A focus that the order lacks counts as position 0.
    const qsizetype found = order.indexOf(focus.value_or(ResearchFormField::submit));
    qsizetype position = found < 0 ? 0 : found;
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // fields, stepping -1 from 0 gives -1, then 2.
    auto advance = [&] { position = ((position + step) % count + count) % count; };
    advance();
    // One further step in the same direction passes the button. If the button is the only entry,
    // the step wraps back to it and it is returned anyway.
    if (skipSubmit && order.at(position) == ResearchFormField::submit)
        advance();
    return order.at(position);
}

} // namespace lirn
