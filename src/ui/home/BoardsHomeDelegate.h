#pragma once

#include <QAbstractItemDelegate>
#include <QCache>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>

namespace lirn {

class BrowseArtwork;
class ScaledArtwork;
class Theme;

/// Paints the cells of the boards home: the "New Board" tile (State_Sunken while pressed) and
/// the board tiles with their collage, name and card count (State_MouseOver while hovered,
/// State_Editing while the name is being edited, when the name line is left to the field); the
/// keyboard's current tile (State_HasFocus) wears an accent ring clear of its square.
/// Collage pictures come from the browse artwork (decoded off the main thread), scaled once
/// to the cell and kept so that scrolling only draws.
class BoardsHomeDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    BoardsHomeDelegate(Theme *theme, BrowseArtwork *artwork, QObject *parent = nullptr);
    ~BoardsHomeDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// How far the "New Board" tile is pressed in, 0 to 1 (animated by the view).
    void setNewBoardPressAmount(double amount) { m_pressAmount = amount; }
    /// Pictures that failed are asked for again the next time they are drawn.
    void forgetFailedPictures();

    static QFont nameFont();
    static QFont countFont();
    static QFont renameFont();
    /// Height of the caption under the square: the padding above, the name line and the count line.
    static double captionHeight();
    /// Where the name line sits under a tile's square.
    static QRectF nameLineRect(const QRectF &square);
    /// How far a tile's drawing reaches beyond its square: its shadow and its focus ring.
    static double overhang();

signals:
    /// A picture this delegate asked for is ready (or failed); the view repaints.
    void pictureArrived();

private:
    void paintNewBoard(QPainter &painter, const QRectF &square, bool hovered) const;
    void paintBoard(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFocusRing(QPainter &painter, const QRectF &square) const;
    QPixmap collage(const QStringList &urls, const QSizeF &size, qreal pixelRatio) const;
    enum class Decoration {
        shadow,
        hoveredShadow,
        border,
        hoveredBorder,
        newBoardBorder,
        hoveredNewBoardBorder
    };
    const QPixmap &decoration(Decoration kind, const QSizeF &size, qreal pixelRatio) const;
    static int costOf(const QPixmap &pixmap);
    bool dark() const;

    Theme *m_theme;
    // Pictures scaled to their cells; a failed one stays a plain cell, no retry of its own.
    ScaledArtwork *m_pictures;
    double m_pressAmount = 0;
    struct Collage {
        QPixmap pixmap;
        bool complete = false;
    };
    mutable QCache<QString, Collage> m_collages;
    mutable QHash<QString, QPixmap> m_decorations;
};

} // namespace lirn
