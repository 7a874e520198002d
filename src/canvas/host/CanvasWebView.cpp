/*
 * Decides on entry whether a drag carries music items and remembers that in one flag. Later move,
 * leave and drop events follow the flag, so a drag goes either to this view or to the page
 * throughout. A drop clears the flag, reads the items again and emits them with the position.
 */
#include "canvas/host/CanvasWebView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

namespace lirn {

namespace {

const QString jsonMimeType = QStringLiteral("application/json");

} // namespace

CanvasWebView::CanvasWebView(QWidget *parent) : QWebEngineView(parent) {
    setAcceptDrops(true);
}

QList<MusicItemSummary> CanvasWebView::musicItems(const QMimeData *data) {
    QList<MusicItemSummary> items;
    if (!data || !data->hasFormat(jsonMimeType))
        return items;
    const QJsonDocument document = QJsonDocument::fromJson(data->data(jsonMimeType));
    QJsonArray values;
    // A single object is treated as a list of one; data that does not parse leaves the list empty.
    if (document.isObject())
        values.append(document.object());
    else if (document.isArray())
        values = document.array();
    for (const QJsonValue &value : std::as_const(values)) {
        if (!value.isObject())
            continue;
        if (std::optional<MusicItemSummary> item = MusicItemSummary::fromJson(value.toObject()))
            items.append(*item);
    }
    return items;
}

void CanvasWebView::setDropTargeted(bool targeted) {
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    emit dropTargetedChanged(targeted);
}

void CanvasWebView::dragEnterEvent(QDragEnterEvent *event) {
    if (musicItems(event->mimeData()).isEmpty()) {
        QWebEngineView::dragEnterEvent(event);
        return;
    }
    setDropTargeted(true);
    event->acceptProposedAction();
}

void CanvasWebView::dragMoveEvent(QDragMoveEvent *event) {
    // Tests the flag instead of parsing the JSON again on every mouse move.
    if (!m_dropTargeted) {
        QWebEngineView::dragMoveEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void CanvasWebView::dragLeaveEvent(QDragLeaveEvent *event) {
    if (!m_dropTargeted) {
        QWebEngineView::dragLeaveEvent(event);
        return;
    }
    setDropTargeted(false);
    event->accept();
}

void CanvasWebView::dropEvent(QDropEvent *event) {
    if (!m_dropTargeted) {
        QWebEngineView::dropEvent(event);
        return;
    }
    // Cleared before the items are read, so the targeted state ends even when the drop is then
    // ignored.
    setDropTargeted(false);
    // The items found on entry were not kept, so the data is parsed again and may now give none.
    const QList<MusicItemSummary> items = musicItems(event->mimeData());
    if (items.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit musicItemsDropped(items, event->position());
}

} // namespace lirn
