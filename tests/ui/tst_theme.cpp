/*
 * Runs the theme against the sources its light or dark look can come from: the stored appearance
 * setting wins, then the portal's colour scheme, then the application palette. Most tests build a
 * Defaults in a temporary directory, make a Theme on it, change one source and read back flags or
 * colours. Settings and palette changes are checked at once, while portal values travel over
 * D-Bus, so those steps wait on a signal. The application palette is shared by the whole process,
 * so tests that depend on it set it before making the theme.
 */
#include "FakeDesktopPortal.h"

#include "core/Defaults.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "platform/desktop/ReduceMotion.h"
#include "support/TempXdg.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace lirn;

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Only the window and window text colours are set; this pair is what makes the application look
// light or dark to the theme.
QPalette paletteWith(const QColor &window, const QColor &text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void fixedChoicesAndApplicationPalette();
    void systemFollowsThePortal();
    void buttonLayoutAndAnimations();
    void changesFromOtherPeersAreNotTaken();
    void windowsOpenedOverTheWindowFollow_data();
    void windowsOpenedOverTheWindowFollow();
    void disabledMenuItemsAreNotEtched_data();
    void disabledMenuItemsAreNotEtched();
};

// Without a portal "System" follows the application's palette; "Light" and "Dark" ignore it.
void ThemeTest::fixedChoicesAndApplicationPalette() {
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn.conf"));
    QApplication::setPalette(paletteWith(Qt::white, Qt::black));
    // With a null portal only the stored setting and the application palette are left as sources.
    Theme theme(&defaults, nullptr);
    QCOMPARE(theme.appearance(), AppAppearance::system);
    QVERIFY(!theme.isDark());

    QWidget window;
    // Applied once only: the later checks of this window's palette rely on the theme updating it
    // at every change.
    theme.applyTo(&window);
    QCOMPARE(window.palette().color(QPalette::Window), paletteColor(PaletteColor::appBackground, false));

    QSignalSpy changed(&theme, &Theme::changed);
    QApplication::setPalette(paletteWith(QColor(0x20, 0x20, 0x20), Qt::white));
    // No event loop runs between the palette change and this count, so the theme must announce the
    // change immediately and just once.
    QCOMPARE(changed.count(), 1);
    QVERIFY(theme.isDark());
    QCOMPARE(window.palette().color(QPalette::Window), paletteColor(PaletteColor::appBackground, true));
    QCOMPARE(theme.color(PaletteColor::textPrimary), paletteColor(PaletteColor::textPrimary, true));

    defaults.setValue(windowkeys::appearance, QStringLiteral("Light"));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!theme.isDark());
    // A system change does not override a fixed choice.
    QApplication::setPalette(paletteWith(Qt::black, Qt::white));
    // The palette is dark now, so a theme that still looked at it would report dark.
    QVERIFY(!theme.isDark());

    defaults.setValue(windowkeys::appearance, QStringLiteral("Dark"));
    QVERIFY(theme.isDark());
    QApplication::setPalette(paletteWith(Qt::white, Qt::black));
    QVERIFY(theme.isDark());
    // Not a raw value (lower case): the window follows the system again.
    defaults.setValue(windowkeys::appearance, QStringLiteral("dark"));
    QCOMPARE(theme.appearance(), AppAppearance::system);
    // The palette was last set to black text on white, so following the system means light again.
    QVERIFY(!theme.isDark());
    QCOMPARE(window.palette().color(QPalette::Window), paletteColor(PaletteColor::appBackground, false));
}

