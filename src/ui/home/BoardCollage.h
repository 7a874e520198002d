#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace lirn {

/// The artwork square of a board tile: up to four pictures of the board's music cards in a
/// one-by-one or two-by-two grid, or a placeholder symbol when the board shows none.
class BoardCollage {
public:
    static constexpr int kMaxImages = 4;

    /// The first four distinct web artwork addresses of the document's music cards, in document
    /// order, one per album (a song counts as its album, by artist and album title). Any problem with the
    /// document gives fewer (or none); never fails, any thread.
    static QStringList extractArtURLs(const std::optional<QString> &snapshot);

    /// Rows (and columns) of the collage: 1 for a single address, 2 otherwise.
    static int side(int count);
    /// The address shown in the cell at row, column: the pictures repeat to fill the grid.
    static int addressIndex(int row, int column, int count);

    /// A picture by address when it is at hand; none while loading or when it failed.
    using ImageLookup = std::function<std::optional<QImage>(const QString &url, const QSizeF &cellSize)>;

    /// Draws the collage over square. The caller fills and clips the square.
    static void paint(QPainter &painter, const QRectF &square, const QStringList &urls,
                      const ImageLookup &image, bool dark);
};

} // namespace lirn
