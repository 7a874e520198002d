/*
 * Checks the two hex text parsers, the palette in light and dark, and the raw names of the
 * appearance setting. Each data function supplies named rows that its partner fetches and compares
 * as packed 8-bit channels. The parsers follow different rules: colorFromHex chooses a layout by
 * text length and has a fallback colour, while opaqueColorFromHex takes the low 24 bits and
 * ignores alpha.
 */
#include "ui/window/AppAppearance.h"
#include "ui/window/HexColor.h"
#include "ui/window/PaletteColor.h"

#include <QTest>

using namespace lirn;

class HexColorTest : public QObject {
    Q_OBJECT
private slots:
    void colorFromHex_data();
    void colorFromHex();
    void opaqueColorFromHex_data();
    void opaqueColorFromHex();
    void paletteValues_data();
    void paletteValues();
    void appearanceRawValues();
};

void HexColorTest::colorFromHex_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    // Expected when the trimmed text is not 3, 6 or 8 characters long; it equals the light accent,
    // #008FD5.
    const QColor fallback = QColor::fromRgb(0, 143, 213, 255);
    QTest::newRow("three digits doubled") << QStringLiteral("#FFF") << QColor::fromRgb(255, 255, 255, 255);
    // Each digit is doubled: F, 8, 0 become FF, 88, 00, or 255, 136, 0.
    QTest::newRow("three digits F80") << QStringLiteral("F80") << QColor::fromRgb(255, 136, 0, 255);
    QTest::newRow("AARRGGBB") << QStringLiteral("#80FF0000") << QColor::fromRgb(255, 0, 0, 128);
    QTest::newRow("spaces around") << QStringLiteral("  #1A2B3C \n")
                                   << QColor::fromRgb(0x1A, 0x2B, 0x3C, 255);
    QTest::newRow("lower case") << QStringLiteral("#1a2b3c") << QColor::fromRgb(0x1A, 0x2B, 0x3C, 255);
    QTest::newRow("five digits") << QStringLiteral("#12345") << fallback;
    QTest::newRow("empty") << QString() << fallback;
    QTest::newRow("only punctuation") << QStringLiteral("#!?") << fallback;
    // Trimming works on the ends only, so the inner space makes seven characters.
    QTest::newRow("inner space kept") << QStringLiteral("#1A 2B3C") << fallback;
    // Six characters pass the length test, so unreadable text gives black, not the fallback.
    QTest::newRow("no digit read") << QStringLiteral("GGGGGG") << QColor::fromRgb(0, 0, 0, 255);
    // Reading stops at the first Z, leaving 0x12 in the blue byte.
    QTest::newRow("digits stop early") << QStringLiteral("12ZZZZ") << QColor::fromRgb(0, 0, 0x12, 255);
    // The prefix makes eight characters, so the value 0x001A2B3C is read with alpha 0.
    QTest::newRow("0x prefix counts") << QStringLiteral("0x1A2B3C") << QColor::fromRgb(0x1A, 0x2B, 0x3C, 0);
    QTest::newRow("0X prefix three") << QStringLiteral("0XF") << QColor::fromRgb(0, 0, 255, 255);
    QTest::newRow("a letter that is no digit") << QStringLiteral("é12") << QColor::fromRgb(0, 0, 0, 255);
}

void HexColorTest::colorFromHex() {
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    // The qualifier is needed: inside this slot the bare name would find the slot itself.
    const QColor color = lirn::colorFromHex(text);
    // An invalid QColor also reports opaque black from rgba(), so the spec tells the two apart.
    QCOMPARE(color.spec(), QColor::Rgb);
    QCOMPARE(color.rgba(), expected.rgba());
}

void HexColorTest::opaqueColorFromHex_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    // Read as 0x000FFF, hence 0, 15, 255.
    QTest::newRow("three digits not expanded") << QStringLiteral("#FFF") << QColor::fromRgb(0, 15, 255);
    QTest::newRow("alpha byte not read") << QStringLiteral("#80FF0000") << QColor::fromRgb(255, 0, 0);
    QTest::newRow("six digits") << QStringLiteral("#181C25") << QColor::fromRgb(0x18, 0x1C, 0x25);
    QTest::newRow("empty is black") << QString() << QColor::fromRgb(0, 0, 0);
}

void HexColorTest::opaqueColorFromHex() {
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    QCOMPARE(lirn::opaqueColorFromHex(text).rgba(), expected.rgba());
}

void HexColorTest::paletteValues_data() {
    // The enum travels as an int and is cast back in paletteValues().
    QTest::addColumn<int>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("expected");
    auto row = [](const char *label, PaletteColor name, bool dark, QColor expected) {
        QTest::newRow(label) << int(name) << dark << expected;
    };
    row("chrome dark", PaletteColor::chromeBackground, true, QColor(0x18, 0x1C, 0x25));
    row("chrome light", PaletteColor::chromeBackground, false, QColor(0xFF, 0xFF, 0xFF));
    row("panel light", PaletteColor::panelBackground, false, QColor(0xF7, 0xF8, 0xFA));
    row("text tertiary dark", PaletteColor::textTertiary, true, QColor(0x8E, 0x96, 0xA4));
    row("accent light", PaletteColor::accent, false, QColor(0x00, 0x8F, 0xD5));
    row("hairline dark", PaletteColor::hairline, true, QColor::fromRgbF(1, 1, 1, 0.09f));
    row("hairline light", PaletteColor::hairline, false,
        QColor::fromRgbF(0x0D / 255.f, 0x11 / 255.f, 0x17 / 255.f, 0.08f));
    row("accent wash dark", PaletteColor::accentWash, true, QColor::fromRgbF(0.22f, 0.714f, 1.0f, 0.16f));
}

void HexColorTest::paletteValues() {
    QFETCH(int, name);
    QFETCH(bool, dark);
    QFETCH(QColor, expected);
    QCOMPARE(paletteColor(PaletteColor(name), dark).rgba(), expected.rgba());
}

void HexColorTest::appearanceRawValues() {
    QCOMPARE(allAppAppearances(), (QList{AppAppearance::system, AppAppearance::light, AppAppearance::dark}));
    for (const AppAppearance appearance : allAppAppearances())
        QCOMPARE(appAppearanceFromRaw(rawValue(appearance)), appearance);
    // Matching is exact: neither lower case nor a leading space is accepted.
    QCOMPARE(appAppearanceFromRaw(QStringLiteral("dark")), std::nullopt);
    QCOMPARE(appAppearanceFromRaw(QStringLiteral(" Dark")), std::nullopt);
    // Adding or removing a palette colour means updating this count.
    QCOMPARE(allPaletteColors().size(), 17);
}

// No application object is created, so tests needing widgets or an event loop cannot go here.
QTEST_APPLESS_MAIN(HexColorTest)
#include "tst_hexcolor.moc"
