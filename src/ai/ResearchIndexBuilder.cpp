#include "ai/ResearchIndex.h"

#include "core/LinkRules.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <vector>

namespace lirn {

using namespace Qt::StringLiterals;

namespace {

using Index = ResearchIndex;
using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

// A list is used only when every element has the expected shape; otherwise it counts as empty.
// Arrays are only read, through const iterators: a non-const one would copy the shared data.
const QJsonArray objectArray(const QJsonValue &value) {
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
    }
    return array;
}

QStringList textList(const QJsonValue &value) {
    QStringList list;
    if (!value.isArray())
        return list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return {};
        list.append(element.toString());
    }
    return list;
}

const QJsonArray participantArray(const QJsonValue &value) {
    const QJsonArray array = objectArray(value);
    for (const QJsonValue &element : array) {
        const QJsonObject participant = element.toObject();
        for (auto it = participant.begin(); it != participant.end(); ++it) {
            if (!it.value().isString())
                return {};
        }
    }
    return array;
}

std::optional<QString> text(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isTrue(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// "<kind>:" and the lowercased name key, in one buffer: the kind names are lower-case ASCII,
// so lowercasing the whole id changes only the key.
QString keyedID(Kind kind, const QString &name, const QString &artist = {}) {
    return QString(Index::entityKindRawValue(kind) + u':' + name + u'|' + artist).toLower();
}

QString idOf(Kind kind, const QString &key) {
    return QString(Index::entityKindRawValue(kind) + u':' + key);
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

class Builder {
public:
    explicit Builder(ResearchPurpose purpose) : m_purpose(purpose) {}

    std::optional<QString> addEntity(const QJsonObject &object) {
        const QString title = text(object, "title"_L1).value_or(QString());
        if (title.isEmpty())
            return std::nullopt;
        const std::optional<Kind> kind =
            Index::entityKindFromRawValue(text(object, "kind"_L1).value_or(QString()));
        if (!kind)
            return std::nullopt;
        std::optional<QString> artist = text(object, "subtitle"_L1);
        if (!artist)
            artist = text(object, "artist"_L1);
        if (*kind == Kind::artist)
            artist.reset();
        const QString musicKitID = text(object, "musicKitId"_L1).value_or(QString());
        const QString id = musicKitID.isEmpty() ? keyedID(*kind, title, artist.value_or(QString()))
                                                : idOf(*kind, musicKitID);
        m_index.entities.insert(id, Index::Entity{*kind, title, artist});
        return id;
    }

    QList<int> addPassages(const QJsonValue &value) {
        QList<int> indices;
        const QJsonArray references = objectArray(value);
        for (const QJsonValue &element : references) {
            const QJsonObject object = element.toObject();
            const QJsonValue sourceURL = object.value("sourceUrl"_L1);
            if (!sourceURL.isString())
                continue;
            LinkForms &forms = linkForms(sourceURL.toString());
            if (!forms.link)
                continue;
            const CitedReference &cited = citedReference(forms, object);
            m_index.entities.insert(cited.articleID, cited.article);
            const int passageIndex = int(m_index.passages.size());
            m_index.passages.append(cited.passage);
            indices.append(passageIndex);
            // One evidence list shared by every link of this reference.
            const QList<int> evidence{passageIndex};
            for (const CitedReference::Person &person : cited.people) {
                m_index.entities.insert(person.id, person.entity);
                m_index.links.append({person.id, cited.articleID, person.relation, evidence, std::nullopt});
            }
        }
        return indices;
    }

    void addParticipants(const QJsonObject &object, const QStringList &targets, const QList<int> &evidence) {
        const QJsonArray participants = participantArray(object.value("participants"_L1));
        for (const QJsonValue &element : participants) {
            const QJsonObject participant = element.toObject();
            const std::optional<Kind> kind =
                Index::entityKindFromRawValue(text(participant, "kind"_L1).value_or(QString()));
            if (!kind)
                continue;
            const std::optional<QString> name = text(participant, "name"_L1);
            if (!name)
                continue;
            const QString &id = nameID(*kind, *name);
            m_index.entities.insert(id, Index::Entity{*kind, *name, std::nullopt});
            const std::optional<QString> role = text(participant, "role"_L1);
            for (const QString &target : targets) {
                if (target != id)
                    m_index.links.append({id, target, Relation::participant, evidence, role});
            }
        }
    }

    static Relation relationFor(const std::optional<QString> &value, Relation fallback) {
        if (!value)
            return fallback;
        if (*value == u"explicit_influence")
            return Relation::influence;
        return Index::relationFromRawValue(*value).value_or(fallback);
    }

    void addText(const QString &kind, const QJsonObject &object, QLatin1StringView key,
                 const QStringList &about, const QList<int> &evidence) {
        const QString body = text(object, key).value_or(QString());
        if (!body.isEmpty())
            m_index.texts.append({kind, body, about, evidence});
    }

    ResearchIndex build(const QJsonObject &payload, const QJsonObject &context) {
        m_index.links.reserve(64);
        m_index.passages.reserve(32);
        // Context cards, then everything the payload names, in a fixed order: it decides
        // passage indices and which entity wins when two share an id.
        const QJsonArray cards = objectArray(context.value("entities"_L1));
        for (const QJsonValue &element : cards) {
            const QJsonObject card = element.toObject();
            const std::optional<QString> cardID = text(card, "id"_L1);
            if (!cardID)
                continue;
            if (const std::optional<QString> id = addEntity(card))
                m_cards.insert(*cardID, *id);
            else
                m_cards.remove(*cardID);
        }

        const QList<int> referencePassages = addPassages(payload.value("references"_L1));
        QStringList selection = m_cards.values();
        std::sort(selection.begin(), selection.end());
        addText(QStringLiteral("liner"), payload, "essay"_L1, selection, referencePassages);

        const QJsonArray findings = objectArray(payload.value("findings"_L1));
        for (const QJsonValue &finding : findings)
            addFinding(finding.toObject());

        const std::optional<QString> source = card(payload, "sourceShapeId"_L1);
        if (source) {
            const QJsonArray influences = objectArray(payload.value("influences"_L1));
            for (const QJsonValue &influence : influences)
                addInfluence(influence.toObject(), *source);
            if (m_purpose == ResearchPurpose::bridge)
                addBridge(payload, *source);
        }
        addItemsAndEdges(payload);
        return std::move(m_index);
    }

private:
    // A reference as the index makes it: its article, its passage and its people. Findings
    // cite the same references again and again, so a reference equal to one already read
    // (compared as stored, without reading its texts out) is made from the first reading.
    struct CitedReference {
        struct Person {
            QString id;
            Index::Entity entity;
            Relation relation;
        };
        QJsonObject object;
        QString articleID;
        Index::Entity article;
        Index::Passage passage;
        QList<Person> people;
    };

    // Parsing a link is the costly part, so each link text is judged once per build. The
    // article id is empty when the canonical form is (the id then depends on the reference's
    // title). The references read with this link text are kept with it.
    struct LinkForms {
        std::optional<QString> link;
        QString articleID;
        QList<qsizetype> cited;
    };
    LinkForms &linkForms(const QString &raw) {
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

    const CitedReference &citedReference(LinkForms &forms, const QJsonObject &object) {
        for (qsizetype at : std::as_const(forms.cited)) {
            if (m_cited.at(at).object == object)
                return m_cited.at(at);
        }
        forms.cited.append(qsizetype(m_cited.size()));
        m_cited.push_back(readReference(forms, object));
        return m_cited.back();
    }

    CitedReference readReference(const LinkForms &forms, const QJsonObject &object) {
        CitedReference cited;
        cited.object = object;
        const QString title = text(object, "sourceTitle"_L1).value_or(*forms.link);
        cited.articleID = forms.articleID.isEmpty() ? keyedID(Kind::article, title) : forms.articleID;
        cited.article = Index::Entity{Kind::article, title, std::nullopt};

        Index::Passage &passage = cited.passage;
        passage.source = cited.articleID;
        passage.speaker = text(object, "speaker"_L1);
        passage.locator = text(object, "locator"_L1);
        passage.check = isTrue(object, "passageMatched"_L1)  ? QStringLiteral("passage")
                        : isTrue(object, "providerCited"_L1) ? QStringLiteral("link")
                                                             : QStringLiteral("unchecked");
        const QString quote = text(object, "quote"_L1).value_or(QString());
        if (!quote.isEmpty()) {
            passage.text = quote;
            passage.kind = text(object, "directness"_L1) == u"direct_quote" ? QStringLiteral("quotation")
                                                                            : QStringLiteral("paraphrase");
        } else {
            passage.text = text(object, "context"_L1).value_or(QString());
            passage.kind = QStringLiteral("paraphrase");
        }

        const auto addPerson = [&](const QString &name, Relation relation, Kind kind) {
            if (!name.isEmpty())
                cited.people.append({nameID(kind, name), Index::Entity{kind, name, std::nullopt}, relation});
        };
        for (const QString &author : textList(object.value("authors"_L1)))
            addPerson(author, Relation::author, Kind::person);
        addPerson(passage.speaker.value_or(QString()), Relation::speaker, Kind::person);
        addPerson(text(object, "publisher"_L1).value_or(QString()), Relation::publisher, Kind::publication);
        return cited;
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

    std::optional<QString> card(const QJsonObject &object, QLatin1StringView key) const {
        const auto it = m_cards.constFind(text(object, key).value_or(QString()));
        if (it == m_cards.cend())
            return std::nullopt;
        return *it;
    }

    void addFinding(const QJsonObject &finding) {
        QStringList cards;
        for (const QString &id : textList(finding.value("ids"_L1))) {
            const auto it = m_cards.constFind(id);
            if (it != m_cards.cend())
                cards.append(*it);
        }
        const std::optional<QString> item = addEntity(finding.value("item"_L1).toObject());
        const QList<int> evidence = addPassages(finding.value("evidence"_L1));
        QStringList targets = cards;
        if (item)
            targets.append(*item);
        addParticipants(finding, targets, evidence);
        addText(QStringLiteral("finding"), finding, "detail"_L1, targets, evidence);
        addText(QStringLiteral("listening"), finding, "listen"_L1, targets, evidence);
        const Relation relation =
            relationFor(text(finding, "relationType"_L1), defaultFindingRelation(m_purpose));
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

    void addInfluence(const QJsonObject &influence, const QString &source) {
        const std::optional<QString> artist = addEntity(influence.value("artist"_L1).toObject());
        if (!artist)
            return;
        const QJsonValue evidenceValue = influence.value("evidence"_L1);
        const QList<int> evidence = addPassages(evidenceValue);
        const QJsonArray entries = objectArray(evidenceValue);
        const std::optional<QString> type =
            entries.isEmpty() ? std::nullopt : text(entries.first().toObject(), "relationType"_L1);
        m_index.links.append(
            {*artist, source, relationFor(type, Relation::influence), evidence, std::nullopt});
        addText(QStringLiteral("editorial"), influence, "curatorNote"_L1, {*artist, source}, evidence);
    }

    void addBridge(const QJsonObject &payload, const QString &source) {
        m_index.sequence = {source};
        const QJsonArray steps = objectArray(payload.value("steps"_L1));
        for (const QJsonValue &element : steps) {
            const QJsonObject step = element.toObject();
            const std::optional<QString> stepID = addEntity(step);
            if (!stepID)
                continue;
            const QString previous = m_index.sequence.last();
            const QList<int> evidence = addPassages(step.value("evidence"_L1));
            m_index.links.append({previous, *stepID,
                                  relationFor(text(step, "relationType"_L1), Relation::listening_order),
                                  evidence, std::nullopt});
            addParticipants(step, {previous, *stepID}, evidence);
            addText(QStringLiteral("editorial"), step, "notes"_L1, {previous, *stepID}, evidence);
            m_index.sequence.append(*stepID);
        }
        const std::optional<QString> destination = card(payload, "targetShapeId"_L1);
        if (!destination)
            return;
        const QString last = m_index.sequence.last();
        const QList<int> evidence = addPassages(payload.value("finalEvidence"_L1));
        m_index.links.append({last, *destination, Relation::listening_order, evidence, std::nullopt});
        addText(QStringLiteral("editorial"), payload, "finalCuratorNote"_L1, {last, *destination}, evidence);
        m_index.sequence.append(*destination);
    }

    void addItemsAndEdges(const QJsonObject &payload) {
        QHash<qint64, QString> positions;
        const QJsonArray items = objectArray(payload.value("items"_L1));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            const std::optional<QString> itemID = addEntity(item);
            if (!itemID)
                continue;
            positions.insert(i, *itemID);
            const QList<int> evidence = addPassages(item.value("evidence"_L1));
            addText(QStringLiteral("editorial"), item, "notes"_L1, {*itemID}, evidence);
            const std::optional<QString> zone = text(item, "zoneTitle"_L1);
            if (m_purpose == ResearchPurpose::scene && zone) {
                const QString sceneID = keyedID(Kind::scene, *zone);
                m_index.entities.insert(sceneID, Index::Entity{Kind::scene, *zone, std::nullopt});
                m_index.links.append({*itemID, sceneID, Relation::participant, evidence, std::nullopt});
            }
        }
        const QJsonArray edges = objectArray(payload.value("edges"_L1));
        for (const QJsonValue &element : edges) {
            const QJsonObject edge = element.toObject();
            const auto position = [&edge](QLatin1StringView key) -> qint64 {
                const QJsonValue value = edge.value(key);
                const double number = value.toDouble(-1);
                return value.isDouble() && number == double(qint64(number)) ? qint64(number) : -1;
            };
            const auto from = positions.constFind(position("fromIndex"_L1));
            const auto to = positions.constFind(position("toIndex"_L1));
            if (from == positions.cend() || to == positions.cend())
                continue;
            const QList<int> evidence = addPassages(edge.value("evidence"_L1));
            m_index.links.append({*from, *to,
                                  relationFor(text(edge, "relationType"_L1), Relation::listening_order),
                                  evidence, std::nullopt});
            addParticipants(edge, {*from, *to}, evidence);
            addText(QStringLiteral("editorial"), edge, "curatorNote"_L1, {*from, *to}, evidence);
        }
    }

    ResearchPurpose m_purpose;
    ResearchIndex m_index;
    QHash<QString, QString> m_cards;
    QHash<QString, LinkForms> m_links;
    std::vector<CitedReference> m_cited;
    std::array<QHash<QString, QString>, 11> m_nameIDs;
};

} // namespace

ResearchIndex ResearchIndex::build(ResearchPurpose purpose, const QJsonObject &payload,
                                   const QJsonObject &context) {
    return Builder(purpose).build(payload, context);
}

} // namespace lirn
