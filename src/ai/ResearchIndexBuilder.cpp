#include "ai/ResearchIndex.h"

#include "core/JsonTreeView.h"
#include "core/JsonView.h"
#include "core/LinkRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace lirn {

using namespace Qt::StringLiterals;

namespace {

using Index = ResearchIndex;
using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

// A list is used only when every element has the expected shape; otherwise it counts as empty
// (an absent view, over which nothing iterates).
template <typename View> View objectArray(const View &value) {
    return value.allElements([](const View &element) { return element.isObject(); }) ? value : View();
}

template <typename View> View participantArray(const View &value) {
    const bool valid = objectArray(value).allElements([](const View &participant) {
        bool texts = true;
        participant.forEachMember(
            [&texts](const View &, const View &member) { return texts = member.isString(); });
        return texts;
    });
    return valid ? value : View();
}

// The kinds' raw values, in the order of the kinds.
constexpr std::array<QLatin1StringView, 11> kindNames{
    "artist"_L1, "album"_L1, "song"_L1,  "playlist"_L1,    "person"_L1, "label"_L1,
    "studio"_L1, "scene"_L1, "place"_L1, "publication"_L1, "article"_L1};

template <typename View> std::optional<Kind> kindOf(const View &value) {
    if (!value.isString())
        return std::nullopt;
    const std::optional<std::string_view> plain = value.plainText();
    for (size_t kind = 0; kind < kindNames.size(); ++kind) {
        const std::string_view name(kindNames[kind].data(), size_t(kindNames[kind].size()));
        if (plain ? *plain == name : value.equals(kindNames[kind]))
            return Kind(kind);
    }
    return std::nullopt;
}

// "<kind>:" and the lowercased name key, in one buffer: the kind names are lower-case ASCII,
// so lowercasing the whole id changes only the key.
QString keyedID(Kind kind, const QString &name, const QString &artist = {}) {
    QString id = kindNames[size_t(kind)] + u':' + name + u'|' + artist;
    // Most names are ASCII, whose lowercase is the ASCII one; the rest take the full mapping.
    char16_t *at = reinterpret_cast<char16_t *>(id.data());
    char16_t *const end = at + id.size();
    for (; at != end && *at < 0x80; ++at) {
        if (*at >= u'A' && *at <= u'Z')
            *at = char16_t(*at + (u'a' - u'A'));
    }
    return at == end ? id : id.toLower();
}

QString idOf(Kind kind, const QString &key) {
    return QString(kindNames[size_t(kind)] + u':' + key);
}

Relation defaultFindingRelation(ResearchPurpose purpose) {
    switch (purpose) {
    case ResearchPurpose::credits:
        return Relation::credit;
    case ResearchPurpose::guide:
        return Relation::comparison;
    case ResearchPurpose::missing:
        return Relation::historical;
    default:
        return Relation::influence;
    }
}

template <typename View> class Builder {
    // A checked text can be compared as written, a tree cannot.
    static constexpr bool isText = std::is_same_v<View, JsonView>;

public:
    explicit Builder(ResearchPurpose purpose) : m_purpose(purpose) {}

    std::optional<QString> addEntity(const View &object) {
        const auto [titleValue, kindValue, subtitle, artistValue, musicKitIDValue] =
            object.template members<5>({"title"_L1, "kind"_L1, "subtitle"_L1, "artist"_L1, "musicKitId"_L1});
        const QString title = titleValue.isString() ? string(titleValue) : QString();
        if (title.isEmpty())
            return std::nullopt;
        const std::optional<Kind> kind = kindOf(kindValue);
        if (!kind)
            return std::nullopt;
        std::optional<QString> artist = text(subtitle);
        if (!artist)
            artist = text(artistValue);
        if (*kind == Kind::artist)
            artist.reset();
        const QString musicKitID = musicKitIDValue.isString() ? string(musicKitIDValue) : QString();
        const QString id = musicKitID.isEmpty() ? keyedID(*kind, title, artist.value_or(QString()))
                                                : idOf(*kind, musicKitID);
        putEntity(id, Index::Entity{*kind, title, artist});
        return id;
    }

    QList<int> addPassages(const View &value) {
        QList<int> indices;
        objectArray(value).forEachElement([&](const View &object) {
            const CitedReference *cited = citedReference(object);
            if (!cited)
                return true;
            rewriteEntity(cited->articleSlot, cited->article);
            const int passageIndex = int(m_index.passages.size());
            m_index.passages.append(cited->passage);
            indices.append(passageIndex);
            // One evidence list shared by every link of this reference.
            const QList<int> evidence{passageIndex};
            for (const typename CitedReference::Person &person : cited->people) {
                rewriteEntity(person.slot, person.entity);
                m_index.links.append({person.id, cited->articleID, person.relation, evidence, std::nullopt});
            }
            return true;
        });
        return indices;
    }

    void addParticipants(const View &participants, const QStringList &targets, const QList<int> &evidence) {
        participantArray(participants).forEachElement([&](const View &participant) {
            const auto [kindValue, name, roleValue] =
                participant.template members<3>({"kind"_L1, "name"_L1, "role"_L1});
            const std::optional<Kind> kind = kindOf(kindValue);
            if (!kind || !name.isString())
                return true;
            const QString &id = nameID(*kind, string(name));
            putEntity(id, Index::Entity{*kind, string(name), std::nullopt});
            const std::optional<QString> role = text(roleValue);
            for (const QString &target : targets) {
                if (target != id)
                    m_index.links.append({id, target, Relation::participant, evidence, role});
            }
            return true;
        });
    }

    static Relation relationFor(const View &value, Relation fallback) {
        if (!value.isString())
            return fallback;
        const QString relation = value.toString();
        if (relation == u"explicit_influence")
            return Relation::influence;
        return Index::relationFromRawValue(relation).value_or(fallback);
    }

    void addText(const QString &kind, const View &value, const QStringList &about,
                 const QList<int> &evidence) {
        const QString body = value.isString() ? string(value) : QString();
        if (!body.isEmpty())
            m_index.texts.append({kind, body, about, evidence});
    }

    ResearchIndex build(const View &payloadObject, const View &context) {
        m_index.links.reserve(128);
        m_index.passages.reserve(32);
        // Context cards, then everything the payload names, in a fixed order: it decides
        // passage indices and which entity wins when two share an id.
        objectArray(context.value("entities"_L1)).forEachElement([&](const View &card) {
            const View cardID = card.value("id"_L1);
            if (!cardID.isString())
                return true;
            if (const std::optional<QString> id = addEntity(card))
                m_cards.insert(string(cardID), *id);
            else
                m_cards.remove(string(cardID));
            return true;
        });

        const auto [references, essay, findings, sourceShapeID, influences, steps, targetShapeID,
                    finalEvidence, finalCuratorNote, items, edges] =
            payloadObject.template members<11>(
                {"references"_L1, "essay"_L1, "findings"_L1, "sourceShapeId"_L1, "influences"_L1, "steps"_L1,
                 "targetShapeId"_L1, "finalEvidence"_L1, "finalCuratorNote"_L1, "items"_L1, "edges"_L1});
        const QList<int> referencePassages = addPassages(references);
        QStringList selection = m_cards.values();
        std::sort(selection.begin(), selection.end());
        addText(QStringLiteral("liner"), essay, selection, referencePassages);

        objectArray(findings).forEachElement([this](const View &finding) {
            addFinding(finding);
            return true;
        });

        const std::optional<QString> source = card(sourceShapeID);
        if (source) {
            objectArray(influences).forEachElement([&](const View &influence) {
                addInfluence(influence, *source);
                return true;
            });
            if (m_purpose == ResearchPurpose::bridge)
                addBridge(steps, *source, card(targetShapeID), finalEvidence, finalCuratorNote);
        }
        addItemsAndEdges(items, edges);
        // The lists were reserved generously while building; the index keeps only what it holds.
        m_index.links.squeeze();
        m_index.passages.squeeze();
        m_index.texts.squeeze();
        m_index.entities.reserve(qsizetype(m_entities.size()));
        for (auto &[id, entity] : m_entities)
            m_index.entities.insert(id, std::move(entity));
        return std::move(m_index);
    }

private:
    // The texts of a run recur (names, roles, notes, card ids), so each written text is
    // decoded once per build and shared.
    QString string(const View &value) {
        if constexpr (isText) {
            const std::string_view written = value.raw();
            const QByteArrayView key(written.data(), qsizetype(written.size()));
            auto it = m_strings.find(key);
            if (it == m_strings.end())
                it = m_strings.insert(key, value.toString());
            return *it;
        } else {
            return value.toString();
        }
    }

    std::optional<QString> text(const View &value) {
        if (!value.isString())
            return std::nullopt;
        return string(value);
    }

    // A list of texts, used only when every element is one.
    QStringList textList(const View &value) {
        QStringList list;
        const bool texts = value.allElements([&](const View &element) {
            if (!element.isString())
                return false;
            list.append(string(element));
            return true;
        });
        return texts ? list : QStringList();
    }

    // A reference as the index makes it: its article, its passage and its people. Findings
    // cite the same references again and again, so a reference written exactly like one
    // already read is made from the first reading.
    struct CitedReference {
        struct Person {
            QString id;
            qsizetype slot;
            Index::Entity entity;
            Relation relation;
        };
        QString articleID;
        qsizetype articleSlot = 0;
        Index::Entity article;
        Index::Passage passage;
        QList<Person> people;
    };

    // Parsing a link is the costly part, so each link text is judged once per build. The
    // article id is empty when the canonical form is (the id then depends on the reference's
    // title).
    struct LinkForms {
        std::optional<QString> link;
        QString articleID;
    };
    const LinkForms &linkForms(const QString &raw) {
        auto it = m_links.find(raw);
        if (it == m_links.end()) {
            LinkForms forms;
            if (std::optional<PublicSourceForms> link = publicSourceForms(raw)) {
                if (!link->canonical.isEmpty())
                    forms.articleID = idOf(Kind::article, link->canonical);
                forms.link = std::move(link->link);
            }
            it = m_links.insert(raw, forms);
        }
        return *it;
    }

    // The reference made from an object, or null when its link is not public.
    const CitedReference *citedReference(const View &object) {
        if constexpr (isText) {
            // The text marks the references written alike (all views come from the payload).
            auto known = m_cited.find(object.repeatKey());
            if (known == m_cited.end())
                known = m_cited.insert(object.repeatKey(), readReference(object));
            return *known ? &**known : nullptr;
        } else {
            // A tree has no written form: references with the same link are compared as stored.
            const View link = object.value("sourceUrl"_L1);
            if (!link.isString())
                return nullptr;
            std::deque<std::pair<QJsonObject, std::optional<CitedReference>>> &seen =
                m_citedByLink[link.toString()];
            const QJsonObject tree = object.object();
            for (const auto &[known, cited] : seen) {
                if (known == tree)
                    return cited ? &*cited : nullptr;
            }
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
        const LinkForms &forms = linkForms(string(sourceURL));
        if (!forms.link)
            return std::nullopt;
        CitedReference cited;
        const QString title = text(sourceTitle).value_or(*forms.link);
        cited.articleID = forms.articleID.isEmpty() ? keyedID(Kind::article, title) : forms.articleID;
        cited.article = Index::Entity{Kind::article, title, std::nullopt};
        cited.articleSlot = slotOf(cited.articleID);

        Index::Passage &passage = cited.passage;
        passage.source = cited.articleID;
        passage.speaker = text(speaker);
        passage.locator = text(locator);
        passage.check = passageMatched.isTrue()  ? QStringLiteral("passage")
                        : providerCited.isTrue() ? QStringLiteral("link")
                                                 : QStringLiteral("unchecked");
        const QString quote = text(quoteValue).value_or(QString());
        if (!quote.isEmpty()) {
            passage.text = quote;
            passage.kind = directness.equals("direct_quote"_L1) ? QStringLiteral("quotation")
                                                                : QStringLiteral("paraphrase");
        } else {
            passage.text = text(contextValue).value_or(QString());
            passage.kind = QStringLiteral("paraphrase");
        }

        const auto addPerson = [&](const QString &name, Relation relation, Kind kind) {
            if (!name.isEmpty()) {
                const QString &id = nameID(kind, name);
                cited.people.append({id, slotOf(id), Index::Entity{kind, name, std::nullopt}, relation});
            }
        };
        for (const QString &author : textList(authors))
            addPerson(author, Relation::author, Kind::person);
        addPerson(passage.speaker.value_or(QString()), Relation::speaker, Kind::person);
        addPerson(text(publisher).value_or(QString()), Relation::publisher, Kind::publication);
        return cited;
    }

    // Entities are kept in slots, one an id, and gathered into the index's map at the end: a
    // reference cited again rewrites its entities by slot, without hashing their ids.
    qsizetype slotOf(const QString &id) {
        auto it = m_entitySlots.find(id);
        if (it == m_entitySlots.end()) {
            it = m_entitySlots.insert(id, qsizetype(m_entities.size()));
            m_entities.push_back({id, Index::Entity{}});
        }
        return *it;
    }
    void putEntity(const QString &id, Index::Entity entity) {
        m_entities[size_t(slotOf(id))].second = std::move(entity);
    }
    // A reference cited again mostly finds its entities as it left them; only one that another
    // entry has changed since is written again.
    void rewriteEntity(qsizetype slot, const Index::Entity &entity) {
        Index::Entity &kept = m_entities[size_t(slot)].second;
        const bool same = kept.kind == entity.kind && kept.title.isSharedWith(entity.title) &&
                          kept.artist.has_value() == entity.artist.has_value() &&
                          (!kept.artist || kept.artist->isSharedWith(*entity.artist));
        if (!same)
            kept = entity;
    }

    // The id of a named entity (person, publication, participant): the same names recur in
    // every reference and finding, so each is lowercased once per build.
    const QString &nameID(Kind kind, const QString &name) {
        QHash<QString, QString> &ids = m_nameIDs[qsizetype(kind)];
        auto it = ids.find(name);
        if (it == ids.end())
            it = ids.insert(name, keyedID(kind, name));
        return *it;
    }

    std::optional<QString> card(const View &cardID) {
        const auto it = m_cards.constFind(cardID.isString() ? string(cardID) : QString());
        if (it == m_cards.cend())
            return std::nullopt;
        return *it;
    }

    void addFinding(const View &finding) {
        const auto [ids, itemValue, evidenceValue, participants, detail, listen, relationType] =
            finding.template members<7>({"ids"_L1, "item"_L1, "evidence"_L1, "participants"_L1, "detail"_L1,
                                         "listen"_L1, "relationType"_L1});
        QStringList cards;
        for (const QString &id : textList(ids)) {
            const auto it = m_cards.constFind(id);
            if (it != m_cards.cend())
                cards.append(*it);
        }
        const std::optional<QString> item = addEntity(itemValue);
        const QList<int> evidence = addPassages(evidenceValue);
        QStringList targets = cards;
        if (item)
            targets.append(*item);
        addParticipants(participants, targets, evidence);
        addText(QStringLiteral("finding"), detail, targets, evidence);
        addText(QStringLiteral("listening"), listen, targets, evidence);
        const Relation relation = relationFor(relationType, defaultFindingRelation(m_purpose));
        if (item) {
            for (const QString &cardID : std::as_const(cards)) {
                if (m_purpose == ResearchPurpose::legacy)
                    m_index.links.append({cardID, *item, relation, evidence, std::nullopt});
                else
                    m_index.links.append({*item, cardID, relation, evidence, std::nullopt});
            }
        } else if (cards.size() == 2) {
            m_index.links.append({cards.at(0), cards.at(1), relation, evidence, std::nullopt});
        }
    }

    void addInfluence(const View &influence, const QString &source) {
        const auto [artistValue, evidenceValue, curatorNote] =
            influence.template members<3>({"artist"_L1, "evidence"_L1, "curatorNote"_L1});
        const std::optional<QString> artist = addEntity(artistValue);
        if (!artist)
            return;
        const QList<int> evidence = addPassages(evidenceValue);
        View type;
        objectArray(evidenceValue).forEachElement([&type](const View &first) {
            type = first.value("relationType"_L1);
            return false;
        });
        m_index.links.append(
            {*artist, source, relationFor(type, Relation::influence), evidence, std::nullopt});
        addText(QStringLiteral("editorial"), curatorNote, {*artist, source}, evidence);
    }

    void addBridge(const View &steps, const QString &source, const std::optional<QString> &destination,
                   const View &finalEvidence, const View &finalCuratorNote) {
        m_index.sequence = {source};
        objectArray(steps).forEachElement([&](const View &step) {
            const std::optional<QString> stepID = addEntity(step);
            if (!stepID)
                return true;
            const auto [evidenceValue, relationType, participants, notes] =
                step.template members<4>({"evidence"_L1, "relationType"_L1, "participants"_L1, "notes"_L1});
            const QString previous = m_index.sequence.last();
            const QList<int> evidence = addPassages(evidenceValue);
            m_index.links.append({previous, *stepID, relationFor(relationType, Relation::listening_order),
                                  evidence, std::nullopt});
            addParticipants(participants, {previous, *stepID}, evidence);
            addText(QStringLiteral("editorial"), notes, {previous, *stepID}, evidence);
            m_index.sequence.append(*stepID);
            return true;
        });
        if (!destination)
            return;
        const QString last = m_index.sequence.last();
        const QList<int> evidence = addPassages(finalEvidence);
        m_index.links.append({last, *destination, Relation::listening_order, evidence, std::nullopt});
        addText(QStringLiteral("editorial"), finalCuratorNote, {last, *destination}, evidence);
        m_index.sequence.append(*destination);
    }

    void addItemsAndEdges(const View &items, const View &edges) {
        QHash<qint64, QString> positions;
        qint64 position = 0;
        objectArray(items).forEachElement([&](const View &item) {
            const qint64 at = position++;
            const std::optional<QString> itemID = addEntity(item);
            if (!itemID)
                return true;
            positions.insert(at, *itemID);
            const auto [evidenceValue, notes, zoneValue] =
                item.template members<3>({"evidence"_L1, "notes"_L1, "zoneTitle"_L1});
            const QList<int> evidence = addPassages(evidenceValue);
            addText(QStringLiteral("editorial"), notes, {*itemID}, evidence);
            const std::optional<QString> zone = text(zoneValue);
            if (m_purpose == ResearchPurpose::scene && zone) {
                const QString sceneID = keyedID(Kind::scene, *zone);
                putEntity(sceneID, Index::Entity{Kind::scene, *zone, std::nullopt});
                m_index.links.append({*itemID, sceneID, Relation::participant, evidence, std::nullopt});
            }
            return true;
        });
        objectArray(edges).forEachElement([&](const View &edge) {
            const auto [fromValue, toValue, evidenceValue, relationType, participants, curatorNote] =
                edge.template members<6>({"fromIndex"_L1, "toIndex"_L1, "evidence"_L1, "relationType"_L1,
                                          "participants"_L1, "curatorNote"_L1});
            const auto positionOf = [](const View &value) -> qint64 {
                const double number = value.toDouble(-1);
                const bool whole =
                    value.isNumber() && std::abs(number) < 9.2e18 && number == double(qint64(number));
                return whole ? qint64(number) : -1;
            };
            const auto from = positions.constFind(positionOf(fromValue));
            const auto to = positions.constFind(positionOf(toValue));
            if (from == positions.cend() || to == positions.cend())
                return true;
            const QList<int> evidence = addPassages(evidenceValue);
            m_index.links.append(
                {*from, *to, relationFor(relationType, Relation::listening_order), evidence, std::nullopt});
            addParticipants(participants, {*from, *to}, evidence);
            addText(QStringLiteral("editorial"), curatorNote, {*from, *to}, evidence);
            return true;
        });
    }

    ResearchPurpose m_purpose;
    ResearchIndex m_index;
    QHash<QString, QString> m_cards;
    std::vector<std::pair<QString, Index::Entity>> m_entities;
    QHash<QString, qsizetype> m_entitySlots;
    QHash<QString, LinkForms> m_links;
    QHash<std::uint32_t, std::optional<CitedReference>> m_cited;
    // Keyed by the text as written; the views point into the payload and context being read.
    QHash<QByteArrayView, QString> m_strings;
    QHash<QString, std::deque<std::pair<QJsonObject, std::optional<CitedReference>>>> m_citedByLink;
    std::array<QHash<QString, QString>, 11> m_nameIDs;
};

} // namespace

std::optional<ResearchIndex> ResearchIndex::buildFromJson(ResearchPurpose purpose, QByteArrayView payload,
                                                          QByteArrayView context) {
    const std::optional<JsonView::Document> payloadDocument = JsonView::Document::parse(payload);
    const std::optional<JsonView::Document> contextDocument = JsonView::Document::parse(context);
    if (!payloadDocument || !payloadDocument->root().isObject() || !contextDocument ||
        !contextDocument->root().isObject())
        return std::nullopt;
    return Builder<JsonView>(purpose).build(payloadDocument->root(), contextDocument->root());
}

ResearchIndex ResearchIndex::build(ResearchPurpose purpose, const QJsonObject &payload,
                                   const QJsonObject &context) {
    return Builder<JsonTreeView>(purpose).build(JsonTreeView(payload), JsonTreeView(context));
}

} // namespace lirn