// The portal's colour scheme wins over the palette; "no preference" falls back on the palette.
void ThemeTest::systemFollowsThePortal() {
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn.conf"));
    QApplication::setPalette(paletteWith(Qt::white, Qt::black));
    test::FakeDesktopPortal portal;
    // The scheme is a uint: 1 asks for dark, 2 for light and 0 states no preference. Preset before
    // the start, it is there for the first read.
    portal.preset(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(1)));
    QVERIFY(portal.start());

    DesktopPortalSettings settings;
    Theme theme(&defaults, &settings);
    QSignalSpy changed(&theme, &Theme::changed);
    // The theme starts out light from the palette, and the portal's answer comes later, so the
    // turn to dark is the first change to wait for.
    QVERIFY(changed.wait(30000));
    QVERIFY(theme.isDark());

    portal.set(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(2)));
    QVERIFY(changed.wait(30000));
    QVERIFY(!theme.isDark());

    // This dark palette has no effect while the portal says light, but it decides the next step:
    // once the portal has no preference, the fallback gives dark.
    QApplication::setPalette(paletteWith(Qt::black, Qt::white));
    QVERIFY(!theme.isDark());
    portal.set(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(0)));
    QVERIFY(changed.wait(30000));
    QVERIFY(theme.isDark());

    // A fixed choice still wins over the desktop.
    defaults.setValue(windowkeys::appearance, QStringLiteral("Light"));
    QVERIFY(!theme.isDark());
    // The theme stays light whatever the portal says now, so its own signal cannot show that the
    // value has arrived. The settings object's signal does, and only then does the last check mean
    // anything.
    QSignalSpy scheme(&settings, &DesktopPortalSettings::colorSchemeChanged);
    portal.set(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(1)));
    QVERIFY(scheme.wait(30000));
    QVERIFY(!theme.isDark());
}

void ThemeTest::buttonLayoutAndAnimations() {
    test::FakeDesktopPortal portal;
    portal.preset(QStringLiteral("org.gnome.desktop.wm.preferences"), QStringLiteral("button-layout"),
                  QStringLiteral("close,minimize:appmenu"));
    QVERIFY(portal.start());
    DesktopPortalSettings settings;
    QSignalSpy layout(&settings, &DesktopPortalSettings::buttonLayoutChanged);
    QVERIFY(layout.wait(30000));
    QCOMPARE(settings.buttonLayout(), QStringLiteral("close,minimize:appmenu"));
    // The portal was never given a colour scheme. That is an empty optional, which differs from 0,
    // the stated lack of a preference.
    QCOMPARE(settings.colorScheme(), std::nullopt);

    // This theme has no stored settings at all, so the portal is the only source of its motion
    // setting.
    Theme theme(nullptr, &settings);
    QVERIFY(!theme.reduceMotion());
    QSignalSpy motion(&theme, &Theme::reduceMotionChanged);
    // The desktop's setting has the opposite sense: animations switched off mean reduced motion
    // switched on. Before it is set, motion is not reduced.
    portal.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    QVERIFY(motion.wait(30000));
    QVERIFY(theme.reduceMotion());
    // The shell's views read the same source.
    QVERIFY(theme.motion()->enabled());
}

// Any peer can send SettingChanged; only the portal's own value counts.
void ThemeTest::changesFromOtherPeersAreNotTaken() {
    test::FakeDesktopPortal portal;
    portal.preset(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(2)));
    QVERIFY(portal.start());
    DesktopPortalSettings settings;
    QSignalSpy scheme(&settings, &DesktopPortalSettings::colorSchemeChanged);
    QVERIFY(scheme.wait(30000));
    QCOMPARE(settings.colorScheme(), 2u);

    // A second, separately named connection to the same bus gives the signal a sender other than
    // the portal.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("spoofer"));
    // Path, interface, member and arguments match what the portal itself would send, with the
    // value wrapped in a D-Bus variant. Only the sender tells the two apart.
    QDBusMessage spoof = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                    QStringLiteral("org.freedesktop.portal.Settings"),
                                                    QStringLiteral("SettingChanged"));
    spoof << appearanceNamespace << colorSchemeKey
          << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))));
    // The spy is made before the signal goes out, so the read it causes cannot be missed.
    QSignalSpy reads(&portal, &test::FakeDesktopPortal::readCalled);
    QVERIFY(other.send(spoof));
    // The spoofed change makes the settings ask the portal instead of taking it.
    QVERIFY(reads.wait(30000));
    // When asked, the portal still answers 2, which is no change. A real change to 0 then gives
    // the second signal and shows that the settings still listen to the portal.
    portal.set(appearanceNamespace, colorSchemeKey, QVariant::fromValue(uint(0)));
    QVERIFY(scheme.wait(30000));
    QCOMPARE(settings.colorScheme(), 0u);
    QCOMPARE(scheme.count(), 2); // 2 at first, then 0: never the spoofed 1
    // A named connection stays open in the process until it is disconnected by name; letting the
    // local object go out of scope does not close it.
    QDBusConnection::disconnectFromBus(QStringLiteral("spoofer"));
}

