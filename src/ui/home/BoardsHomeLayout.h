#pragma once

#include <QPointF>
#include <QRectF>

namespace lirn {

/// Where the cells of the boards home go: as many columns of 168 to 226 as fit the width
/// between paddings of 36, 24 apart, stretched evenly and centred; rows 28 apart below a top
/// padding of 30. Each cell is a square as wide as its column with the caption under it.
struct BoardsHomeLayout {
    static constexpr double minColumn = 168;
    static constexpr double maxColumn = 226;
    static constexpr double columnSpacing = 24;
    static constexpr double rowSpacing = 28;
    static constexpr double sidePadding = 36;
    static constexpr double verticalPadding = 30;

    int columns = 1;
    double columnWidth = minColumn;
    double left = sidePadding;
    double captionHeight = 0;
    int count = 0;

    /// The layout of count cells in a view of that width.
    static BoardsHomeLayout make(double width, int count, double captionHeight);

    double rowHeight() const { return columnWidth + captionHeight; }
    int rows() const { return count <= 0 ? 0 : (count + columns - 1) / columns; }
    /// The whole height of the grid with its paddings.
    double contentHeight() const;
    /// The cell's rectangle (square and caption) in content coordinates.
    QRectF cellRect(int cell) const;
    /// The cell's artwork square.
    QRectF squareRect(int cell) const;
    /// The cell under a point in content coordinates; -1 for none (paddings and gaps included).
    int cellAt(const QPointF &point) const;
    /// The first and last cells that meet the band from top to bottom; last < first for none.
    void cellsIn(double top, double bottom, int &first, int &last) const;
};

} // namespace lirn
