#include "ai/ResearchIndex.h"

#include <QJsonArray>

#include <array>

namespace lirn {

namespace {

using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

static_assert(ResearchIndex::entityKindNames.size() == size_t(Kind::article) + 1);

constexpr std::array<std::pair<Relation, const char16_t *>, 15> relationNames{{
    {Relation::influence, u"influence"},
    {Relation::formative_listening, u"formative_listening"},
    {Relation::technique_model, u"technique_model"},
    {Relation::admiration, u"admiration"},
    {Relation::favorite_only, u"favorite_only"},
    {Relation::credit, u"credit"},
    {Relation::sample, u"sample"},
    {Relation::cover, u"cover"},
    {Relation::historical, u"historical"},
    {Relation::comparison, u"comparison"},
    {Relation::listening_order, u"listening_order"},
    {Relation::author, u"author"},
    {Relation::publisher, u"publisher"},
    {Relation::speaker, u"speaker"},
    {Relation::participant, u"participant"},
}};

// In the order of each enum's values.
constexpr std::array<const char16_t *, 2> passageKindNames{u"quotation", u"paraphrase"};
constexpr std::array<const char16_t *, 3> passageCheckNames{u"passage", u"link", u"unchecked"};
constexpr std::array<const char16_t *, 4> textKindNames{u"liner", u"finding", u"listening", u"editorial"};

QJsonArray intArray(const QList<qint32> &numbers, ResearchIndex::Span span) {
    QJsonArray array;
    for (qint32 i = span.begin; i < span.begin + span.size; ++i)
        array.append(numbers.at(i));
    return array;
}

} // namespace

QString ResearchIndex::entityKindRawValue(EntityKind kind) {
    return size_t(kind) < entityKindNames.size() ? QString(entityKindNames[size_t(kind)]) : QString();
}

std::optional<ResearchIndex::EntityKind> ResearchIndex::entityKindFromRawValue(const QString &text) {
    for (size_t kind = 0; kind < entityKindNames.size(); ++kind) {
        if (text == entityKindNames[kind])
            return EntityKind(kind);
    }
    return std::nullopt;
}

QString ResearchIndex::relationRawValue(Relation relation) {
    for (const auto &[value, name] : relationNames) {
        if (value == relation)
            return QString::fromUtf16(name);
    }
    return QString();
}

std::optional<ResearchIndex::Relation> ResearchIndex::relationFromRawValue(const QString &text) {
    for (const auto &[value, name] : relationNames) {
        if (text == QStringView(name))
            return value;
    }
    return std::nullopt;
}

QString ResearchIndex::passageKindRawValue(PassageKind kind) {
    return QString::fromUtf16(passageKindNames.at(size_t(kind)));
}

QString ResearchIndex::passageCheckRawValue(PassageCheck check) {
    return QString::fromUtf16(passageCheckNames.at(size_t(check)));
}

QString ResearchIndex::textKindRawValue(TextKind kind) {
    return QString::fromUtf16(textKindNames.at(size_t(kind)));
}

QStringList ResearchIndex::stringList(Span span) const {
    QStringList list;
    list.reserve(span.size);
    for (qint32 i = span.begin; i < span.begin + span.size; ++i)
        list.append(string(numbers.at(i)));
    return list;
}

const ResearchIndex::Entity *ResearchIndex::entity(QStringView id) const {
    for (const Entity &entity : entities) {
        if (strings.at(entity.id) == id)
            return &entity;
    }
    return nullptr;
}

QJsonObject ResearchIndex::toJson() const {
    QJsonObject entityObject;
    for (const Entity &entity : entities) {
        QJsonObject object{{QStringLiteral("kind"), entityKindRawValue(entity.kind)},
                           {QStringLiteral("title"), string(entity.title)}};
        if (entity.artist != none)
            object.insert(QStringLiteral("artist"), string(entity.artist));
        entityObject.insert(string(entity.id), object);
    }
    QJsonArray linkArray;
    for (const Link &link : links) {
        QJsonObject object{{QStringLiteral("from"), string(link.from)},
                           {QStringLiteral("to"), string(link.to)},
                           {QStringLiteral("relation"), relationRawValue(link.relation)},
                           {QStringLiteral("evidence"), intArray(numbers, link.evidence)}};
        if (link.role != none)
            object.insert(QStringLiteral("role"), string(link.role));
        linkArray.append(object);
    }
    QJsonArray passageArray;
    for (const Passage &passage : passages) {
        QJsonObject object{{QStringLiteral("source"), string(passage.source)},
                           {QStringLiteral("text"), string(passage.text)},
                           {QStringLiteral("kind"), passageKindRawValue(passage.kind)},
                           {QStringLiteral("check"), passageCheckRawValue(passage.check)}};
        if (passage.speaker != none)
            object.insert(QStringLiteral("speaker"), string(passage.speaker));
        if (passage.locator != none)
            object.insert(QStringLiteral("locator"), string(passage.locator));
        passageArray.append(object);
    }
    QJsonArray textArray;
    for (const Text &text : texts) {
        textArray.append(
            QJsonObject{{QStringLiteral("kind"), textKindRawValue(text.kind)},
                        {QStringLiteral("body"), string(text.body)},
                        {QStringLiteral("about"), QJsonArray::fromStringList(stringList(text.about))},
                        {QStringLiteral("evidence"), intArray(numbers, text.evidence)}});
    }
    QJsonArray sequenceArray;
    for (StringRef ref : sequence)
        sequenceArray.append(string(ref));
    return QJsonObject{{QStringLiteral("entities"), entityObject},
                       {QStringLiteral("links"), linkArray},
                       {QStringLiteral("passages"), passageArray},
                       {QStringLiteral("texts"), textArray},
                       {QStringLiteral("sequence"), sequenceArray}};
}

} // namespace lirn
