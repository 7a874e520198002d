#pragma once

#include "music/MusicItemSummary.h"

#include <QList>
#include <QPointF>
#include <QWebEngineView>

class QMimeData;

namespace lirn {

/// The web view of the canvas: a QWebEngineView that also takes drops of music items (their
/// MusicItemSummary JSON as "application/json" data, one object or an array) and hands them to
/// the host; every other drag goes to the page as usual.
class CanvasWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit CanvasWebView(QWidget *parent = nullptr);

    /// The music items a drag carries, in order; items that do not read as a MusicItemSummary
    /// are left out. Empty when the drag carries none.
    static QList<MusicItemSummary> musicItems(const QMimeData *data);

    bool isDropTargeted() const { return m_dropTargeted; }

signals:
    void dropTargetedChanged(bool targeted);
    /// Items dropped at a point in the view's coordinates.
    void musicItemsDropped(const QList<MusicItemSummary> &items, const QPointF &position);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTargeted(bool targeted);

    bool m_dropTargeted = false;
};

} // namespace lirn
