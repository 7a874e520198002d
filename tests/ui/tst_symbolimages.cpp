/*
 * Checks how symbol names become pixmaps. Each name in a fixed list must be known and leave
 * visible ink, the ink must take the requested colour and opacity, and unknown names must give an
 * empty path and a transparent picture. The pixmaps are turned into images so that single pixels
 * can be read.
 */
#include "ui/window/PaletteColor.h"
#include "ui/window/SymbolImages.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

using namespace lirn;

class SymbolImagesTest : public QObject {
    Q_OBJECT
private slots:
    void everySymbolTheWindowUsesIsBundled_data();
    void everySymbolTheWindowUsesIsBundled();
    void drawnInTheGivenColour();
    void unknownNamesDrawNothing();
};

void SymbolImagesTest::everySymbolTheWindowUsesIsBundled_data() {
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"square.grid.2x2", "square.stack", "magnifyingglass", "safari", "map", "gearshape", "plus", "xmark",
          "music.note", "star.fill", "window.minimize", "window.maximize", "window.restore", "window.close",
          // now playing
          "backward.fill", "forward.fill", "play.fill", "pause.fill", "star", "scope", "list.bullet",
          "arrow.up.left.and.arrow.down.right", "music.note.list", "arrow.right", "arrow.left", "play.circle",
          "chevron.down", "arrow.up.right", "text.alignleft"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void SymbolImagesTest::everySymbolTheWindowUsesIsBundled() {
    QFETCH(QString, name);
    QVERIFY(SymbolImages::knownSymbolNames().contains(name));
    const QImage image = SymbolImages::pixmap(name, Qt::red, QSize(24, 24)).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    // More than 10 inked pixels are asked for, so a thin symbol passes while a blank picture or a
    // stray dot does not.
    QVERIFY2(inked > 10, qPrintable(name));
}

// Every inked pixel carries the tint (a symbol never keeps a colour of its own).
void SymbolImagesTest::drawnInTheGivenColour() {
    const QColor accent = paletteColor(PaletteColor::accent, true);
    const QImage image = SymbolImages::pixmap(QStringLiteral("star.fill"), accent, QSize(32, 32))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The middle of a filled star lies away from its antialiased edge, so its alpha and colour can
    // be compared exactly.
    const QRgb centre = image.pixel(16, 16);
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(QColor(centre).rgb(), accent.rgb());

    QColor faint = Qt::black;
    faint.setAlphaF(0.5f);
    const QImage half = SymbolImages::pixmap(QStringLiteral("star.fill"), faint, QSize(32, 32)).toImage();
    // An opacity of 0.5 is 127.5 of 255; a difference of 2 leaves room for rounding, so 126 to 130
    // pass.
    QVERIFY(qAbs(qAlpha(half.pixel(16, 16)) - 128) <= 2);

    // Drawn again after others, each colour and opacity is still its own.
    faint.setAlphaF(0.25f);
    const QImage quarter = SymbolImages::pixmap(QStringLiteral("star.fill"), faint, QSize(32, 32)).toImage();
    // 0.25 of 255 is 63.75, so 62 to 66 pass. A picture reused from the half-opaque drawing would
    // show about 128 here.
    QVERIFY(qAbs(qAlpha(quarter.pixel(16, 16)) - 64) <= 2);
    const QImage again = SymbolImages::pixmap(QStringLiteral("star.fill"), accent, QSize(32, 32))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // Both images were converted to the same format, so this compares the pixels and not how they
    // are stored.
    QCOMPARE(again, image);
}

void SymbolImagesTest::unknownNamesDrawNothing() {
    QVERIFY(SymbolImages::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    // The xmark symbol exists, but a name holding path parts that lead to it must not be resolved.
    QVERIFY(SymbolImages::resourcePath(QStringLiteral("../symbols/xmark")).isEmpty());
    const QImage image =
        SymbolImages::pixmap(QStringLiteral("no.such.symbol"), Qt::red, QSize(8, 8)).toImage();
    QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
}

QTEST_MAIN(SymbolImagesTest)
#include "tst_symbolimages.moc"
