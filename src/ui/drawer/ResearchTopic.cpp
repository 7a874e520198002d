/*
 * Holds the research topics' texts and the rules for which are offered, which are blocked and how
 * the keyboard moves through a topic's form. Texts come from one table indexed by topic. The
 * selection decides the available topics, a query narrows them, and the gate computed for a topic
 * then shapes its form's focus order. The functions keep no state, so callers pass in the
 * selection, the provider's abilities and the current focus.
 */
#include "ui/drawer/ResearchTopic.h"

#include "canvas/page/WebCanvasCard.h"
#include "store/CanvasNodeKind.h"

namespace lirn {

namespace {

struct TopicInfo {
    ResearchTopic topic;
    const char16_t *title;
    const char16_t *icon;
    const char16_t *action;
};

// The rows must stand in the order of the enum's values, because info() uses the value as an index
// without a check. The same order is what allResearchTopics() returns.
const TopicInfo topicTable[] = {
    {ResearchTopic::library, u"Research library", u"books.vertical", u""},
    {ResearchTopic::scene, u"Discover a scene", u"globe", u"Add to board"},
    {ResearchTopic::curate, u"Curate music", u"music.note.list", u"Add to board"},
    {ResearchTopic::missing, u"Find connections", u"point.3.connected.trianglepath.dotted",
     u"Find connections"},
    {ResearchTopic::liner, u"Write liner notes", u"text.quote", u"Write liner notes"},
    {ResearchTopic::researchInfluences, u"Trace influences", u"arrow.triangle.branch", u"Trace influences"},
    {ResearchTopic::legacy, u"Explore their legacy", u"arrow.up.right", u"Explore legacy"},
    {ResearchTopic::roots, u"Find common roots", u"arrow.triangle.merge", u"Find common roots"},
    {ResearchTopic::credits, u"Explore credits", u"person.2", u"Explore credits"},
    {ResearchTopic::bridge, u"Trace a listening path", u"point.topleft.down.to.point.bottomright.curvepath",
     u"Trace path"},
    {ResearchTopic::attachCluster, u"Key albums", u"opticaldisc", u""},
    {ResearchTopic::attachKeySongs, u"Key songs", u"music.note", u""},
    {ResearchTopic::findSimilar, u"Find similar music", u"waveform", u"Add similar music"},
};

const TopicInfo &info(ResearchTopic topic) {
    return topicTable[static_cast<int>(topic)];
}

} // namespace

QString researchTopicTitle(ResearchTopic topic) {
    return QString::fromUtf16(info(topic).title);
}

// The whole title must match, including case; a changed title no longer finds its topic under the
// old text.
std::optional<ResearchTopic> researchTopicFromTitle(const QString &title) {
    for (const TopicInfo &row : topicTable)
        if (title == QString::fromUtf16(row.title))
            return row.topic;
    return std::nullopt;
}

QString researchTopicIcon(ResearchTopic topic) {
    return QString::fromUtf16(info(topic).icon);
}

QString researchTopicActionLabel(ResearchTopic topic) {
    return QString::fromUtf16(info(topic).action);
}

QList<ResearchTopic> allResearchTopics() {
    QList<ResearchTopic> topics;
    for (const TopicInfo &row : topicTable)
        topics.append(row.topic);
    return topics;
}

bool isWebTopic(ResearchTopic topic) {
    switch (topic) {
    case ResearchTopic::scene:
    case ResearchTopic::missing:
    case ResearchTopic::researchInfluences:
    case ResearchTopic::legacy:
    case ResearchTopic::roots:
    case ResearchTopic::credits:
    case ResearchTopic::bridge:
        return true;
    default:
        return false;
    }
}

// These topics are never blocked by researchTopicGate(), even when nothing is configured.
bool isLocalTopic(ResearchTopic topic) {
    return topic == ResearchTopic::attachCluster || topic == ResearchTopic::attachKeySongs ||
           topic == ResearchTopic::findSimilar;
}

bool isPromptTopic(ResearchTopic topic) {
    return topic == ResearchTopic::scene || topic == ResearchTopic::curate;
}

// The cached item count matters only with an empty selection: one item adds liner, two or more add
// missing before it.
QList<ResearchTopic> availableResearchTopics(const QList<WebCanvasCard> &selection, qint64 cachedItemCount) {
    using T = ResearchTopic;
    QList<T> topics;
    if (selection.isEmpty()) {
        topics = {T::scene, T::curate};
        if (cachedItemCount >= 2)
            topics.append(T::missing);
        if (cachedItemCount >= 1)
            topics.append(T::liner);
    } else if (selection.size() == 1) {
        topics = {T::researchInfluences, T::legacy, T::credits, T::findSimilar};
        // An unrecognised kind equals neither value below, so it adds no attach topic. An artist
        // gets both and an album only the key songs.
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

QList<ResearchTopic> matchingResearchTopics(const QList<ResearchTopic> &available, const QString &query) {
    QList<ResearchTopic> all = available;
    // Added before filtering, so the library comes last in the full list but must match a query
    // like any other topic.
    all.append(ResearchTopic::library);
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return all;
    QList<ResearchTopic> kept;
    // The query may match anywhere in the title: "find" keeps "Find connections", "Find common
    // roots" and "Find similar music" where they are available.
    for (ResearchTopic topic : all)
        if (researchTopicTitle(topic).contains(trimmed, Qt::CaseInsensitive))
            kept.append(topic);
    return kept;
}

ResearchTopicGate researchTopicGate(ResearchTopic topic, bool configured, bool providerHasWebSearch,
                                    bool sharedResearchOn) {
    // Having a provider is enough for topics that need no web search; web topics also need one
    // that can search.
    const bool unsupported = !configured || (isWebTopic(topic) && !providerHasWebSearch);
    ResearchTopicGate gate;
    // With nothing configured but shared research on, bridge becomes sharedOnly and stays open,
    // while roots is blocked.
    gate.sharedOnly = unsupported &&
                      (topic == ResearchTopic::researchInfluences || topic == ResearchTopic::bridge) &&
                      sharedResearchOn;
    gate.blocked = unsupported && !isLocalTopic(topic) && !gate.sharedOnly;
    return gate;
}

// Lists only the fields that take focus for this topic: curate gives prompt, results, count,
// submit. A blocked form leaves just submit.
QList<ResearchFormField> researchFormFocusOrder(ResearchTopic topic, ResearchTopicGate gate) {
    using F = ResearchFormField;
    if (gate.blocked)
        return {F::submit};
    QList<F> order;
    if (isPromptTopic(topic))
        order.append(F::prompt);
    if (topic != ResearchTopic::missing && topic != ResearchTopic::liner &&
        topic != ResearchTopic::attachCluster && topic != ResearchTopic::attachKeySongs)
        order.append(F::results);
    if (topic == ResearchTopic::curate)
        order.append(F::count);
    // Depth and refresh drop out when only shared research can answer, whereas the steps of bridge
    // stay.
    if (topic == ResearchTopic::researchInfluences && !gate.sharedOnly)
        order.append({F::depth, F::refresh});
    if (topic == ResearchTopic::bridge)
        order.append(F::steps);
    order.append(F::submit);
    return order;
}

ResearchFormField nextFormField(const QList<ResearchFormField> &order, std::optional<ResearchFormField> focus,
                                int step, bool skipSubmit) {
    if (order.isEmpty())
        return ResearchFormField::submit;
    const qsizetype count = order.size();
    // No focus counts as being on submit, so a forward step wraps to the first field. A focused
    // field missing from the order counts as position 0.
    const qsizetype found = order.indexOf(focus.value_or(ResearchFormField::submit));
    qsizetype position = found < 0 ? 0 : found;
    // The count is added because % keeps the sign in C++: from position 0 of 4, a step of -1 gives
    // -1, then 3, the last field.
    auto advance = [&] { position = ((position + step) % count + count) % count; };
    advance();
    // Moves once more in the same direction; an order holding only submit still returns submit.
    if (skipSubmit && order.at(position) == ResearchFormField::submit)
        advance();
    return order.at(position);
}

} // namespace lirn
