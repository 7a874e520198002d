#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The page's description of a context menu ("canvasMenu"); every field required.
struct CanvasMenuRequest {
    /// One item of the menu; recursive through children.
    struct Entry {
        /// Empty: a separator line.
        QString title;
        /// The number the page wants back when the item is chosen; absent: shown disabled.
        std::optional<qint64> index;
        /// Present (even empty): the item opens a submenu.
        std::optional<QList<Entry>> children;

        static std::optional<Entry> fromJson(const QJsonObject &object);
    };

    qint64 id = 0;
    /// Anchor in the web view's coordinates, from its top-left corner, y downwards.
    double x = 0;
    double y = 0;
    /// True: the menu's bottom edge sits at the anchor; false: its top edge does.
    bool above = false;
    QList<Entry> entries;

    static std::optional<CanvasMenuRequest> fromJson(const QJsonObject &object);
};

} // namespace lirn
