#pragma once

#include <QImage>
#include <QString>

namespace lirn {

/// The welcome collage's cover pictures. They are drawn, not shipped as images: each asset
/// name has its own design (a pattern, its colours and a fixed seed), so the collage needs
/// no files, no network and no sign-in, and no record's real artwork is copied.
class WelcomeCoverArt {
public:
    /// Whether a design exists for that asset name.
    static bool has(const QString &asset);
    /// The cover for that asset, square, `pixels` on a side; drawn once per asset and size.
    /// An unknown name gives a plain sleeve.
    static QImage image(const QString &asset, int pixels);
};

} // namespace lirn
