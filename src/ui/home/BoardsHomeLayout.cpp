/*
 * Computes where the tiles of a centred grid lie, in content coordinates that know nothing of
 * scrolling. make fixes the columns for a given width, and the other methods derive rectangles,
 * hits and visible ranges from them. Cells are numbered row by row from the top left.
 */
#include "ui/home/BoardsHomeLayout.h"

#include <algorithm>
#include <cmath>

namespace lirn {

BoardsHomeLayout BoardsHomeLayout::make(double width, int count, double captionHeight) {
    BoardsHomeLayout layout;
    layout.count = count;
    layout.captionHeight = captionHeight;
    const double available = std::max(1.0, width - 2 * sidePadding);
    // n columns need only n - 1 gaps, so one spacing is added before dividing: if columns took at
    // least 200 with gaps of 20, 860 would hold exactly 4 (880 / 220).
    layout.columns = std::max(1, int(std::floor((available + columnSpacing) / (minColumn + columnSpacing))));
    const double stretched = (available - columnSpacing * (layout.columns - 1)) / layout.columns;
    layout.columnWidth = std::min(maxColumn, stretched);
    const double used = layout.columns * layout.columnWidth + columnSpacing * (layout.columns - 1);
    layout.left = std::max(0.0, (width - used) / 2);
    return layout;
}

double BoardsHomeLayout::contentHeight() const {
    const int n = rows();
    if (n == 0)
        return 2 * verticalPadding;
    return 2 * verticalPadding + n * rowHeight() + (n - 1) * rowSpacing;
}

QRectF BoardsHomeLayout::cellRect(int cell) const {
    const int row = cell / columns;
    const int column = cell % columns;
    return {left + column * (columnWidth + columnSpacing), verticalPadding + row * (rowHeight() + rowSpacing),
            columnWidth, rowHeight()};
}

QRectF BoardsHomeLayout::squareRect(int cell) const {
    const QRectF whole = cellRect(cell);
    return {whole.topLeft(), QSizeF(columnWidth, columnWidth)};
}

int BoardsHomeLayout::cellAt(const QPointF &point) const {
    // Tested first because int() truncates towards zero and would count a point just left of the
    // grid as column 0.
    if (count <= 0 || point.y() < verticalPadding || point.x() < left)
        return -1;
    const int column = int((point.x() - left) / (columnWidth + columnSpacing));
    const int row = int((point.y() - verticalPadding) / (rowHeight() + rowSpacing));
    if (column >= columns)
        return -1;
    const int cell = row * columns + column;
    // The division assigns each gap to the cell before it; contains rejects such points.
    if (cell >= count || !cellRect(cell).contains(point))
        return -1;
    return cell;
}

// Includes whole rows; a band above the first row gives last below first, so a loop over the range
// does nothing.
void BoardsHomeLayout::cellsIn(double top, double bottom, int &first, int &last) const {
    const double pitch = rowHeight() + rowSpacing;
    const int firstRow = std::max(0, int(std::floor((top - verticalPadding) / pitch)));
    const int lastRow = std::min(rows() - 1, int(std::floor((bottom - verticalPadding) / pitch)));
    first = firstRow * columns;
    last = std::min(count - 1, (lastRow + 1) * columns - 1);
}

} // namespace lirn
