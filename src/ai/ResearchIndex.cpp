/*
 * Converts the index's enums to and from their raw texts, looks entities up by id and writes the
 * finished index as JSON. setEntities has to run before a look-up can find anything: it takes the
 * entities over and fills both the bit filter and the slot table that entity() then reads in that
 * order. Both sides must derive their bits and slots from the same hash, which is why idHash uses
 * the builder's function. toJson replaces text references by the texts but leaves evidence as
 * passage numbers.
 */
#include "ai/ResearchIndex.h"
#include "ai/ResearchIndexTable.h"

#include <QJsonArray>

#include <array>

namespace lirn {

namespace {

using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;

// The names are indexed by enum value, so there must be one for each kind. The check counts up to
// article, so a kind added after it has to take its place here.
static_assert(ResearchIndex::entityKindNames.size() == size_t(Kind::article) + 1);

// Searched in both directions by value or name, so the order of the pairs is free. The length must
// match the pairs: a spare element would pair influence with a null name, which equals an empty
// text.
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

// A span of begin 3 and size 2 yields the numbers at positions 3 and 4; it must lie within the
// list.
QJsonArray intArray(const QList<qint32> &numbers, ResearchIndex::Span span) {
    QJsonArray array;
    for (qint32 i = span.begin; i < span.begin + span.size; ++i)
        array.append(numbers.at(i));
    return array;
}

} // namespace

// A value beyond the names gives an empty text, whereas the passage and text kinds below use
// std::array::at, which throws.
QString ResearchIndex::entityKindRawValue(EntityKind kind) {
    return size_t(kind) < entityKindNames.size() ? QString(entityKindNames[size_t(kind)]) : QString();
}

// The position of the matching name is the enum value: "song" is at position 2 and gives
// EntityKind::song. The match is exact, including case.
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

// Reads the span's numbers as StringRefs, so it suits Text::about but not an evidence span, whose
// numbers are passage numbers.
QStringList ResearchIndex::stringList(Span span) const {
    QStringList list;
    list.reserve(span.size);
    for (qint32 i = span.begin; i < span.begin + span.size; ++i)
        list.append(string(numbers.at(i)));
    return list;
}

// The hash the builder's tables use, so that they hand their hashes over.
size_t ResearchIndex::idHash(QStringView id) {
    return researchindex::hashOf(id);
}

namespace {

// The two bits of the entity filter for a hash: bits from its top, which the slot does not use.
std::pair<size_t, size_t> filterBits(size_t hash) {
    // Each of the two numbers lies between 0 and 255, which fits the filter's four 64-bit words:
    // bit 130 is bit 2 of word 2.
    return {(hash >> 56) & 0xff, (hash >> 48) & 0xff};
}

} // namespace

// hashes[i] must belong to entities[i], and the ids must differ, because the insertion below
// doesn't look for an equal one.
void ResearchIndex::setEntities(QList<Entity> entities, const std::vector<size_t> &hashes) {
    m_entities = std::move(entities);
    m_entityFilter = {};
    m_entitySlots.clear();
    if (m_entities.isEmpty())
        return;
    // Doubling from 4 keeps the length a power of two, as the mask needs, and at least twice the
    // entity count. Three entities need 6 and get 8 slots.
    qsizetype size = 4;
    while (size < 2 * m_entities.size())
        size *= 2;
    m_entitySlots.resize(size);
    const size_t mask = size_t(size) - 1;
    for (qsizetype i = 0; i < m_entities.size(); ++i) {
        const size_t hash = hashes[size_t(i)];
        for (const size_t bit : {filterBits(hash).first, filterBits(hash).second})
            m_entityFilter[bit / 64] |= quint64(1) << (bit % 64);
        // A taken slot sends the entity on to the next, wrapping at the end: with 8 slots, a hash
        // that starts at 6 while 6 and 7 are taken ends in slot 0.
        size_t at = hash & mask;
        while (m_entitySlots.at(qsizetype(at)).entity != 0)
            at = (at + 1) & mask;
        m_entitySlots[qsizetype(at)] = {quint32(hash), qint32(i + 1)};
    }
}

const ResearchIndex::Entity *ResearchIndex::entity(QStringView id) const {
    const size_t hash = idHash(id);
    const auto [first, second] = filterBits(hash);
    // One clear bit proves the id absent, while two set bits may stem from other ids and need the
    // table. An empty index has no bits set and returns here, before the mask would be computed
    // from a table of length 0.
    if (!(m_entityFilter[first / 64] >> (first % 64) & 1) ||
        !(m_entityFilter[second / 64] >> (second % 64) & 1))
        return nullptr;
    const size_t mask = size_t(m_entitySlots.size()) - 1;
    // The loop has no bound of its own: it ends because at least half the slots are free, and a
    // free slot means the id was not inserted.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const EntitySlot &slot = m_entitySlots.at(qsizetype(at));
        if (slot.entity == 0)
            return nullptr;
        const Entity &entity = m_entities.at(slot.entity - 1);
        // The stored half of the hash is compared first to spare most text comparisons; equal
        // halves can still belong to different ids, so the text decides.
        if (slot.hash == quint32(hash) && m_strings.at(entity.id) == id)
            return &entity;
    }
}

// Entities become an object keyed by id, so their first-named order is not kept. Passages are
// written without gaps in list order, which keeps the evidence numbers valid as positions in the
// "passages" array.
QJsonObject ResearchIndex::toJson() const {
    QJsonObject entityObject;
    for (const Entity &entity : m_entities) {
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
