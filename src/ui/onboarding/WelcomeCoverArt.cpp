/*
 * Paints square cover pictures from a table of designs and keeps the results in memory. An asset
 * name selects a design, whose pattern is drawn in unit coordinates and scaled up to the wanted
 * pixel size. Random details come from the design's own seed, so a cover keeps its composition
 * when it is drawn again or at another size. Names without a design get a flat grey square.
 */
#include "ui/onboarding/WelcomeCoverArt.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace lirn {

namespace {

enum class Pattern {
    orb,
    grid,
    split,
    portrait,
    blocks,
    frame,
    dots,
    arcs,
    bars,
    bands,
    diagonal,
    waves,
    rings
};

// The colours are plain 0xRRGGBB values; QColor ignores the missing alpha byte and makes them
// opaque. Patterns without random details leave the seed without effect.
struct Design {
    const char *asset;
    Pattern pattern;
    QRgb ground, ink, accent;
    unsigned seed;
};

constexpr std::array designs{
    Design{"WelcomeLow", Pattern::orb, 0xd9692b, 0x2a1a14, 0xf3b562, 1977},
    Design{"WelcomeAnotherGreenWorld", Pattern::grid, 0x3f5d4a, 0x9cc2a3, 0xd8c47a, 1975},
    Design{"WelcomeTheIdiot", Pattern::split, 0x1d1d1f, 0xb8b4ac, 0x6c6a66, 1976},
    Design{"WelcomeJoyDivision", Pattern::portrait, 0x2c3440, 0x0e1116, 0x8da0b3, 1978},
    Design{"WelcomeTheDownwardSpiral", Pattern::frame, 0x4a2e22, 0xa8633a, 0xd9c2a0, 1994},
    Design{"WelcomeNightclubbing", Pattern::dots, 0x101014, 0x4fd1c5, 0xe05a8a, 1981},
    Design{"WelcomeDiscipline", Pattern::arcs, 0xb3261e, 0x140c0b, 0xf0d9b5, 1980},
    Design{"WelcomeBlueMonday", Pattern::bars, 0x1b2540, 0x5b8def, 0xf2c14e, 1983},
    Design{"WelcomeTheManComesAround", Pattern::bands, 0x2b211c, 0x6b4e3d, 0xc9a46a, 2002},
    Design{"WelcomeGhostInTheMachine", Pattern::bars, 0x0d0d0f, 0xd8342c, 0x5a1411, 1982},
    Design{"WelcomeRemainInLight", Pattern::diagonal, 0xc8352e, 0x23417a, 0xf1e6d6, 1979},
    Design{"WelcomeCandyass", Pattern::waves, 0x2a1740, 0xb06ad9, 0xe8d3f5, 1998},
    Design{"WelcomeViolator", Pattern::rings, 0x121012, 0xb4232c, 0xe9e1d8, 1990},
    Design{"WelcomeAreWeNotMen", Pattern::bands, 0xf0c419, 0x1f4e9c, 0xd9452b, 1978},
    Design{"WelcomeTheWall", Pattern::blocks, 0xe9e6df, 0xcfcac0, 0x2b2b2b, 1979},
    Design{"WelcomeUnknownPleasures", Pattern::arcs, 0x0c0c0e, 0x2e2e34, 0xe6e6e6, 1979},
    Design{"WelcomeLustForLife", Pattern::diagonal, 0xe9b43a, 0xd4497a, 0x1f1a17, 1977},
    Design{"WelcomeRubberSoul", Pattern::dots, 0x3b2a1e, 0x8c6a43, 0xe3c28f, 1965},
};

// The result points into the constant table, so it stays valid and nobody frees it. An unknown
// name gives null, which callers must check.
const Design *designFor(const QString &asset) {
    for (const Design &design : designs)
        if (asset == QLatin1String(design.asset))
            return &design;
    return nullptr;
}

/// Draws one design onto a unit square (the painter is scaled to it).
void paintDesign(QPainter &p, const Design &d) {
    // The generator starts anew for each drawing. Values are taken in sequence, so adding or
    // removing one uniform call in a pattern changes all the random details that follow it.
    std::mt19937 random(d.seed);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const QColor ground(d.ground), ink(d.ink), accent(d.accent);
    p.fillRect(QRectF(0, 0, 1, 1), ground);
    p.setPen(Qt::NoPen);
    switch (d.pattern) {
    case Pattern::orb: {
        QRadialGradient glow(QPointF(0.62, 0.42), 0.7);
        glow.setColorAt(0, accent);
        glow.setColorAt(1, ground);
        p.fillRect(QRectF(0, 0, 1, 1), glow);
        p.setBrush(ink);
        p.drawEllipse(QPointF(0.38, 0.6), 0.24, 0.24);
        break;
    }
    case Pattern::grid:
        // Cells of 0.16 at steps of 0.18 leave gaps of 0.02. The last one ends at 0.06 + 0.72 +
        // 0.16 = 0.94, so the margin is 0.06 on both sides.
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column) {
                // One draw decides among three colours: about 14 % accent, 41 % ink and 45 %
                // lightened ground. Drawing again for the second test would change those shares.
                const double pick = uniform(0, 1);
                p.setBrush(pick < 0.14 ? accent : pick < 0.55 ? ink : ground.lighter(115));
                p.drawRect(QRectF(0.06 + column * 0.18, 0.06 + row * 0.18, 0.16, 0.16));
            }
        break;
    case Pattern::split: {
        p.setBrush(ink);
        p.drawRect(QRectF(0.5, 0, 0.5, 1));
        p.setBrush(accent);
        p.drawRect(QRectF(0.44, 0.18, 0.12, 0.64));
        break;
    }
    case Pattern::portrait: {
        // Four figures in a beam of light: a band, not a likeness.
        QLinearGradient light(QPointF(0.2, 0), QPointF(0.8, 1));
        light.setColorAt(0, accent);
        light.setColorAt(1, ground);
        p.fillRect(QRectF(0, 0, 1, 1), light);
        p.setBrush(ink);
        for (int k = 0; k < 4; ++k) {
            const double x = 0.2 + k * 0.2, top = uniform(0.36, 0.46);
            p.drawEllipse(QPointF(x, top), 0.045, 0.052);
            // The body is a full unit tall and so runs off the bottom edge, whatever the random
            // height of the head.
            p.drawRoundedRect(QRectF(x - 0.07, top + 0.07, 0.14, 1), 0.05, 0.05);
        }
        break;
    }
    case Pattern::frame: {
        p.setBrush(ink);
        p.drawRect(QRectF(0.14, 0.14, 0.72, 0.72));
        p.setBrush(ground);
        p.drawRect(QRectF(0.22, 0.22, 0.56, 0.56));
        p.setBrush(accent);
        // The square's far edge reaches at most 0.55 + 0.16 = 0.71, so it stays within the inner
        // field, which spans 0.22 to 0.78.
        p.drawRect(QRectF(uniform(0.3, 0.55), uniform(0.3, 0.55), 0.16, 0.16));
        break;
    }
    case Pattern::blocks:
        for (int row = 0; row < 8; ++row) {
            // Odd rows move by half a brick. Column -1 then fills their left edge: it starts at
            // 0.125 - 0.25 + 0.01 = -0.115 and shows up to 0.115. In even rows it falls outside
            // the picture but still uses up a random value.
            const double shift = row % 2 ? 0.125 : 0;
            for (int column = -1; column < 4; ++column) {
                p.setBrush(uniform(0, 1) < 0.18 ? accent : ink);
                p.drawRect(QRectF(shift + column * 0.25 + 0.01, row * 0.125 + 0.01, 0.23, 0.105));
            }
        }
        break;
    case Pattern::dots:
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 7; ++column) {
                p.setBrush((row + column) % 3 == 0 ? accent : ink);
                p.drawEllipse(QPointF(0.1 + column * 0.133, 0.1 + row * 0.133), 0.045, 0.045);
            }
        break;
    case Pattern::arcs: {
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 9; ++k) {
            // Pen widths are in unit coordinates too and grow with the picture: 0.022 is 4.4
            // pixels on a 200 pixel cover.
            p.setPen(QPen(k % 3 == 0 ? accent : ink, 0.022, Qt::SolidLine, Qt::FlatCap));
            const double r = 0.08 + 0.05 * k;
            // drawArc counts in sixteenths of a degree, so 90 degrees is 1440.
            const int start = int(uniform(0, 360) * 16);
            p.drawArc(QRectF(0.5 - r, 0.5 - r, 2 * r, 2 * r), start, int(uniform(140, 300) * 16));
        }
        break;
    }
    case Pattern::bars:
        for (int k = 0; k < 9; ++k) {
            const double height = uniform(0.2, 0.8);
            p.setBrush(k % 4 == 1 ? accent : ink);
            // The bars stand on a common line at 0.9; subtracting the height puts their random
            // ends at the top, since y grows downwards.
            p.drawRect(QRectF(0.08 + k * 0.095, 0.9 - height, 0.065, height));
        }
        break;
    case Pattern::bands:
        for (int k = 0; k < 6; ++k) {
            p.setBrush(k % 3 == 2 ? accent : ink);
            // Bands start 0.14 apart and are at most 0.09 thick, so they cannot overlap.
            p.drawRect(QRectF(0, 0.12 + k * 0.14, 1, uniform(0.03, 0.09)));
        }
        break;
    case Pattern::diagonal: {
        p.save();
        // Turning about the centre needs the origin there. The stripes are 2 units long so that
        // their ends stay outside the square after the turn.
        p.translate(0.5, 0.5);
        p.rotate(-35);
        for (int k = -5; k <= 5; ++k) {
            // For negative odd k the remainder is -1, which still counts as true, so the colours
            // alternate across zero.
            p.setBrush(k % 2 ? ink : accent);
            p.drawRect(QRectF(-1, k * 0.12, 2, 0.055));
        }
        // Without this the sheen below would be shifted and turned as well.
        p.restore();
        break;
    }
    case Pattern::waves: {
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 7; ++k) {
            QPainterPath wave;
            const double base = 0.2 + k * 0.1, phase = uniform(0, 2 * std::numbers::pi);
            // Forty short segments stand in for the curve. The factor 9 is in radians, about 1.4
            // full waves across the cover.
            for (int step = 0; step <= 40; ++step) {
                const double x = step / 40.0;
                const QPointF at(x, base + 0.04 * std::sin(phase + x * 9));
                step == 0 ? wave.moveTo(at) : wave.lineTo(at);
            }
            p.setPen(QPen(k == 3 ? accent : ink, 0.02));
            p.drawPath(wave);
        }
        break;
    }
    case Pattern::rings:
        // Largest first, because each disc covers the middle of the one before; what remains
        // visible of the larger ones is a ring.
        for (int k = 6; k >= 1; --k) {
            p.setBrush(k % 2 ? accent : ink);
            p.drawEllipse(QPointF(0.5, 0.5), 0.07 * k, 0.07 * k);
        }
        p.setBrush(ground);
        p.drawEllipse(QPointF(0.5, 0.5), 0.03, 0.03);
        break;
    }
    // A faint sheen from the top left, as on printed board.
    QLinearGradient sheen(QPointF(0, 0), QPointF(1, 1));
    sheen.setColorAt(0, QColor(255, 255, 255, 30));
    sheen.setColorAt(0.6, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(0, 0, 1, 1), sheen);
}

} // namespace

bool WelcomeCoverArt::has(const QString &asset) {
    return designFor(asset) != nullptr;
}

// Sizes below 1 are raised to 1 before the key is built, so 0 and 1 share an entry. The cache is
// shared by all calls and has no lock, so calls must stay on one thread.
QImage WelcomeCoverArt::image(const QString &asset, int pixels) {
    pixels = std::max(pixels, 1);
    static QHash<QString, QImage> drawn;
    const QString key = asset + QLatin1Char('@') + QString::number(pixels);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    // A new QImage holds undefined pixels; both branches below paint the whole square, so none of
    // them show through.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels, pixels);
    if (const Design *design = designFor(asset))
        paintDesign(painter, *design);
    else
        painter.fillRect(QRectF(0, 0, 1, 1), QColor(0x5a, 0x5e, 0x66));
    // The painter must release the image before it is stored and returned, as copies share its
    // pixels.
    painter.end();
    // Window resizes ask for new sizes; keep the cache from growing without end.
    if (drawn.size() > 96)
        drawn.clear();
    // The whole cache is dropped at once, so it holds at most 97 pictures. Covers already handed
    // out keep their own share of the pixels.
    drawn.insert(key, image);
    return image;
}

} // namespace lirn
