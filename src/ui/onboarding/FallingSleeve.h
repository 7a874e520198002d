#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

namespace lirn {

/// One album cover of the import heap drawn as a thin square record sleeve, between its
/// falling look (tilted, turned, enlarged, a light far shadow) and its landed look (flat, a
/// darker close shadow). The heap moves it; this draws one frame of it.
class FallingSleeve {
public:
    /// One frame of a sleeve.
    struct Frame {
        QImage cover;    ///< already square (squareCover)
        QColor edge;     ///< the colour of the sleeve's rims
        double side = 0; ///< w, the side of the sleeve
        double angle = 0;
        QPointF centre; ///< the landing point
        double landingY = 0;
        double progress = 1; ///< 0: the falling look, 1: landed
        double bounce = 0;   ///< the lift just after landing, as a fraction of the side
    };

    /// The cover cut to its centred square: a cover that is not square fills the sleeve
    /// cropped, never stretched.
    static QImage squareCover(const QImage &image);

    /// Draws the frame with the painter's current transform as the heap's coordinates.
    static void paint(QPainter &painter, const Frame &frame);

    /// A black rounded square of the given side and corner radius, blurred by blurRadius (about
    /// a Gaussian of half that deviation), with an equal margin all round for the blur; alpha only.
    static QImage shadow(int side, double cornerRadius, int blurRadius);
};

} // namespace lirn
