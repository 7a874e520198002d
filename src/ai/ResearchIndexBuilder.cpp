#include "ai/ResearchIndex.h"

#include "core/LinkRules.h"

#include <QJsonArray>

#include <algorithm>

namespace lirn {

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

std::optional<QString> text(const QJsonObject &object, const QString &key) {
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
        const QString title = text(object, QStringLiteral("title")).value_or(QString());
        if (title.isEmpty())
            return std::nullopt;
        const std::optional<Kind> kind =
            Index::entityKindFromRawValue(text(object, QStringLiteral("kind")).value_or(QString()));
        if (!kind)
            return std::nullopt;
        std::optional<QString> artist = text(object, QStringLiteral("subtitle"));
        if (!artist)
            artist = text(object, QStringLiteral("artist"));
        if (*kind == Kind::artist)
            artist.reset();
        const QString musicKitID = text(object, QStringLiteral("musicKitId")).value_or(QString());
        const QString id =
            idOf(*kind, musicKitID.isEmpty() ? keyOf(title, artist.value_or(QString())) : musicKitID);
        m_index.entities.insert(id, Index::Entity{*kind, title, artist});
        return id;
    }

    QList<int> addPassages(const QJsonValue &value) {
        QList<int> indices;
        for (const QJsonObject &reference : objectList(value)) {
            const std::optional<QString> link =
                normalizedSourceURL(text(reference, QStringLiteral("sourceUrl")));
            if (!link)
                continue;
            const QString title = text(reference, QStringLiteral("sourceTitle")).value_or(*link);
            const QString canonical = canonicalSourceURL(*link);
            const QString articleID = idOf(Kind::article, canonical.isEmpty() ? keyOf(title) : canonical);
            m_index.entities.insert(articleID, Index::Entity{Kind::article, title, std::nullopt});

            const QString quote = text(reference, QStringLiteral("quote")).value_or(QString());
            const std::optional<QString> speaker = text(reference, QStringLiteral("speaker"));
            Index::Passage passage;
            passage.source = articleID;
            passage.speaker = speaker;
            passage.locator = text(reference, QStringLiteral("locator"));
            const QJsonValue matched = reference.value(QStringLiteral("passageMatched"));
            const QJsonValue cited = reference.value(QStringLiteral("providerCited"));
            passage.check = (matched.isBool() && matched.toBool()) ? QStringLiteral("passage")
                            : (cited.isBool() && cited.toBool())   ? QStringLiteral("link")
                                                                   : QStringLiteral("unchecked");
            if (!quote.isEmpty()) {
                passage.text = quote;
                passage.kind = text(reference, QStringLiteral("directness")) == u"direct_quote"
                                   ? QStringLiteral("quotation")
                                   : QStringLiteral("paraphrase");
            } else {
                passage.text = text(reference, QStringLiteral("context")).value_or(QString());
                passage.kind = QStringLiteral("paraphrase");
            }
            const int passageIndex = int(m_index.passages.size());
            m_index.passages.append(passage);
            indices.append(passageIndex);

            const auto addPerson = [&](const QString &name, Relation relation, Kind kind) {
                if (name.isEmpty())
                    return;
                const QString id = idOf(kind, keyOf(name));
                m_index.entities.insert(id, Index::Entity{kind, name, std::nullopt});
                m_index.links.append({id, articleID, relation, {passageIndex}, std::nullopt});
            };
            for (const QString &author : textList(reference.value(QStringLiteral("authors"))))
                addPerson(author, Relation::author, Kind::person);
            addPerson(speaker.value_or(QString()), Relation::speaker, Kind::person);
            addPerson(text(reference, QStringLiteral("publisher")).value_or(QString()), Relation::publisher,
                      Kind::publication);
        }
        return indices;
    }

