#pragma once

#include "ai/ResearchPurpose.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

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

    struct Entity {
        EntityKind kind = EntityKind::artist;
        QString title;
        std::optional<QString> artist;
    };
    struct Link {
        QString from;
        QString to;
        Relation relation = Relation::influence;
        QList<int> evidence;
        std::optional<QString> role;
    };
    struct Passage {
        QString source;
        std::optional<QString> speaker;
        std::optional<QString> locator;
        QString text;
        QString kind;  ///< "quotation" or "paraphrase"
        QString check; ///< "passage", "link" or "unchecked"
    };
    struct Text {
        QString kind; ///< "liner", "finding", "listening" or "editorial"
        QString body;
        QStringList about;
        QList<int> evidence;
    };

    QHash<QString, Entity> entities;
    QList<Link> links;
    QList<Passage> passages;
    QList<Text> texts;
    QStringList sequence;

    /// The index of a payload whose references are already annotated (sourceID, providerCited,
    /// passageMatched), with the page's context of the selection.
    static ResearchIndex build(ResearchPurpose purpose, const QJsonObject &payload,
                               const QJsonObject &context);
    /// The same from the JSON texts of a payload and a context, as a board's history stores
    /// them, read without building their trees; none when either text is not a JSON object.
    static std::optional<ResearchIndex> buildFromJson(ResearchPurpose purpose, QByteArrayView payload,
                                                      QByteArrayView context);

    /// The JSON form: fields under their names, absent optionals left out, enums as raw values.
    QJsonObject toJson() const;

    static QString entityKindRawValue(EntityKind kind);
    static std::optional<EntityKind> entityKindFromRawValue(const QString &text);
    static QString relationRawValue(Relation relation);
    static std::optional<Relation> relationFromRawValue(const QString &text);
};

} // namespace lirn
