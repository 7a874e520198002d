#pragma once

// The part of building a research index that keeps what the index holds: each text once, each
// entity in one slot, number lists; shared by the builder's readers of stored texts and trees.

#include "ai/ResearchIndex.h"
#include "ai/ResearchIndexTable.h"

#include "core/JsonView.h"

#include <QVarLengthArray>

#include <array>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lirn::researchindex {

using namespace Qt::StringLiterals;

using Index = ResearchIndex;
using Kind = ResearchIndex::EntityKind;
using Relation = ResearchIndex::Relation;
using StringRef = ResearchIndex::StringRef;
using Span = ResearchIndex::Span;
constexpr StringRef none = ResearchIndex::none;
// The few references a part names (its cards, targets, ids): kept on the stack, as a run names
// thousands of them.
using Refs = QVarLengthArray<StringRef, 8>;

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

constexpr const auto &kindNames = ResearchIndex::entityKindNames;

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
inline QString keyedID(Kind kind, const QString &name, const QString &artist = {}) {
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

inline QString idOf(Kind kind, const QString &key) {
    return QString(kindNames[size_t(kind)] + u':' + key);
}

// Keeps what one index holds while it is built; the builder reads the payload and says what to
// keep.
class Writer {
public:
    /// The index as written, its lists trimmed to what they hold.
    ResearchIndex finish() {
        m_index.m_strings.squeeze();
        m_index.setEntities(QList<Index::Entity>(m_entities.begin(), m_entities.end()), m_entityHashes);
        m_index.numbers.squeeze();
        m_index.links.squeeze();
        m_index.passages.squeeze();
        m_index.texts.squeeze();
        return std::move(m_index);
    }

protected:
    Writer() {
        // Generous for one run; finish() gives back what is left.
        m_index.links.reserve(128);
        m_index.passages.reserve(32);
        m_index.numbers.reserve(256);
        m_index.m_strings.reserve(64);
    }

    const QString &text(StringRef ref) const { return m_index.m_strings.at(ref); }

    StringRef keep(QString text) {
        m_index.m_strings.append(std::move(text));
        return StringRef(m_index.m_strings.size() - 1);
    }

    // The texts of a run recur (names, roles, notes, card ids), so each written text is
    // decoded and kept once per build.
    template <typename View> StringRef string(const View &value) {
        if constexpr (std::is_same_v<View, JsonView>) {
            const std::string_view written = value.raw();
            const QByteArrayView key(written.data(), qsizetype(written.size()));
            return m_strings.findOrAdd(key, [&] { return keep(value.toString()); });
        } else {
            return keep(value.toString());
        }
    }

    // The string of a value, none for anything else.
    template <typename View> StringRef optionalString(const View &value) {
        return value.isString() ? string(value) : none;
    }

    // A non-empty string, none for anything else.
    template <typename View> StringRef nonEmptyString(const View &value) {
        const StringRef ref = optionalString(value);
        return ref != none && !text(ref).isEmpty() ? ref : none;
    }

    // A list of texts, used only when every element is one.
    template <typename View> Refs stringList(const View &value) {
        Refs list;
        const bool texts = value.allElements([&](const View &element) {
            if (!element.isString())
                return false;
            list.append(string(element));
            return true;
        });
        return texts ? list : Refs();
    }

    Span keepNumbers(const Refs &numbers) {
        const Span span{qint32(m_index.numbers.size()), qint32(numbers.size())};
        for (const StringRef number : numbers)
            m_index.numbers.append(number);
        return span;
    }

    // Entities are kept in slots, one an id, and gathered into the index at the end: a
    // reference cited again rewrites its entities by slot, without hashing their ids.
    qsizetype slotOf(const QString &id) {
        const size_t hash = EntitySlots::hashOf(id);
        if (const qsizetype *known = m_entitySlots.find(id, hash))
            return *known;
        m_entities.push_back({Kind::artist, keep(id), none, none});
        m_entityHashes.push_back(hash);
        return m_entitySlots.add(id, hash, qsizetype(m_entities.size() - 1));
    }
    StringRef idOfSlot(qsizetype slot) const { return m_entities[size_t(slot)].id; }

    // Writes an entity's kind, title and artist into its slot, keeping the slot's id.
    void putEntity(qsizetype slot, Kind kind, StringRef title, StringRef artist) {
        Index::Entity &kept = m_entities[size_t(slot)];
        kept.kind = kind;
        kept.title = title;
        kept.artist = artist;
    }
    StringRef putEntity(const QString &id, Kind kind, StringRef title, StringRef artist) {
        const qsizetype slot = slotOf(id);
        putEntity(slot, kind, title, artist);
        return idOfSlot(slot);
    }

    // The slot of a named entity (person, publication, participant): the same names recur in
    // every reference and finding, so each is lowercased once per build.
    qsizetype nameSlot(Kind kind, StringRef name) {
        // A copy: making the slot may grow the strings the reference points into.
        const QString key = text(name);
        return m_nameSlots[size_t(kind)].findOrAdd(key, [&] { return slotOf(keyedID(kind, key)); });
    }

    template <typename View> std::optional<StringRef> addEntity(const View &object) {
        const auto [titleValue, kindValue, subtitle, artistValue, musicKitIDValue] =
            object.template members<5>({"title"_L1, "kind"_L1, "subtitle"_L1, "artist"_L1, "musicKitId"_L1});
        const StringRef title = nonEmptyString(titleValue);
        if (title == none)
            return std::nullopt;
        const std::optional<Kind> kind = kindOf(kindValue);
        if (!kind)
            return std::nullopt;
        StringRef artist = optionalString(subtitle);
        if (artist == none)
            artist = optionalString(artistValue);
        if (*kind == Kind::artist)
            artist = none;
        const StringRef musicKitID = nonEmptyString(musicKitIDValue);
        const QString id = musicKitID == none
                               ? keyedID(*kind, text(title), artist == none ? QString() : text(artist))
                               : idOf(*kind, text(musicKitID));
        return putEntity(id, *kind, title, artist);
    }

    // The people and places taking part in a connection, each linked to every target but itself.
    template <typename View>
    void addParticipants(const View &participants, const Refs &targets, Span evidence) {
        participantArray(participants).forEachElement([&](const View &participant) {
            const auto [kindValue, name, roleValue] =
                participant.template members<3>({"kind"_L1, "name"_L1, "role"_L1});
            const std::optional<Kind> kind = kindOf(kindValue);
            if (!kind || !name.isString())
                return true;
            const StringRef nameRef = string(name);
            const qsizetype slot = nameSlot(*kind, nameRef);
            putEntity(slot, *kind, nameRef, none);
            const StringRef id = idOfSlot(slot);
            const StringRef role = optionalString(roleValue);
            for (const StringRef target : targets) {
                if (target != id)
                    m_index.links.append({id, target, Relation::participant, evidence, role});
            }
            return true;
        });
    }

    // A prose text of the run, kept when it says something.
    template <typename View>
    void addText(Index::TextKind kind, const View &value, const Refs &about, Span evidence) {
        const StringRef body = nonEmptyString(value);
        if (body != none)
            m_index.texts.append({kind, body, keepNumbers(about), evidence});
    }

    ResearchIndex m_index;

private:
    std::vector<Index::Entity> m_entities;
    using EntitySlots = Table<QString, qsizetype>;
    EntitySlots m_entitySlots;
    // Each entity's id hashed as the index files it, so that its table is filled without
    // hashing the ids again.
    std::vector<size_t> m_entityHashes;
    std::array<Table<QString, qsizetype>, 11> m_nameSlots;
    // Keyed by the text as written; the views point into the payload and context being read.
    Table<QByteArrayView, StringRef> m_strings;
};

} // namespace lirn::researchindex