// An alert or a menu is a window of its own, which Qt gives the platform's palette: one opened
// over the themed window (from any widget inside it) takes the window's, and follows a change.
void ThemeTest::windowsOpenedOverTheWindowFollow_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("an alert over the window") << "alert";
    QTest::newRow("a menu of a button inside it") << "menu";
}

void ThemeTest::windowsOpenedOverTheWindowFollow() {
    QFETCH(QString, kind);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    defaults.setValue(windowkeys::appearance, QStringLiteral("Dark"));
    Theme theme(&defaults, nullptr);
    QWidget window;
    // The alert or menu gets this child as its parent, so the theme has to find its way from there
    // to the themed window.
    auto *inside = new QWidget(&window);
    theme.applyTo(&window);
    window.show();
    QWidget *opened = nullptr;
    if (kind == QLatin1String("alert"))
        opened = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), QStringLiteral("Sure?"),
                                 QMessageBox::Ok, inside);
    else
        opened = new QMenu(inside);
    // Closing the opened window at the end also deletes it, so nothing may use the pointer after
    // that.
    opened->setAttribute(Qt::WA_DeleteOnClose);
    opened->show();
    QCOMPARE(opened->palette().color(QPalette::Window), paletteColor(PaletteColor::appBackground, true));
    QCOMPARE(opened->palette().color(QPalette::WindowText), paletteColor(PaletteColor::textPrimary, true));
    // The alert or menu is still open here, so this checks that an existing window is recoloured,
    // not just a newly shown one.
    defaults.setValue(windowkeys::appearance, QStringLiteral("Light"));
    QCOMPARE(opened->palette().color(QPalette::Window), paletteColor(PaletteColor::appBackground, false));
    opened->close();
}

// The two slots defined below are already declared in the class, which is all that the moc output
// needs.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"

void ThemeTest::disabledMenuItemsAreNotEtched_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << QStringLiteral("Light");
    QTest::newRow("dark") << QStringLiteral("Dark");
}

// A disabled item's text is drawn in the tertiary text colour only: the style's etched copy
// under it, in the palette's light colour, made it look doubled and blurred.
void ThemeTest::disabledMenuItemsAreNotEtched() {
    QFETCH(QString, appearance);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn.conf"));
    defaults.setValue(windowkeys::appearance, appearance);
    Theme theme(&defaults, nullptr);
    QMenu menu;
    theme.applyTo(&menu);
    menu.addAction(QStringLiteral("MMMM WWWW"))->setEnabled(false);
    // The menu is never shown, so its style and font have to be settled here before the size hint
    // is taken from them.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage picture = menu.grab().toImage();
    // A point at the left edge, halfway down, lies clear of the text and so gives the plain
    // background.
    const QColor background = picture.pixelColor(1, picture.height() / 2);
    const QColor ink = theme.color(PaletteColor::textTertiary);
    // Every pixel lies between the background and the ink: the etched copy is further from
    // the background than the ink itself.
    const auto distance = [](const QColor &a, const QColor &b) {
        // Sums the differences of the three channels, from 0 for equal colours to 765 between
        // black and white.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int furthest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            furthest = std::max(furthest, distance(picture.pixelColor(x, y), background));
    // The 12 allows for small rounding differences over three channels. For example, on a
    // background of 30, 30, 30 an ink of 110, 110, 110 is 240 away, so the limit is 252, while a
    // white copy would be 675 away.
    QVERIFY2(furthest <= distance(ink, background) + 12,
             qPrintable(QStringLiteral("a pixel %1 away from the background, the ink %2")
                            .arg(furthest)
                            .arg(distance(ink, background))));
}