    void addParticipants(const QJsonObject &object, const QStringList &targets, const QList<int> &evidence) {
        for (const QJsonObject &participant : participantList(object.value(QStringLiteral("participants")))) {
            const std::optional<Kind> kind =
                Index::entityKindFromRawValue(text(participant, QStringLiteral("kind")).value_or(QString()));
            const std::optional<QString> name = text(participant, QStringLiteral("name"));
            if (!kind || !name)
                continue;
            const QString id = idOf(*kind, keyOf(*name));
            m_index.entities.insert(id, Index::Entity{*kind, *name, std::nullopt});
            const std::optional<QString> role = text(participant, QStringLiteral("role"));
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

    void addText(const QString &kind, const QJsonObject &object, const QString &key, const QStringList &about,
                 const QList<int> &evidence) {
        const QString body = text(object, key).value_or(QString());
        if (!body.isEmpty())
            m_index.texts.append({kind, body, about, evidence});
    }

    ResearchIndex build(const QJsonObject &payload, const QJsonObject &context) {
        m_index.links.reserve(64);
        m_index.passages.reserve(32);
        // Context cards, then everything the payload names, in a fixed order: it decides
        // passage indices and which entity wins when two share an id.
        for (const QJsonObject &card : objectList(context.value(QStringLiteral("entities")))) {
            const std::optional<QString> cardID = text(card, QStringLiteral("id"));
            if (!cardID)
                continue;
            if (const std::optional<QString> id = addEntity(card))
                m_cards.insert(*cardID, *id);
            else
                m_cards.remove(*cardID);
        }

        const QList<int> referencePassages = addPassages(payload.value(QStringLiteral("references")));
        QStringList selection = m_cards.values();
        std::sort(selection.begin(), selection.end());
        addText(QStringLiteral("liner"), payload, QStringLiteral("essay"), selection, referencePassages);

        for (const QJsonObject &finding : objectList(payload.value(QStringLiteral("findings"))))
            addFinding(finding);

        const std::optional<QString> source = card(payload, QStringLiteral("sourceShapeId"));
        if (source) {
            for (const QJsonObject &influence : objectList(payload.value(QStringLiteral("influences"))))
                addInfluence(influence, *source);
            if (m_purpose == ResearchPurpose::bridge)
                addBridge(payload, *source);
        }
        addItemsAndEdges(payload);
        return std::move(m_index);
    }

private:
    // Findings cite the same references again and again; parsing a link is the costly part.
    const std::pair<std::optional<QString>, QString> &linkForms(const QString &raw) {
        auto it = m_links.find(raw);
        if (it == m_links.end()) {
            const std::optional<QString> link = normalizedSourceURL(raw);
            it = m_links.insert(raw, {link, link ? canonicalSourceURL(*link) : QString()});
        }
        return *it;
    }

    std::optional<QString> card(const QJsonObject &object, const QString &key) const {
        const auto it = m_cards.constFind(text(object, key).value_or(QString()));
        if (it == m_cards.cend())
            return std::nullopt;
        return *it;
    }

    void addFinding(const QJsonObject &finding) {
        QStringList cards;
        for (const QString &id : textList(finding.value(QStringLiteral("ids")))) {
            const auto it = m_cards.constFind(id);
            if (it != m_cards.cend())
                cards.append(*it);
        }
        const std::optional<QString> item = addEntity(finding.value(QStringLiteral("item")).toObject());
        const QList<int> evidence = addPassages(finding.value(QStringLiteral("evidence")));
        QStringList targets = cards;
        if (item)
            targets.append(*item);
        addParticipants(finding, targets, evidence);
        addText(QStringLiteral("finding"), finding, QStringLiteral("detail"), targets, evidence);
        addText(QStringLiteral("listening"), finding, QStringLiteral("listen"), targets, evidence);
        const Relation relation =
            relationFor(text(finding, QStringLiteral("relationType")), defaultFindingRelation(m_purpose));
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
        const std::optional<QString> artist = addEntity(influence.value(QStringLiteral("artist")).toObject());
        if (!artist)
            return;
        const QJsonValue evidenceValue = influence.value(QStringLiteral("evidence"));
        const QList<int> evidence = addPassages(evidenceValue);
        const QList<QJsonObject> entries = objectList(evidenceValue);
        const std::optional<QString> type =
            entries.isEmpty() ? std::nullopt : text(entries.first(), QStringLiteral("relationType"));
        m_index.links.append(
            {*artist, source, relationFor(type, Relation::influence), evidence, std::nullopt});
        addText(QStringLiteral("editorial"), influence, QStringLiteral("curatorNote"), {*artist, source},
                evidence);
    }

    void addBridge(const QJsonObject &payload, const QString &source) {
        m_index.sequence = {source};
        for (const QJsonObject &step : objectList(payload.value(QStringLiteral("steps")))) {
            const std::optional<QString> stepID = addEntity(step);
            if (!stepID)
                continue;
            const QString previous = m_index.sequence.last();
            const QList<int> evidence = addPassages(step.value(QStringLiteral("evidence")));
            m_index.links.append(
                {previous, *stepID,
                 relationFor(text(step, QStringLiteral("relationType")), Relation::listening_order), evidence,
                 std::nullopt});
            addParticipants(step, {previous, *stepID}, evidence);
            addText(QStringLiteral("editorial"), step, QStringLiteral("notes"), {previous, *stepID},
                    evidence);
            m_index.sequence.append(*stepID);
        }
        const std::optional<QString> destination = card(payload, QStringLiteral("targetShapeId"));
        if (!destination)
            return;
        const QString last = m_index.sequence.last();
        const QList<int> evidence = addPassages(payload.value(QStringLiteral("finalEvidence")));
        m_index.links.append({last, *destination, Relation::listening_order, evidence, std::nullopt});
        addText(QStringLiteral("editorial"), payload, QStringLiteral("finalCuratorNote"),
                {last, *destination}, evidence);
        m_index.sequence.append(*destination);
    }

    void addItemsAndEdges(const QJsonObject &payload) {
        QHash<qint64, QString> positions;
        const QList<QJsonObject> items = objectList(payload.value(QStringLiteral("items")));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject &item = items.at(i);
            const std::optional<QString> itemID = addEntity(item);
            if (!itemID)
                continue;
            positions.insert(i, *itemID);
            const QList<int> evidence = addPassages(item.value(QStringLiteral("evidence")));
            addText(QStringLiteral("editorial"), item, QStringLiteral("notes"), {*itemID}, evidence);
            const std::optional<QString> zone = text(item, QStringLiteral("zoneTitle"));
            if (m_purpose == ResearchPurpose::scene && zone) {
                const QString sceneID = idOf(Kind::scene, keyOf(*zone));
                m_index.entities.insert(sceneID, Index::Entity{Kind::scene, *zone, std::nullopt});
                m_index.links.append({*itemID, sceneID, Relation::participant, evidence, std::nullopt});
            }
        }
        for (const QJsonObject &edge : objectList(payload.value(QStringLiteral("edges")))) {
            const auto position = [&edge](const QString &key) -> qint64 {
                const QJsonValue value = edge.value(key);
                const double number = value.toDouble(-1);
                return value.isDouble() && number == double(qint64(number)) ? qint64(number) : -1;
            };
            const auto from = positions.constFind(position(QStringLiteral("fromIndex")));
            const auto to = positions.constFind(position(QStringLiteral("toIndex")));
            if (from == positions.cend() || to == positions.cend())
                continue;
            const QList<int> evidence = addPassages(edge.value(QStringLiteral("evidence")));
            m_index.links.append(
                {*from, *to,
                 relationFor(text(edge, QStringLiteral("relationType")), Relation::listening_order), evidence,
                 std::nullopt});
            addParticipants(edge, {*from, *to}, evidence);
            addText(QStringLiteral("editorial"), edge, QStringLiteral("curatorNote"), {*from, *to}, evidence);
        }
    }

    ResearchPurpose m_purpose;
    ResearchIndex m_index;
    QHash<QString, QString> m_cards;
    QHash<QString, std::pair<std::optional<QString>, QString>> m_links;
};

} // namespace

ResearchIndex ResearchIndex::build(ResearchPurpose purpose, const QJsonObject &payload,
                                   const QJsonObject &context) {
    return Builder(purpose).build(payload, context);
}

} // namespace lirn
