#pragma once

#include <QRect>
#include <QStyledItemDelegate>

namespace lirn {

class Theme;

/// Draws one track row: the leading cell (level bars while playing, play or pause on hover,
/// focus or when current, else the track number), the title (accent and medium when
/// current), the board-menu face on hover and the duration; an accent wash behind the current
/// row and a hover fill behind a hovered one.
class BrowseTrackRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 37;
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kMenuSide = 24;

    explicit BrowseTrackRowDelegate(Theme *theme, QObject *parent = nullptr);

    /// The board-menu face of a row drawn in rect.
    static QRect menuRect(const QRect &rowRect, int durationWidth);
    /// The width the duration takes for a text.
    static int durationWidth(const QString &durationText);
    /// The row under the pointer (-1 for none), set by the list.
    void setHoveredRow(int row) { m_hoveredRow = row; }
    /// The time the level bars are drawn at (seconds; 0 under reduced motion).
    void setBarTime(double seconds) { m_barTime = seconds; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Theme *m_theme;
    int m_hoveredRow = -1;
    double m_barTime = 0;
};

} // namespace lirn
