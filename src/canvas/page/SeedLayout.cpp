/*
 * Builds the JSON layout that the page populates a new board from. build goes through the cards
 * first, giving each one that is not a note an item and recording its index, then lists the zones,
 * and last turns connections into pairs of those indexes. Cards must come before connections,
 * since an edge can be resolved only once the index table is full. A last pass over the finished
 * object refuses the whole layout if a number in it is not finite.
 */
#include "canvas/page/SeedLayout.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

// Divides and then limits: with by = 560, a value of 280 gives 0.5, while 1120 gives 2 and is cut
// to 1. Cards farther out than the divisor therefore all land on the edge of the range.
double scaled(double value, double by) {
    return std::clamp(value / by, -1.0, 1.0);
}

// Recurses through arrays and objects; texts, bools, nulls and empty containers count as finite.
bool allFinite(const QJsonValue &value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return allFinite(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue &v) { return allFinite(v); });
    }
    return true;
}

} // namespace

// Written out because QRectF::contains also counts the right and bottom edges as inside. With a
// frame from 0 to 100, x = 0 is in and x = 100 is out, so a point on the border of two adjoining
// zones belongs to just one of them.
bool SeedLayout::frameContains(const CanvasZone &zone, double x, double y) {
    const QRectF frame = zone.frame();
    return x >= frame.left() && x < frame.left() + frame.width() && y >= frame.top() &&
           y < frame.top() + frame.height();
}

QJsonObject SeedLayout::item(const CanvasNode &node, const QList<CanvasZone> &zones) {
    // An unknown stored kind reads as a song; note cards never get here from build().
    QJsonObject item{{QStringLiteral("musicKitId"), node.musicKitID.value_or(QString())},
                     {QStringLiteral("kind"), rawValue(node.kind())},
                     {QStringLiteral("title"), node.title},
                     {QStringLiteral("subtitle"), node.subtitle},
                     {QStringLiteral("notes"), node.notes},
                     {QStringLiteral("x"), scaled(node.x, 560.0)},
                     {QStringLiteral("y"), scaled(node.y, 320.0)}};
    if (node.artworkURLString)
        item.insert(QStringLiteral("artworkUrl"), *node.artworkURLString);
    if (node.releaseYear)
        item.insert(QStringLiteral("releaseYear"), *node.releaseYear);
    if (node.durationSeconds)
        item.insert(QStringLiteral("durationSeconds"), *node.durationSeconds);
    if (node.albumTitle)
        item.insert(QStringLiteral("albumTitle"), *node.albumTitle);
    // Tests the stored position, not the scaled one, because zone frames use the same stored
    // coordinates. Where zones overlap, their order in the list decides; a card outside them all
    // gets no zoneTitle key.
    for (const CanvasZone &zone : zones) {
        if (frameContains(zone, node.x, node.y)) {
            item.insert(QStringLiteral("zoneTitle"), zone.title);
            break;
        }
    }
    return item;
}

std::optional<QJsonObject> SeedLayout::build(const BoardNativeRecords &records) {
    QHash<QUuid, int> positions;
    QJsonArray items;
    for (const CanvasNode &node : records.nodes) {
        if (node.kindRaw == QLatin1String("note"))
            continue;
        // The size before the append is the index the item is about to take. For a song, a note
        // and an album, the song gets 0 and the album 1; the note uses up no index.
        positions.insert(node.id, int(items.size()));
        items.append(item(node, records.zones));
    }

    QJsonArray zones;
    for (const CanvasZone &zone : records.zones)
        zones.append(
            QJsonObject{{QStringLiteral("title"), zone.title}, {QStringLiteral("subtitle"), zone.subtitle}});

    QJsonArray edges;
    // An edge to a note or to an id not among the cards finds no index and is dropped without
    // failing the layout.
    for (const CanvasEdge &edge : records.edges) {
        const auto from = positions.constFind(edge.sourceNodeID);
        if (from == positions.constEnd())
            continue;
        const auto to = positions.constFind(edge.targetNodeID);
        if (to == positions.constEnd())
            continue;
        edges.append(QJsonObject{{QStringLiteral("fromIndex"), *from},
                                 {QStringLiteral("toIndex"), *to},
                                 {QStringLiteral("label"), edge.label}});
    }

    QJsonObject layout{{QStringLiteral("mode"), QStringLiteral("populate")},
                       {QStringLiteral("zones"), zones},
                       {QStringLiteral("items"), items},
                       {QStringLiteral("edges"), edges}};
    if (!allFinite(layout))
        return std::nullopt;
    return layout;
}

} // namespace lirn
