#pragma once

#include "ai/ResearchAction.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace lirn {

namespace researchindex {
class Writer;
}

/// The normalised form of one research result: the entities it names (cards, found items,
/// people, publications, scenes, articles), labelled links between them, the cited passages
/// that support the links, its prose texts and, for a bridge, the path of entities. Entity ids
/// are "<kind>:<key>". Built from a finished payload and the page's research context; building
/// reads nothing else and never fails (parts of the wrong shape are skipped).
struct ResearchIndex {
    enum class EntityKind {
        artist,
        album,
        song,
        playlist,
        person,
        label,
        studio,
        scene,
        place,
        publication,
        article,
    };
    enum class Relation {
        influence,
        formative_listening,
        technique_model,
        admiration,
        favorite_only,
        credit,
        sample,
        cover,
        historical,
        comparison,
        listening_order,
        author,
        publisher,
        speaker,
        participant,
    };

    enum class PassageKind { quotation, paraphrase };
    /// How far a passage was checked: against the source's text, by the provider's own
    /// citation of the link, or not at all.
    enum class PassageCheck { passage, link, unchecked };
    enum class TextKind { liner, finding, listening, editorial };

    // An index holds thousands of small parts, so its parts refer to the texts and lists it
    // keeps by number rather than each holding copies: a text is its place in its texts, a
    // list of numbers is where it lies in `numbers`.
    using StringRef = qint32;
    static constexpr StringRef none = -1;
    struct Span {
        qint32 begin = 0;
        qint32 size = 0;
    };

    struct Entity {
        EntityKind kind = EntityKind::artist;
        StringRef id = none;
        StringRef title = none;
        StringRef artist = none;
    };
    struct Link {
        StringRef from = none;
        StringRef to = none;
        Relation relation = Relation::influence;
        Span evidence; ///< passage numbers
        StringRef role = none;
    };
    struct Passage {
        StringRef source = none;
        StringRef speaker = none;
        StringRef locator = none;
        StringRef text = none;
        PassageKind kind = PassageKind::paraphrase;
        PassageCheck check = PassageCheck::unchecked;
    };
    struct Text {
        TextKind kind = TextKind::editorial;
        StringRef body = none;
        Span about;    ///< entity ids, as StringRefs
        Span evidence; ///< passage numbers
    };

    QList<qint32> numbers;
    QList<Link> links;
    QList<Passage> passages;
    QList<Text> texts;
    QList<StringRef> sequence;

    /// One an id, in the order they were first named.
    const QList<Entity> &entities() const { return m_entities; }

    /// The text a reference names; an empty text for `none`.
    QString string(StringRef ref) const { return ref == none ? QString() : m_strings.at(ref); }
    /// The same, none for `none`.
    std::optional<QString> optionalString(StringRef ref) const {
        return ref == none ? std::nullopt : std::optional<QString>(m_strings.at(ref));
    }
    QList<qint32> list(Span span) const { return numbers.mid(span.begin, span.size); }
    /// The texts of a span of StringRefs.
    QStringList stringList(Span span) const;
    /// The entity with an id, or null.
    const Entity *entity(QStringView id) const;

    /// The index of a payload whose references are already annotated (sourceID, providerCited,
    /// passageMatched), with the page's context of the selection.
    static ResearchIndex build(ResearchAction action, const QJsonObject &payload, const QJsonObject &context);
    /// The same from the JSON texts of a payload and a context, as a board's history stores
    /// them, read without building their trees; none when either text is not a JSON object.
    static std::optional<ResearchIndex> buildFromJson(ResearchAction action, QByteArrayView payload,
                                                      QByteArrayView context);

    /// The JSON form: fields under their names with the texts and lists they refer to written
    /// out, absent ones left out, enums as raw values.
    QJsonObject toJson() const;

    /// The kinds' raw values, in the order of the kinds: as JSON writes them and as the
    /// prefixes of entity ids.
    static constexpr std::array<QLatin1StringView, 11> entityKindNames{
        QLatin1StringView("artist"),      QLatin1StringView("album"),  QLatin1StringView("song"),
        QLatin1StringView("playlist"),    QLatin1StringView("person"), QLatin1StringView("label"),
        QLatin1StringView("studio"),      QLatin1StringView("scene"),  QLatin1StringView("place"),
        QLatin1StringView("publication"), QLatin1StringView("article")};
    static QString entityKindRawValue(EntityKind kind);
    static std::optional<EntityKind> entityKindFromRawValue(const QString &text);
    static QString relationRawValue(Relation relation);
    static std::optional<Relation> relationFromRawValue(const QString &text);
    static QString passageKindRawValue(PassageKind kind);
    static QString passageCheckRawValue(PassageCheck check);
    static QString textKindRawValue(TextKind kind);

private:
    friend class researchindex::Writer;

    // Only the writer fills the texts and the entities. It sets the entities once, when all are
    // known, and that fills the table of their ids too: the table cannot fall out of step.
    // `hashes` are the ids' hashes, entity by entity, as idHash() makes them.
    void setEntities(QList<Entity> entities, const std::vector<size_t> &hashes);
    static size_t idHash(QStringView id);

    QStringList m_strings;
    QList<Entity> m_entities;
    // Two bits of each entity id's hash, in the index itself: most look-ups ask runs that do
    // not name the entity, and most of those are answered here without reading anything else.
    std::array<quint64, 4> m_entityFilter{};
    // Open addressing by the hash of an entity's id: the hash's low half and the position + 1
    // of the entity, 0 for a free slot; a power of two long, at most half full.
    struct EntitySlot {
        quint32 hash = 0;
        qint32 entity = 0;
    };
    QList<EntitySlot> m_entitySlots;
};

} // namespace lirn
