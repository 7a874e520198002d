/*
 * Places a symbol, a title and a control in one row, or drops the control below the title when the
 * width is too small. One routine does both measuring and placing, so the height promised for a
 * width is the height used at that width. The items are known by position alone: symbol, title,
 * control. Until all three are present, the row reports a plain default height and places nothing.
 */
#include "ui/drawer/SettingRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace lirn {

namespace {

constexpr int rowHeight = 38;
constexpr int gap = 8;
constexpr int stackedGap = 2;
constexpr int stackedBottom = 8;

} // namespace

SettingRowLayout::SettingRowLayout(QWidget *parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass owns the items handed to addItem and has to delete them itself. The widgets
// belong to their parent widget.
SettingRowLayout::~SettingRowLayout() {
    qDeleteAll(m_items);
}

// addWidget wraps each widget in an item and passes it to addItem, so the order of this list fixes
// the indexes 0, 1 and 2 used everywhere else.
void SettingRowLayout::setParts(QWidget *symbol, QWidget *title, QWidget *control) {
    for (QWidget *part : {symbol, title, control})
        addWidget(part);
}

void SettingRowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

int SettingRowLayout::count() const {
    return int(m_items.size());
}

// Gives null outside the range, which is how Qt's walks over a layout's items find the end.
QLayoutItem *SettingRowLayout::itemAt(int index) const {
    return m_items.value(index);
}

QLayoutItem *SettingRowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize SettingRowLayout::sizeHint() const {
    if (m_items.size() < 3)
        return {0, rowHeight};
    const int width = m_items.at(0)->sizeHint().width() + gap + m_items.at(1)->sizeHint().width() + gap +
                      m_items.at(2)->sizeHint().width();
    // At exactly this width the parts fit on one line, so the height is that of the unstacked row.
    return {width, heightForWidth(width)};
}

QSize SettingRowLayout::minimumSize() const {
    if (m_items.size() < 3)
        return {0, rowHeight};
    // The title never shrinks; the control, stacked, needs only its own minimum.
    const int lead = m_items.at(0)->sizeHint().width() + gap;
    const int width =
        std::max(lead + m_items.at(1)->sizeHint().width(), lead + m_items.at(2)->minimumSize().width());
    return {width, rowHeight};
}

// An exact fit stays on one line. A hidden control makes its item empty, and such a row never
// stacks.
bool SettingRowLayout::stacks(int width) const {
    if (m_items.size() < 3 || m_items.at(2)->isEmpty())
        return false;
    const int needed = m_items.at(0)->sizeHint().width() + gap + m_items.at(1)->sizeHint().width() + gap +
                       m_items.at(2)->sizeHint().width();
    return needed > width;
}

// The dry run of arrange: it moves nothing and returns just the height.
int SettingRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void SettingRowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int SettingRowLayout::arrange(const QRect &rect, bool apply) const {
    if (m_items.size() < 3)
        return rowHeight;
    QLayoutItem *symbol = m_items.at(0);
    QLayoutItem *title = m_items.at(1);
    QLayoutItem *control = m_items.at(2);
    const QSize symbolSize = symbol->sizeHint();
    const QSize titleSize = title->sizeHint();
    // The empty size has a height of -1, so without a visible control the line below falls back to
    // rowHeight.
    const QSize controlHint = control->isEmpty() ? QSize() : control->sizeHint();
    const int lead = symbolSize.width() + gap;
    // A part 16 high in a line of 38 starts 11 below the top.
    const auto centred = [](int top, int line, int height) { return top + (line - height) / 2; };
    if (!stacks(rect.width())) {
        const int line = std::max(rowHeight, controlHint.height());
        if (apply) {
            symbol->setGeometry(QRect(rect.left(), centred(rect.top(), line, symbolSize.height()),
                                      symbolSize.width(), symbolSize.height()));
            title->setGeometry(QRect(rect.left() + lead, centred(rect.top(), line, titleSize.height()),
                                     titleSize.width(), titleSize.height()));
            // QRect::right() is left + width - 1, so the added 1 makes the control end exactly on
            // the row's edge.
            if (!control->isEmpty())
                control->setGeometry(QRect(rect.right() + 1 - controlHint.width(),
                                           centred(rect.top(), line, controlHint.height()),
                                           controlHint.width(), controlHint.height()));
        }
        return line;
    }
    // The control under the title, from the title's leading edge, as wide as it may be.
    const int room = std::max(0, rect.width() - lead);
    // std::clamp needs its lower bound not to exceed the upper, so the minimum is first cut to the
    // room. With a row of 200 and a lead of 24, the room is 176, and a control that hints 250 gets
    // 176.
    const int width = std::clamp(controlHint.width(), std::min(control->minimumSize().width(), room), room);
    const int line = std::max(titleSize.height(), symbolSize.height()) + 12;
    if (apply) {
        symbol->setGeometry(QRect(rect.left(), centred(rect.top(), line, symbolSize.height()),
                                  symbolSize.width(), symbolSize.height()));
        title->setGeometry(QRect(rect.left() + lead, centred(rect.top(), line, titleSize.height()),
                                 titleSize.width(), titleSize.height()));
        control->setGeometry(
            QRect(rect.left() + lead, rect.top() + line + stackedGap, width, controlHint.height()));
    }
    // With a title 16 high, a smaller symbol and a control of 24, the line is 28 and the row 28 +
    // 2 + 24 + 8 = 62.
    return line + stackedGap + controlHint.height() + stackedBottom;
}

} // namespace lirn
