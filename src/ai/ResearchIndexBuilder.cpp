/*
 * Builds a ResearchIndex from a research payload and the page's context, either from JSON texts or
 * from QJsonObject trees, with one Builder template for both. The context's cards come first and
 * fill m_cards, which later parts use to turn card ids into entities. Each part then makes its
 * entities, appends the passages it cites, and hands the resulting evidence span to its links and
 * texts. Passages are numbered as they are appended, so the order of the calls is part of the
 * result. A reference is read once and its reading reused, yet each citation gets a passage of its
 * own.
 */
#include "ai/ResearchIndex.h"
#include "ai/ResearchIndexWriter.h"

#include "core/JsonTreeView.h"
#include "core/JsonView.h"
#include "core/LinkRules.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <type_traits>

namespace lirn {

using namespace Qt::StringLiterals;

namespace {

using namespace researchindex;

// Used for a finding whose relationType is missing or unknown; actions without a case of their own
// count as influence.
Relation defaultFindingRelation(ResearchAction action) {
    switch (action) {
    case ResearchAction::credits:
        return Relation::credit;
    case ResearchAction::guide:
        return Relation::comparison;
    case ResearchAction::missing:
        return Relation::historical;
    default:
        return Relation::influence;
    }
}

// View is JsonView for checked text or JsonTreeView for a tree, and only citedReference treats
// them differently. The tables fill up during build(), so each index gets a new Builder.
template <typename View> class Builder : public Writer {
    // A checked text can be compared as written, a tree cannot.
    static constexpr bool isText = std::is_same_v<View, JsonView>;

public:
    explicit Builder(ResearchAction action) : m_action(action) {}

    ResearchIndex build(const View &payloadObject, const View &context) {
        // Context cards, then everything the payload names, in a fixed order: it decides
        // passage indices and which entity wins when two share an id.
        objectArray(context.value("entities"_L1)).forEachElement([&](const View &card) {
            const View cardID = card.value("id"_L1);
            if (!cardID.isString())
                return true;
            const QString cardKey = text(string(cardID));
            // A card whose entity is not made no longer counts, though an earlier one of its id did.
            const StringRef id = addEntity(card).value_or(none);
            // Stored under the page's own card id, while the value is the entity id. When a card
            // id occurs twice, the later card decides the value, even if that value is none.
            m_cards.findOrAdd(cardKey, [] { return none; }) = id;
            return true;
        });

        // Names and keys are matched by position only. All values have the same type, so swapping
        // two would still compile and read the wrong fields.
        const auto [references, essay, findings, sourceShapeID, influences, steps, targetShapeID,
                    finalEvidence, finalCuratorNote, items, edges] =
            payloadObject.template members<11>(
                {"references"_L1, "essay"_L1, "findings"_L1, "sourceShapeId"_L1, "influences"_L1, "steps"_L1,
                 "targetShapeId"_L1, "finalEvidence"_L1, "finalCuratorNote"_L1, "items"_L1, "edges"_L1});
        // The payload's own references come before the findings, so they take the lowest passage
        // numbers, whether or not a finding cites them again.
        const Span referencePassages = addPassages(references);
        Refs selection;
        m_cards.forEach([&selection](const QString &, StringRef card) {
            if (card != none)
                selection.append(card);
        });
        // Compares the id texts rather than the StringRef numbers, so the liner's list of cards
        // doesn't depend on the order in which the table walks them.
        std::sort(selection.begin(), selection.end(),
                  [this](StringRef a, StringRef b) { return text(a) < text(b); });
        addText(Index::TextKind::liner, essay, selection, referencePassages);

        objectArray(findings).forEachElement([this](const View &finding) {
            addFinding(finding);
            return true;
        });

        // Influences and bridge steps all start from the source card, so without a known one they
        // are skipped; items and edges are read either way.
        const std::optional<StringRef> source = card(sourceShapeID);
        if (source) {
            objectArray(influences).forEachElement([&](const View &influence) {
                addInfluence(influence, *source);
                return true;
            });
            if (m_action == ResearchAction::bridge)
                addBridge(steps, *source, card(targetShapeID), finalEvidence, finalCuratorNote);
        }
        addItemsAndEdges(items, edges);

        return finish();
    }

private:
    // A reference as the index makes it: its article, its passage and its people. Findings
    // cite the same references again and again, so a reference written exactly like one
    // already read is made from the first reading.
    struct CitedReference {
        // Slots are worked out once per reading; addPassages puts the entities into them at each
        // citation, including when the reading is reused.
        struct Person {
            qsizetype slot;
            Kind kind;
            StringRef name;
            Relation relation;
        };
        qsizetype articleSlot = 0;
        StringRef title = none;
        Index::Passage passage;
        QList<Person> people;
    };

    // Parsing a link is the costly part, so each link text is judged once per build. The
    // article id is empty when the canonical form is (the id then depends on the reference's
    // title).
    struct LinkForms {
        // Empty when the link was judged not public. That verdict is kept too, so a rejected link
        // is not parsed again.
        std::optional<QString> link;
        QString articleID;
        StringRef linkRef = none; // the link kept as a text, once a title needs it
    };
    LinkForms &linkForms(const QString &raw) {
        return m_links.findOrAdd(raw, [&raw] {
            LinkForms forms;
            if (std::optional<PublicSourceForms> link = publicSourceForms(raw)) {
                if (!link->canonical.isEmpty())
                    forms.articleID = idOf(Kind::article, link->canonical);
                forms.link = std::move(link->link);
            }
            return forms;
        });
    }

    // The passages of a list of references, as the span of their numbers. Each reference's
    // own links cite its one passage, a span inside that one.
    Span addPassages(const View &value) {
        // Counted in numbers, not passages, since numbers holds other lists as well. With 6
        // numbers and 4 passages so far, two usable references give the span {6, 2} holding 4 and
        // 5, and the links of the first cite {6, 1}.
        const qint32 begin = qint32(m_index.numbers.size());
        objectArray(value).forEachElement([&](const View &object) {
            const CitedReference *cited = citedReference(object);
            // A reference without a public link adds no number, passage or person, so the span can
            // be shorter than the list, or empty.
            if (!cited)
                return true;
            putEntity(cited->articleSlot, Kind::article, cited->title, none);
            const Span evidence{qint32(m_index.numbers.size()), 1};
            m_index.numbers.append(qint32(m_index.passages.size()));
            // The passage is copied for each citation: a reference cited by three findings is read
            // once but yields three passages.
            m_index.passages.append(cited->passage);
            const StringRef article = idOfSlot(cited->articleSlot);
            for (const typename CitedReference::Person &person : cited->people) {
                putEntity(person.slot, person.kind, person.name, none);
                m_index.links.append({idOfSlot(person.slot), article, person.relation, evidence, none});
            }
            return true;
        });
        return Span{begin, qint32(m_index.numbers.size()) - begin};
    }

    // The reference made from an object, or null when its link is not public.
    const CitedReference *citedReference(const View &object) {
        if constexpr (isText) {
            // The text marks the references written alike (all views come from the payload).
            std::optional<CitedReference> &known =
                m_cited.findOrAdd(object.repeatKey(), [&] { return readReference(object); });
            return known ? &*known : nullptr;
        } else {
            // A tree has no written form: references with the same link are compared as stored.
            const View link = object.value("sourceUrl"_L1);
            if (!link.isString())
                return nullptr;
            std::deque<std::pair<QJsonObject, std::optional<CitedReference>>> &seen =
                m_citedByLink[link.toString()];
            const QJsonObject tree = object.object();
            // The same link can come with another quote or speaker, so only an equal object shares
            // a reading.
            for (const auto &[known, cited] : seen) {
                if (known == tree)
                    return cited ? &*cited : nullptr;
            }
            // A deque keeps its elements in place when one is added at the end, so a pointer
            // returned earlier stays valid. Rejected references are stored too, as an empty
            // reading.
            seen.emplace_back(tree, readReference(object));
            return seen.back().second ? &*seen.back().second : nullptr;
        }
    }

    std::optional<CitedReference> readReference(const View &object) {
        const auto [sourceURL, sourceTitle, quoteValue, speaker, locator, passageMatched, providerCited,
                    directness, contextValue, authors, publisher] =
            object.template members<11>({"sourceUrl"_L1, "sourceTitle"_L1, "quote"_L1, "speaker"_L1,
                                         "locator"_L1, "passageMatched"_L1, "providerCited"_L1,
                                         "directness"_L1, "context"_L1, "authors"_L1, "publisher"_L1});
        if (!sourceURL.isString())
            return std::nullopt;
        // Refers into m_links, so that the linkRef set below is kept for the next reference with
        // this link. Nothing after this may add to m_links while the reference is in use.
        LinkForms &forms = linkForms(text(string(sourceURL)));
        if (!forms.link)
            return std::nullopt;
        CitedReference cited;
        // The title falls back to the link itself. It has to be settled before the slot, because
        // an article without a canonical link takes its id from the title.
        cited.title = optionalString(sourceTitle);
        if (cited.title == none) {
            if (forms.linkRef == none)
                forms.linkRef = keep(*forms.link);
            cited.title = forms.linkRef;
        }
        cited.articleSlot =
            slotOf(forms.articleID.isEmpty() ? keyedID(Kind::article, text(cited.title)) : forms.articleID);

        Index::Passage &passage = cited.passage;
        passage.source = idOfSlot(cited.articleSlot);
        passage.speaker = optionalString(speaker);
        passage.locator = optionalString(locator);
        // A match in the source's text outranks the provider's citation: with both flags true the
        // check is passage, with only providerCited it is link.
        passage.check = passageMatched.isTrue()  ? Index::PassageCheck::passage
                        : providerCited.isTrue() ? Index::PassageCheck::link
                                                 : Index::PassageCheck::unchecked;
        // Without a quote the context text stands in, and it counts as a paraphrase even when
        // directness says "direct_quote".
        const StringRef quote = nonEmptyString(quoteValue);
        if (quote != none) {
            passage.text = quote;
            passage.kind = directness.equals("direct_quote"_L1) ? Index::PassageKind::quotation
                                                                : Index::PassageKind::paraphrase;
        } else {
            passage.text = optionalString(contextValue);
            passage.kind = Index::PassageKind::paraphrase;
        }

        // Collects people without making entities or links, which happens per citation in
        // addPassages. Someone named as both author and speaker is listed twice and so gets a link
        // for each role.
        const auto addPerson = [&](StringRef name, Relation relation, Kind kind) {
            if (name != none && !text(name).isEmpty())
                cited.people.append({nameSlot(kind, name), kind, name, relation});
        };
        for (const StringRef author : stringList(authors))
            addPerson(author, Relation::author, Kind::person);
        addPerson(passage.speaker, Relation::speaker, Kind::person);
        addPerson(optionalString(publisher), Relation::publisher, Kind::publication);
        return cited;
    }

    // The text "explicit_influence" is mapped by hand because it is not among the index's relation
    // names. "cover" gives Relation::cover, while an unknown name or a value that is no string
    // gives the fallback.
    static Relation relationFor(const View &value, Relation fallback) {
        if (!value.isString())
            return fallback;
        const QString relation = value.toString();
        if (relation == u"explicit_influence")
            return Relation::influence;
        return Index::relationFromRawValue(relation).value_or(fallback);
    }

    // Gives the entity id of a card, and nothing both for an unknown card and for one whose entity
    // was not made.
    std::optional<StringRef> card(const View &cardID) {
        const StringRef *known = m_cards.find(cardID.isString() ? text(string(cardID)) : QString());
        if (!known || *known == none)
            return std::nullopt;
        return *known;
    }

    void addFinding(const View &finding) {
        const auto [ids, itemValue, evidenceValue, participants, detail, listen, relationType] =
            finding.template members<7>({"ids"_L1, "item"_L1, "evidence"_L1, "participants"_L1, "detail"_L1,
                                         "listen"_L1, "relationType"_L1});
        Refs cards;
        // Ids that match no card are dropped and the rest keep their order, which sets the
        // direction of the link between two cards below.
        for (const StringRef id : stringList(ids)) {
            const StringRef *known = m_cards.find(text(id));
            if (known && *known != none)
                cards.append(*known);
        }
        // The item is added ahead of its evidence, so it comes before the articles and people
        // which that evidence names for the first time.
        const std::optional<StringRef> item = addEntity(itemValue);
        const Span evidence = addPassages(evidenceValue);
        Refs targets = cards;
        if (item)
            targets.append(*item);
        addParticipants(participants, targets, evidence);
        addText(Index::TextKind::finding, detail, targets, evidence);
        addText(Index::TextKind::listening, listen, targets, evidence);
        const Relation relation = relationFor(relationType, defaultFindingRelation(m_action));
        // With cards a and b and item X, a guide gives X to a and X to b, while legacy turns both
        // around.
        if (item) {
            for (const StringRef cardID : std::as_const(cards)) {
                if (m_action == ResearchAction::legacy)
                    m_index.links.append({cardID, *item, relation, evidence, none});
                else
                    m_index.links.append({*item, cardID, relation, evidence, none});
            }
        } else if (cards.size() == 2) {
            // Without an item, exactly two cards are linked, first to second. One card or three
            // give no link, though the finding's passages and texts are still kept.
            m_index.links.append({cards.at(0), cards.at(1), relation, evidence, none});
        }
    }

    void addInfluence(const View &influence, StringRef source) {
        const auto [artistValue, evidenceValue, curatorNote] =
            influence.template members<3>({"artist"_L1, "evidence"_L1, "curatorNote"_L1});
        // An influence without a usable artist is dropped before its evidence is read, so it
        // leaves no passages behind.
        const std::optional<StringRef> artist = addEntity(artistValue);
        if (!artist)
            return;
        const Span evidence = addPassages(evidenceValue);
        View type;
        // The relation comes from the first evidence entry alone; returning false ends the walk
        // there. The types of later entries don't count.
        objectArray(evidenceValue).forEachElement([&type](const View &first) {
            type = first.value("relationType"_L1);
            return false;
        });
        m_index.links.append({*artist, source, relationFor(type, Relation::influence), evidence, none});
        addText(Index::TextKind::editorial, curatorNote, {*artist, source}, evidence);
    }

    void addBridge(const View &steps, StringRef source, const std::optional<StringRef> &destination,
                   const View &finalEvidence, const View &finalCuratorNote) {
        // The sequence always holds the source at least, so last() below has something to return.
        m_index.sequence = {source};
        objectArray(steps).forEachElement([&](const View &step) {
            const std::optional<StringRef> stepID = addEntity(step);
            // A step without an entity is left out and the chain closes over it: source A with
            // steps B, an unusable one and C gives the links A to B and B to C.
            if (!stepID)
                return true;
            const auto [evidenceValue, relationType, participants, notes] =
                step.template members<4>({"evidence"_L1, "relationType"_L1, "participants"_L1, "notes"_L1});
            // Read before the step is appended at the end of the loop; the link, participants and
            // text all need the entity before this one.
            const StringRef previous = m_index.sequence.last();
            const Span evidence = addPassages(evidenceValue);
            m_index.links.append(
                {previous, *stepID, relationFor(relationType, Relation::listening_order), evidence, none});
            addParticipants(participants, {previous, *stepID}, evidence);
            addText(Index::TextKind::editorial, notes, {previous, *stepID}, evidence);
            m_index.sequence.append(*stepID);
            return true;
        });
        // Without a known target card the path ends at its last step, and the final evidence and
        // note are not read.
        if (!destination)
            return;
        // When no step was usable this is the source itself, so the path becomes one direct link
        // from source to target.
        const StringRef last = m_index.sequence.last();
        const Span evidence = addPassages(finalEvidence);
        m_index.links.append({last, *destination, Relation::listening_order, evidence, none});
        addText(Index::TextKind::editorial, finalCuratorNote, {last, *destination}, evidence);
        m_index.sequence.append(*destination);
    }

    void addItemsAndEdges(const View &items, const View &edges) {
        QHash<qint64, StringRef> positions;
        qint64 position = 0;
        objectArray(items).forEachElement([&](const View &item) {
            // Counted for unusable items too, because edges name items by their position in the
            // payload: if item 1 of three is dropped, the third still answers to index 2.
            const qint64 at = position++;
            const std::optional<StringRef> itemID = addEntity(item);
            if (!itemID)
                return true;
            positions.insert(at, *itemID);
            const auto [evidenceValue, notes, zoneValue] =
                item.template members<3>({"evidence"_L1, "notes"_L1, "zoneTitle"_L1});
            const Span evidence = addPassages(evidenceValue);
            addText(Index::TextKind::editorial, notes, {*itemID}, evidence);
            const StringRef zone = optionalString(zoneValue);
            // Only the scene action turns zones into entities; each item then links to its zone's
            // scene as a participant, citing the item's own evidence.
            if (m_action == ResearchAction::scene && zone != none) {
                const StringRef sceneID =
                    putEntity(keyedID(Kind::scene, text(zone)), Kind::scene, zone, none);
                m_index.links.append({*itemID, sceneID, Relation::participant, evidence, none});
            }
            return true;
        });
        objectArray(edges).forEachElement([&](const View &edge) {
            const auto [fromValue, toValue, evidenceValue, relationType, participants, curatorNote] =
                edge.template members<6>({"fromIndex"_L1, "toIndex"_L1, "evidence"_L1, "relationType"_L1,
                                          "participants"_L1, "curatorNote"_L1});
            // Accepts whole numbers only: 2.0 gives 2, while 1.5, a missing value or a text gives
            // -1, which is never a key because positions start at 0. The size limit is tested
            // before the cast, since converting a double outside qint64's range is undefined.
            const auto positionOf = [](const View &value) -> qint64 {
                const double number = value.toDouble(-1);
                const bool whole =
                    value.isNumber() && std::abs(number) < 9.2e18 && number == double(qint64(number));
                return whole ? qint64(number) : -1;
            };
            const auto from = positions.constFind(positionOf(fromValue));
            const auto to = positions.constFind(positionOf(toValue));
            // An edge with an end that names no usable item is dropped before its evidence is
            // read, so no unlinked passages are added.
            if (from == positions.cend() || to == positions.cend())
                return true;
            const Span evidence = addPassages(evidenceValue);
            m_index.links.append(
                {*from, *to, relationFor(relationType, Relation::listening_order), evidence, none});
            addParticipants(participants, {*from, *to}, evidence);
            addText(Index::TextKind::editorial, curatorNote, {*from, *to}, evidence);
            return true;
        });
    }

    ResearchAction m_action;
    // Card ids to their entities, none for a card whose entity was not made.
    Table<QString, StringRef> m_cards;
    // Keyed by the link as the reference writes it, so two spellings of one address are judged
    // separately.
    Table<QString, LinkForms> m_links;
    // Filled only when building from JSON text, keyed by repeatKey(); the map below serves only
    // trees, keyed by the link's text.
    Table<std::uint32_t, std::optional<CitedReference>> m_cited;
    QHash<QString, std::deque<std::pair<QJsonObject, std::optional<CitedReference>>>> m_citedByLink;
};

} // namespace

// Marking repeats is asked for the payload alone, since cited references are read from there and
// never from the context.
std::optional<ResearchIndex> ResearchIndex::buildFromJson(ResearchAction action, QByteArrayView payload,
                                                          QByteArrayView context) {
    // Findings repeat the references they cite, which the builder reads once.
    const std::optional<JsonView::Document> payloadDocument =
        JsonView::Document::parse(payload, JsonView::Check::standard, JsonView::Repeats::recognised);
    const std::optional<JsonView::Document> contextDocument = JsonView::Document::parse(context);
    // Both parses are checked before their roots are used, and a root that is an array or a plain
    // value is refused like broken JSON.
    if (!payloadDocument || !payloadDocument->root().isObject() || !contextDocument ||
        !contextDocument->root().isObject())
        return std::nullopt;
    return Builder<JsonView>(action).build(payloadDocument->root(), contextDocument->root());
}

ResearchIndex ResearchIndex::build(ResearchAction action, const QJsonObject &payload,
                                   const QJsonObject &context) {
    // Needs no failure result, unlike the text form: both arguments are already objects.
    return Builder<JsonTreeView>(action).build(JsonTreeView(payload), JsonTreeView(context));
}

} // namespace lirn
