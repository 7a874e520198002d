#pragma once

#include <QObject>
#include <QPointer>

#include <algorithm>

class QAbstractScrollArea;
class QTimer;

namespace lirn {

class AnimatedValue;
class ReduceMotion;
struct Motion;

/// The sideways scrolling of a shelf: a row of equal columns in a scroll area, of which
/// `columns` fill the visible width. It keeps the column at the leading edge, turns a page at a
/// time (never past either end), and brings a row scrolled by hand to rest with a column at the
/// leading edge: when a touchpad gesture ends, or when a wheel has stood still for a moment.
/// Both move with an animation unless motion is reduced (then they jump).
class BrowseShelfScroller : public QObject {
    Q_OBJECT
public:
    /// `reduce` may be null (motion allowed).
    BrowseShelfScroller(QAbstractScrollArea *area, const ReduceMotion *reduce, QObject *parent);

    /// How a shelf fills a width: as many columns as the stride allows (at least two), each
    /// tile as wide as makes them and the gaps between them fill the width exactly.
    struct Fit {
        int columns;
        int tile;
    };
    static Fit fit(int width, int stride, int gap) {
        const int columns = std::max(2, (width + gap) / stride);
        return Fit{columns, (width - gap * (columns - 1)) / columns};
    }

    /// The row's shape, after each layout: how many columns it has, how many fill the view and
    /// how wide each is with its gap. The leading column stays at the leading edge.
    void setShape(int count, int columns, int stride);
    int count() const { return m_count; }
    int columns() const { return m_columns; }
    /// Whether a page turn that way would move (a header's buttons are enabled by it).
    bool canPage(int direction) const;
    /// The column at the leading edge, or the one a page turn or a snap is moving to.
    int leadingIndex() const { return m_leading; }
    /// Turns a page forward (1) or back (-1).
    void page(int direction);
    /// A page turn or a snap is under way.
    bool isScrolling() const;
    /// Back to the first column at once (a row with new contents).
    void reset();

signals:
    /// The leading column or the row's shape changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int lastLeading() const;
    void setLeading(int index);
    void scrollToLeading(const Motion &motion);
    void snapToColumn();
    void handScrolled();

    QPointer<QAbstractScrollArea> m_area;
    AnimatedValue *m_scroll;
    QTimer *m_rest;
    int m_count = 0;
    int m_columns = 1;
    int m_stride = 0;
    int m_leading = 0;
    /// The scroller itself is moving the scroll bar (not the user).
    bool m_steering = false;
    /// Fingers rest on the touchpad in the middle of a scroll gesture.
    bool m_gestureHeld = false;
};

} // namespace lirn
