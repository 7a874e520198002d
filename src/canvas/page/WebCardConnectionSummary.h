#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lirn {

/// One connection of a card, seen from that card.
struct WebCardConnectionSummary {
    QString edgeID;
    /// "outgoing" for a connection that leaves the card; anything else counts as arriving.
    QString direction;
    QString label;
    QString curatorNote;
    std::optional<QString> quote;
    std::optional<QString> speaker;
    QString neighborShapeID;
    QString neighborMusicKitID;
    QString neighborKind;
    QString neighborTitle;
    QString neighborSubtitle;
    std::optional<QString> neighborArtworkURL;

    QString id() const { return edgeID; }

    static std::optional<WebCardConnectionSummary> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    bool operator==(const WebCardConnectionSummary &other) const = default;
};

size_t qHash(const WebCardConnectionSummary &summary, size_t seed = 0);

} // namespace lirn
