#include "ai/ResearchIndex.h"

#include "core/LinkRules.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace lirn {

using namespace Qt::StringLiterals;

namespace {

using Index = ResearchIndex;
using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

// A list is used only when every element has the expected shape; otherwise it counts as empty.
QList<QJsonObject> objectList(const QJsonValue &value) {
    QList<QJsonObject> list;
    if (!value.isArray())
        return list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return {};
        list.append(element.toObject());
    }
    return list;
}

QStringList textList(const QJsonValue &value) {
    QStringList list;
    if (!value.isArray())
        return list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return {};
        list.append(element.toString());
    }
    return list;
}

QList<QJsonObject> participantList(const QJsonValue &value) {
    QList<QJsonObject> list = objectList(value);
    for (const QJsonObject &participant : list) {
        for (auto it = participant.begin(); it != participant.end(); ++it) {
            if (!it.value().isString())
                return {};
        }
    }
    return list;
}

std::optional<QString> text(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString keyOf(const QString &name, const QString &artist = {}) {
    return QString(name + u'|' + artist).toLower();
}

QString idOf(Kind kind, const QString &key) {
    return QString(Index::entityKindRawValue(kind) + u':' + key);
}

// The keys of a cited reference, read in one pass over the object: the references are the
// bulk of a payload and a keyed look-up per field costs more than the walk.
struct Reference {
    std::optional<QString> sourceURL;
    std::optional<QString> sourceTitle;
    std::optional<QString> quote;
    std::optional<QString> speaker;
    std::optional<QString> locator;
    std::optional<QString> directness;
    std::optional<QString> context;
    std::optional<QString> publisher;
    QStringList authors;
    bool passageMatched = false;
    bool providerCited = false;

    static Reference read(const QJsonObject &object) {
        Reference reference;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const QJsonValueConstRef value = it.value();
            const auto readText = [&value](std::optional<QString> &field) {
                if (value.isString())
                    field = value.toString();
            };
            if (key == "sourceUrl"_L1)
                readText(reference.sourceURL);
            else if (key == "sourceTitle"_L1)
                readText(reference.sourceTitle);
            else if (key == "quote"_L1)
                readText(reference.quote);
            else if (key == "speaker"_L1)
                readText(reference.speaker);
            else if (key == "locator"_L1)
                readText(reference.locator);
            else if (key == "directness"_L1)
                readText(reference.directness);
            else if (key == "context"_L1)
                readText(reference.context);
            else if (key == "publisher"_L1)
                readText(reference.publisher);
            else if (key == "authors"_L1)
                reference.authors = textList(value);
            else if (key == "passageMatched"_L1)
                reference.passageMatched = value.isBool() && value.toBool();
            else if (key == "providerCited"_L1)
                reference.providerCited = value.isBool() && value.toBool();
        }
        return reference;
    }
};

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
        const QString id =
            idOf(*kind, musicKitID.isEmpty() ? keyOf(title, artist.value_or(QString())) : musicKitID);
        m_index.entities.insert(id, Index::Entity{*kind, title, artist});
        return id;
    }

    QList<int> addPassages(const QJsonValue &value) {
        QList<int> indices;
        for (const QJsonObject &object : objectList(value)) {
            const Reference reference = Reference::read(object);
            if (!reference.sourceURL)
                continue;
            const LinkForms &forms = linkForms(*reference.sourceURL);
            if (!forms.link)
                continue;
            const QString title = reference.sourceTitle.value_or(*forms.link);
            const QString articleID =
                forms.articleID.isEmpty() ? idOf(Kind::article, keyOf(title)) : forms.articleID;
            m_index.entities.insert(articleID, Index::Entity{Kind::article, title, std::nullopt});

            const QString quote = reference.quote.value_or(QString());
            const std::optional<QString> &speaker = reference.speaker;
            Index::Passage passage;
            passage.source = articleID;
            passage.speaker = speaker;
            passage.locator = reference.locator;
            passage.check = reference.passageMatched  ? QStringLiteral("passage")
                            : reference.providerCited ? QStringLiteral("link")
                                                      : QStringLiteral("unchecked");
            if (!quote.isEmpty()) {
                passage.text = quote;
                passage.kind = reference.directness == u"direct_quote" ? QStringLiteral("quotation")
                                                                       : QStringLiteral("paraphrase");
            } else {
                passage.text = reference.context.value_or(QString());
                passage.kind = QStringLiteral("paraphrase");
            }
            const int passageIndex = int(m_index.passages.size());
            m_index.passages.append(passage);
            indices.append(passageIndex);

            // One evidence list shared by every link of this reference.
            const QList<int> evidence{passageIndex};
            const auto addPerson = [&](const QString &name, Relation relation, Kind kind) {
                if (name.isEmpty())
                    return;
                const QString &id = nameID(kind, name);
                m_index.entities.insert(id, Index::Entity{kind, name, std::nullopt});
                m_index.links.append({id, articleID, relation, evidence, std::nullopt});
            };
            for (const QString &author : reference.authors)
                addPerson(author, Relation::author, Kind::person);
            addPerson(speaker.value_or(QString()), Relation::speaker, Kind::person);
            addPerson(reference.publisher.value_or(QString()), Relation::publisher, Kind::publication);
        }
        return indices;
    }

    void addParticipants(const QJsonObject &object, const QStringList &targets, const QList<int> &evidence) {
        for (const QJsonObject &participant : participantList(object.value("participants"_L1))) {
            const std::optional<Kind> kind =
                Index::entityKindFromRawValue(text(participant, "kind"_L1).value_or(QString()));
            const std::optional<QString> name = text(participant, "name"_L1);
            if (!kind || !name)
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
        for (const QJsonObject &card : objectList(context.value("entities"_L1))) {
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

        for (const QJsonObject &finding : objectList(payload.value("findings"_L1)))
            addFinding(finding);

        const std::optional<QString> source = card(payload, "sourceShapeId"_L1);
        if (source) {
            for (const QJsonObject &influence : objectList(payload.value("influences"_L1)))
                addInfluence(influence, *source);
            if (m_purpose == ResearchPurpose::bridge)
                addBridge(payload, *source);
        }
        addItemsAndEdges(payload);
        return std::move(m_index);
    }

private:
    // Findings cite the same references again and again; parsing a link is the costly part,
    // so each link text is judged once per build. The article id is empty when the canonical
    // form is (the id then depends on the reference's title).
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

    // The id of a named entity (person, publication, participant): the same names recur in
    // every reference and finding, so each is lowercased once per build.
    const QString &nameID(Kind kind, const QString &name) {
        QHash<QString, QString> &ids = m_nameIDs[qsizetype(kind)];
        auto it = ids.find(name);
        if (it == ids.end())
            it = ids.insert(name, idOf(kind, keyOf(name)));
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
            for (const QString &cardID : cards) {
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
        const QList<QJsonObject> entries = objectList(evidenceValue);
        const std::optional<QString> type =
            entries.isEmpty() ? std::nullopt : text(entries.first(), "relationType"_L1);
        m_index.links.append(
            {*artist, source, relationFor(type, Relation::influence), evidence, std::nullopt});
        addText(QStringLiteral("editorial"), influence, "curatorNote"_L1, {*artist, source}, evidence);
    }

    void addBridge(const QJsonObject &payload, const QString &source) {
        m_index.sequence = {source};
        for (const QJsonObject &step : objectList(payload.value("steps"_L1))) {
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
        const QList<QJsonObject> items = objectList(payload.value("items"_L1));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject &item = items.at(i);
            const std::optional<QString> itemID = addEntity(item);
            if (!itemID)
                continue;
            positions.insert(i, *itemID);
            const QList<int> evidence = addPassages(item.value("evidence"_L1));
            addText(QStringLiteral("editorial"), item, "notes"_L1, {*itemID}, evidence);
            const std::optional<QString> zone = text(item, "zoneTitle"_L1);
            if (m_purpose == ResearchPurpose::scene && zone) {
                const QString sceneID = idOf(Kind::scene, keyOf(*zone));
                m_index.entities.insert(sceneID, Index::Entity{Kind::scene, *zone, std::nullopt});
                m_index.links.append({*itemID, sceneID, Relation::participant, evidence, std::nullopt});
            }
        }
        for (const QJsonObject &edge : objectList(payload.value("edges"_L1))) {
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
    std::array<QHash<QString, QString>, 11> m_nameIDs;
};

} // namespace

ResearchIndex ResearchIndex::build(ResearchPurpose purpose, const QJsonObject &payload,
                                   const QJsonObject &context) {
    return Builder(purpose).build(payload, context);
}

} // namespace lirn
