// The research archive: the artists that link several boards, research connections and saved
// influence evidence, built from the stores on the spot and sent to the page.

#include "research/ArchiveFlow.h"

#include "ai/ResearchPageContext.h"
#include "core/NameKeys.h"
#include "store/CanvasBoard.h"
#include "store/StoreContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace lirn {

ArchiveFlow::ArchiveFlow(std::shared_ptr<ResearchPageContext> page, StoreContext &workspace,
                         StoreContext &knowledge)
    : m_page(std::move(page)), m_workspace(&workspace), m_knowledge(&knowledge) {}

// Gathers boards first and evidence second into maps keyed by the normalised artist name, then
// writes a row for each artist that has a link or stands on at least two boards. Everything is
// rebuilt on each call. Without a current board nothing is sent.
void ArchiveFlow::send() {
    if (!m_page->currentBoardID())
        return;
    ResearchPageContext &page = *m_page;
    StoreContext *workspace = m_workspace.data();
    StoreContext *knowledge = m_knowledge.data();
    // A store that is gone or a fetch that fails leaves its list empty, so the page still gets
    // what the other store yields.
    QList<InfluenceEvidence> evidence;
    if (knowledge)
        if (StoreResult<QList<InfluenceEvidence>> rows = knowledge->fetch<InfluenceEvidence>())
            evidence = rows.value();
    QList<CanvasBoard> boards;
    if (workspace)
        if (StoreResult<QList<CanvasBoard>> rows = workspace->fetch<CanvasBoard>())
            boards = rows.value();

    // The row loop runs over this map, so an artist without an entry here gets no row.
    QHash<QString, QString> displayNames;
    // Keyed by board ID, so several nodes on one board count once, while two boards of the same
    // name count as two.
    QHash<QString, QHash<QUuid, QString>> boardsPerArtist;
    QHash<QString, QSet<QString>> linkedArtists;
    QHash<QString, QJsonObject> artistCards;
    QSet<QString> heardArtists;

    for (const CanvasBoard &board : boards) {
        if (!board.tldrawSnapshotJSON)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(board.tldrawSnapshotJSON->toUtf8());
        if (!document.isObject() || !document.object().value(QStringLiteral("nodes")).isArray())
            continue;
        const QJsonArray nodes = document.object().value(QStringLiteral("nodes")).toArray();
        // One node that is not an object drops the whole board, its edges included.
        if (!std::all_of(nodes.begin(), nodes.end(), [](const QJsonValue &v) { return v.isObject(); }))
            continue;
        const QStringList heardList = page.heardShapeIDs(board.id);
        const QSet<QString> heard(heardList.begin(), heardList.end());
        // Edges name their ends by node ID, so this leads from ID to artist key. It starts empty
        // for each board, which keeps the IDs of different boards apart.
        QHash<QString, QString> nodeArtist;
        for (const QJsonValue &value : nodes) {
            const QJsonObject node = value.toObject();
            const QJsonObject data = node.value(QStringLiteral("data")).toObject();
            if (node.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("music")) ||
                !node.value(QStringLiteral("data")).isObject())
                continue;
            const QString kind = data.value(QStringLiteral("kind")).toString();
            // A node skipped here never enters nodeArtist, so edges that touch it are passed over
            // as well.
            if (data.value(QStringLiteral("isPlaceholder")) == QJsonValue(true) || kind == u"playlist")
                continue;
            // An artist node carries the artist's name in its title, the other kinds in their
            // subtitle.
            const QJsonValue nameValue =
                data.value(kind == u"artist" ? QStringLiteral("title") : QStringLiteral("subtitle"));
            if (!nameValue.isString() || nameValue.toString().isEmpty())
                continue;
            const QString name = nameValue.toString();
            const QString key = normaliseName(name);
            const QJsonValue nodeID = node.value(QStringLiteral("id"));
            if (nodeID.isString())
                nodeArtist.insert(nodeID.toString(), key);
            // The last spelling met wins: a later node with the same key replaces the name shown.
            displayNames.insert(key, name);
            boardsPerArtist[key].insert(board.id, board.name);
            // One heard node on any board marks the artist as heard for the whole archive.
            if (heard.contains(nodeID.toString()))
                heardArtists.insert(key);
            if (kind == u"artist") {
                const QJsonValue id = data.value(QStringLiteral("musicKitId"));
                artistCards.insert(key, QJsonObject{{QStringLiteral("musicKitId"),
                                                     id.isString() ? id.toString() : QString()},
                                                    {QStringLiteral("kind"), QStringLiteral("artist")},
                                                    {QStringLiteral("title"), name},
                                                    {QStringLiteral("subtitle"), QString()}});
            }
        }
        // Runs after all nodes of the board, since both ends must already be in nodeArtist. The
        // link goes one way: an edge from A to B lists B's name under A and adds nothing under B.
        for (const QJsonValue &value : document.object().value(QStringLiteral("edges")).toArray()) {
            const QJsonObject edge = value.toObject();
            const QString researchAction = edge.value(QStringLiteral("data"))
                                               .toObject()
                                               .value(QStringLiteral("researchAction"))
                                               .toString();
            if (researchAction != u"roots" && researchAction != u"legacy")
                continue;
            const QString source = edge.value(QStringLiteral("source")).toString();
            const QString target = edge.value(QStringLiteral("target")).toString();
            if (!nodeArtist.contains(source) || !nodeArtist.contains(target) ||
                !displayNames.contains(nodeArtist.value(target)))
                continue;
            linkedArtists[nodeArtist.value(source)].insert(displayNames.value(nodeArtist.value(target)));
        }
    }
    // The influenced artist is the key and the subject is listed under it. The row joins a board's
    // entry only if its stored normalised name equals the key made by normaliseName(); otherwise
    // the artist gets a row of its own with no boards.
    for (const InfluenceEvidence &row : evidence) {
        if (row.relationTypeRaw == u"admiration" || row.relationTypeRaw == u"favorite_only")
            continue;
        displayNames.insert(row.influencedArtistNormalized, row.influencedArtist);
        linkedArtists[row.influencedArtistNormalized].insert(row.subjectArtist);
    }

    QJsonArray rows;
    // A QHash has no fixed order, so the rows come in none; only the names within a row are
    // sorted.
    for (auto it = displayNames.cbegin(); it != displayNames.cend(); ++it) {
        const QString &key = it.key();
        const QHash<QUuid, QString> onBoards = boardsPerArtist.value(key);
        // An artist on one board with no link is left out; a second board or a single link is
        // enough to stay.
        if (!linkedArtists.contains(key) && onBoards.size() < 2)
            continue;
        QStringList boardNames = onBoards.values();
        std::sort(boardNames.begin(), boardNames.end());
        QStringList artists = linkedArtists.value(key).values();
        std::sort(artists.begin(), artists.end());
        // Artists met only through other kinds of node or through evidence have no card, so one is
        // built with an empty musicKitId and the last spelling as title.
        const QJsonObject item =
            artistCards.value(key, QJsonObject{{QStringLiteral("musicKitId"), QString()},
                                               {QStringLiteral("kind"), QStringLiteral("artist")},
                                               {QStringLiteral("title"), it.value()},
                                               {QStringLiteral("subtitle"), QString()}});
        rows.append(QJsonObject{{QStringLiteral("item"), item},
                                {QStringLiteral("boards"), QJsonArray::fromStringList(boardNames)},
                                {QStringLiteral("artists"), QJsonArray::fromStringList(artists)},
                                {QStringLiteral("heard"), heardArtists.contains(key)}});
    }
    // Sent even when no row qualified, so the page gets an empty list rather than no reply.
    page.sendResearchResult(
        QJsonObject{{QStringLiteral("action"), QStringLiteral("archive")}, {QStringLiteral("rows"), rows}});
}

} // namespace lirn
