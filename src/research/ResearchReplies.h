#pragma once

#include "ai/ResearchReference.h"
#include "core/Result.h"
#include "research/ResearchReplyError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

// The JSON replies research prompts ask a model for. Decode-only: keys are the field names,
// a missing key or null leaves a field absent, and a value of the wrong type anywhere (or one
// bad list element) fails the whole reply.

/// One finding of a canvas findings action.
struct ResearchFinding {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> kind;
    QList<int> indices;
    QString label;
    QString detail;
    std::optional<QString> listen;
    std::optional<QList<ResearchReference>> references;
    std::optional<QList<ResearchParticipant>> participants;
    std::optional<QString> relationType;
    std::optional<QString> url;
    std::optional<QString> publisher;
    std::optional<QString> firstWork;
    std::optional<QString> secondWork;
};

/// The findings actions' reply, and the liner-notes essay.
struct ResearchReport {
    std::optional<QList<ResearchFinding>> findings;
    std::optional<QString> essay;
    static Result<ResearchReport, ResearchReplyFailure> decode(const QByteArray &json);
};

/// One web-search pass of the influence research.
struct OmbrelPassResponse {
    struct RawInfluence {
        std::optional<QString> artist;
        std::optional<QString> artistWork;
        std::optional<QString> subjectWork;
        std::optional<QString> curatorNote;
    };
    struct RawEvidence {
        std::optional<QStringList> authors;
        std::optional<QString> locator;
        std::optional<QList<RawInfluence>> influences;
        std::optional<QString> relationType;
        std::optional<QString> speaker;
        std::optional<QString> quote;
        std::optional<QString> context;
        std::optional<QString> sourceUrl;
        std::optional<QString> sourceTitle;
        std::optional<QString> publisher;
        std::optional<QString> publishedAt;
        std::optional<QString> mediaType;
        std::optional<QString> directness;
    };
    std::optional<QList<RawEvidence>> evidence;
    static Result<OmbrelPassResponse, ResearchReplyFailure> decode(const QByteArray &json);
};

/// A listening path between two cards (also the shared server's bridge answer).
struct LineageBridgeResponse {
    struct Step {
        std::optional<QString> kind;
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> curatorNote;
        std::optional<QString> edgeLabel;
        std::optional<QList<ResearchParticipant>> participants;
        std::optional<QString> relationType;
        std::optional<ResearchReference> evidence;
    };
    std::optional<ResearchReference> finalEvidence;
    std::optional<QList<Step>> steps;
    std::optional<QString> finalEdgeLabel;
    std::optional<QString> finalCuratorNote;
    static Result<LineageBridgeResponse, ResearchReplyFailure> decode(const QByteArray &json);
};

/// A curated board: zones, items and connections between items by position.
struct CurateBoardResponse {
    struct Zone {
        std::optional<QString> title;
        std::optional<QString> subtitle;
    };
    struct Item {
        std::optional<QList<ResearchReference>> references;
        std::optional<QString> kind;
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> zoneTitle;
        std::optional<QString> curatorNote;
        std::optional<double> x;
        std::optional<double> y;
    };
    struct Edge {
        std::optional<QList<ResearchReference>> references;
        std::optional<QList<ResearchParticipant>> participants;
        std::optional<QString> relationType;
        std::optional<int> fromIndex;
        std::optional<int> toIndex;
        std::optional<QString> label;
        std::optional<QString> curatorNote;
    };
    std::optional<QList<Zone>> zones;
    std::optional<QList<Item>> items;
    std::optional<QList<Edge>> edges;
    static Result<CurateBoardResponse, ResearchReplyFailure> decode(const QByteArray &json);
};

} // namespace lirn
