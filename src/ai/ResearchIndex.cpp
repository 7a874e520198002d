#include "ai/ResearchIndex.h"

#include <QJsonArray>

#include <array>

namespace lirn {

namespace {

using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

constexpr std::array<std::pair<Kind, const char16_t *>, 11> kindNames{{
    {Kind::artist, u"artist"},
    {Kind::album, u"album"},
    {Kind::song, u"song"},
    {Kind::playlist, u"playlist"},
    {Kind::person, u"person"},
    {Kind::label, u"label"},
    {Kind::studio, u"studio"},
    {Kind::scene, u"scene"},
    {Kind::place, u"place"},
    {Kind::publication, u"publication"},
    {Kind::article, u"article"},
}};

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

QJsonArray intArray(const QList<int> &values) {
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

} // namespace

QString ResearchIndex::entityKindRawValue(EntityKind kind) {
    for (const auto &[value, name] : kindNames) {
        if (value == kind)
            return QString::fromUtf16(name);
    }
    return QString();
}

std::optional<ResearchIndex::EntityKind> ResearchIndex::entityKindFromRawValue(const QString &text) {
    for (const auto &[value, name] : kindNames) {
        if (text == QStringView(name))
            return value;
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

QJsonObject ResearchIndex::toJson() const {
    QJsonObject entityObject;
    for (auto it = entities.cbegin(); it != entities.cend(); ++it) {
        QJsonObject entity{{QStringLiteral("kind"), entityKindRawValue(it->kind)},
                           {QStringLiteral("title"), it->title}};
        if (it->artist)
            entity.insert(QStringLiteral("artist"), *it->artist);
        entityObject.insert(it.key(), entity);
    }
    QJsonArray linkArray;
    for (const Link &link : links) {
        QJsonObject object{{QStringLiteral("from"), link.from},
                           {QStringLiteral("to"), link.to},
                           {QStringLiteral("relation"), relationRawValue(link.relation)},
                           {QStringLiteral("evidence"), intArray(link.evidence)}};
        if (link.role)
            object.insert(QStringLiteral("role"), *link.role);
        linkArray.append(object);
    }
    QJsonArray passageArray;
    for (const Passage &passage : passages) {
        QJsonObject object{{QStringLiteral("source"), passage.source},
                           {QStringLiteral("text"), passage.text},
                           {QStringLiteral("kind"), passage.kind},
                           {QStringLiteral("check"), passage.check}};
        if (passage.speaker)
            object.insert(QStringLiteral("speaker"), *passage.speaker);
        if (passage.locator)
            object.insert(QStringLiteral("locator"), *passage.locator);
        passageArray.append(object);
    }
    QJsonArray textArray;
    for (const Text &text : texts) {
        textArray.append(QJsonObject{{QStringLiteral("kind"), text.kind},
                                     {QStringLiteral("body"), text.body},
                                     {QStringLiteral("about"), QJsonArray::fromStringList(text.about)},
                                     {QStringLiteral("evidence"), intArray(text.evidence)}});
    }
    return QJsonObject{{QStringLiteral("entities"), entityObject},
                       {QStringLiteral("links"), linkArray},
                       {QStringLiteral("passages"), passageArray},
                       {QStringLiteral("texts"), textArray},
                       {QStringLiteral("sequence"), QJsonArray::fromStringList(sequence)}};
}

} // namespace lirn
