#pragma once

// A note on names: `TldrawCanvasBridge`, `TldrawCanvasView` and the board field
// `tldrawSnapshotJSON` keep the names the product has always used for them. The page itself is
// built on React Flow (canvas-web/), and the only board document version the app knows is
// "reactflow-1". See CONTRIBUTING.md for the words used around the bridge.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

/// How many native cards, zones and connections a board holds (they live in their own tables).
struct NativeContentCounts {
    qint64 nodes = 0;
    qint64 zones = 0;
    qint64 edges = 0;
};

/// A stored board: the page's document of its canvas, its research history and its card count.
/// Its native cards, zones and connections are CanvasNode/CanvasZone/CanvasEdge rows whose
/// boardID names it; deleting the board deletes them.
struct CanvasBoard {
    QUuid id;
    QString name;
    QString subtitle;
    /// A symbol name: "square.grid.2x2" (empty board), "music.note", "square.stack",
    /// "music.note.list", "music.mic", "note.text".
    QString iconName;
    QDateTime createdAt;
    QDateTime updatedAt;
    double viewportX = 0;
    double viewportY = 0;
    double zoomScale = 1;
    /// The board document exactly as the page last reported it.
    std::optional<QString> tldrawSnapshotJSON;
    /// Opaque research history bytes (a JSON array, newest first).
    std::optional<QByteArray> researchHistory;
    qint64 cachedItemCount = 0;

    /// An empty value, as read from a store.
    CanvasBoard() = default;
    /// A new board with a fresh id, created and updated now, not yet in any store.
    CanvasBoard(const QString &name, const QString &subtitle, const QString &iconName);

    /// Whether the board bears this name, compared in one Unicode normal form (NFC), so that
    /// "é" typed precomposed and "e" with a combining accent are the same name.
    bool isNamed(const QString &other) const;
    /// Whether the board is still exactly as it was created under this name.
    bool isUntouched(const QString &createdName, const NativeContentCounts &native) const;
};

/// The default name of one more board: "Board " and one past both the number of boards and the
/// highest number a name of exactly the form "Board <n>" carries.
QString nextBoardName(const QList<CanvasBoard> &boards);

} // namespace lirn
