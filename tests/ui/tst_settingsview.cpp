// The settings page over the real AI settings store and a throwaway keyring: the key round
// trip, the key never shown as saved when the keychain refused it, the endpoint rules, the
// icon tiles and the appearance segments.
#include "AppearanceChange.h"
#include "LayoutAudit.h"
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "core/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"
#include "ui/drawer/AppIconChoice.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/drawer/SettingsView.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace lirn;

namespace {

// Waits until the store has no keychain work under way and returns false after ten seconds without
// the signal. The idle check comes first because a store with nothing pending has no reason to
// emit, and the wait would then run out and look like a failure.
bool settle(AISettingsStore &store) {
    if (!store.keychainBusy())
        return true;
    QSignalSpy settled(&store, &AISettingsStore::keychainSettled);
    return settled.wait(10000);
}

/// The settings panel at its fitted height on a window of its own, in one appearance.
struct PanelOnAWindow {
    // The order of these members matters: the store is built from chosen.defaults, and destruction
    // runs backwards, so the host and the panel inside it go before the store and the theme they
    // use.
    test::ChosenAppearance chosen;
    AISettingsStore store{chosen.defaults};
    QWidget host;
    // Owned by the host as its child, and null until place() has run.
    SettingsPanel *panel = nullptr;

    // Builds no panel yet. A test can settle the store, choose a provider or theme the host first,
    // and then call place() to get a panel made from that state.
    explicit PanelOnAWindow(const QString &appearance) : chosen(appearance) { host.resize(600, 700); }
    // The panel is created before the host is shown, because a child added to a window already on
    // screen stays hidden until shown itself. Its height is asked for at the same width of 324 it
    // is then given, since the fitted height belongs to that width.
    void place() {
        panel = new SettingsPanel(nullptr, &store, &chosen.defaults, &chosen.theme, &host);
        panel->setGeometry(100, 14, 324, panel->fittedHeight(324));
        host.show();
    }
};

} // namespace

// Each test builds its own preferences file and store, so no choice carries over to the next one.
// Keychain work finishes later than the call that starts it, which is why tests settle the store
// before reading a result that depends on it, and often once more before the store goes out of
// scope. The slots ending in _data supply the rows for the test of the same name.
class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyRoundTrip();
    void keychainFailureShown();
    void endpointRules_data();
    void endpointRules();
    void iconAndAppearance();
    void libraryStatusCountsItems();
    void panelFitsItsPage_data();
    void panelFitsItsPage();
    void menusOpenInsideTheWindowAndChooseWhatTheyShow_data();
    void menusOpenInsideTheWindowAndChooseWhatTheyShow();
    void windowIconFollowsChoice_data();
    void windowIconFollowsChoice();
    void switchToLocalAdoptsServer_data();
    void switchToLocalAdoptsServer();
    void symbolsAndScrollBarFollowTheAppearance_data();
    void symbolsAndScrollBarFollowTheAppearance();
    void panelShowsItsWholeEdge_data() { test::addAppearances(); }
    void panelShowsItsWholeEdge();
    void everyButtonShowsTheKeyboardFocus_data() { test::addAppearances(); }
    void everyButtonShowsTheKeyboardFocus();
    void rulesAreHairlines_data() { test::addAppearanceChanges("light, then dark"); }
    void rulesAreHairlines();
    void theKeyboardStaysWhereTheControlWas_data();
    void theKeyboardStaysWhereTheControlWas();
    void tabReachesTheServersInTheirPlace();
    void textButtonsReadInTheAppearance_data();
    void textButtonsReadInTheAppearance();

private:
    // Set once before the tests. When true, the key round trip and the library import are skipped;
    // when false, the keychain failure test is skipped. The other tests do not consult it and run
    // either way.
    bool m_noKeyring = false;
};

// Only the presence of the variable counts, so setting it to 0 still selects the run without a
// keyring.
void SettingsViewTest::initTestCase() {
    // The same program runs once more without any session bus, where the keychain must fail.
    m_noKeyring = qEnvironmentVariableIsSet("LIRN_TEST_NO_KEYRING");
}

void SettingsViewTest::keyRoundTrip() {
    if (m_noKeyring)
        QSKIP("needs the keyring");
    // Comes before the preferences, whose path is taken from this temporary configuration
    // directory.
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    {
        // This store and its page live in a block of their own, so they are gone before the second
        // store is built and the key can't come from their memory.
        AISettingsStore store(defaults);
        QVERIFY(settle(store));
        store.setProvider(AIProviderKind::gemini);
        QVERIFY(settle(store));
        SettingsView view(nullptr, &store, &defaults, nullptr, false);
        auto *button = view.findChild<QPushButton *>(QStringLiteral("keyButton"));
        QCOMPARE(button->text(), QStringLiteral("Add Key"));
        // The one button has three faces: Add Key with nothing saved, Done while the field is
        // open, and bullets once a key is stored.
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Done"));
        auto *field = view.findChild<QLineEdit *>(QStringLiteral("keyField"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The spaces around the key are deliberate: the second store must return gm-key-1 without
        // them.
        QTest::keyClicks(field, QStringLiteral(" gm-key-1 "));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(settle(store));
        QVERIFY(store.keychainError().isEmpty());
        QCOMPARE(button->text(), QStringLiteral("••••••"));
        // This looks at the names of the settings. The loop at the end of the test looks at their
        // values.
        QVERIFY(!defaults.allKeys().join(QLatin1Char(' ')).contains(QLatin1String("gm-key")));
    }
    // A new start reads the key back from the keychain, trimmed.
    AISettingsStore again(defaults);
    // The stored key is available only after the new store's own keychain read has finished.
    QVERIFY(settle(again));
    QCOMPARE(again.provider(), AIProviderKind::gemini);
    QCOMPARE(again.apiKey(), QStringLiteral("gm-key-1"));
    for (const QString &key : defaults.allKeys())
        QVERIFY(!defaults.string(key).contains(QLatin1String("gm-key")));
}

void SettingsViewTest::keychainFailureShown() {
    if (!m_noKeyring)
        QSKIP("runs without a keyring");
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    AISettingsStore store(defaults);
    QVERIFY(settle(store));
    SettingsView view(nullptr, &store, &defaults, nullptr, false);
    auto *button = view.findChild<QPushButton *>(QStringLiteral("keyButton"));
    button->click();
    QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("keyField")), QStringLiteral("or-key-2"));
    // A second click ends the editing here, where the round trip test uses Return, so both ways of
    // committing a key are covered.
    button->click();
    QVERIFY(settle(store));
    // Not saved, so not shown as saved; the failure is on the page, the key in no file.
    QCOMPARE(button->text(), QStringLiteral("Add Key"));
    auto *error = view.findChild<QLabel *>(QStringLiteral("keychainError"));
    // Only the start of the message is fixed by the test. The key must not appear anywhere in it,
    // since the page would then show in clear what the field hides.
    QVERIFY(error->text().startsWith(QLatin1String("Could not save the API key")));
    QVERIFY(!error->text().contains(QLatin1String("or-key-2")));
    for (const QString &key : defaults.allKeys())
        QVERIFY(!defaults.string(key).contains(QLatin1String("or-key")));
}

// The problem column drives two checks: whether the page shows a message, and, negated, whether
// the store counts as configured.
void SettingsViewTest::endpointRules_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("problem");
    QTest::newRow("loopback by name") << "http://localhost:11434/v1/chat/completions"
                                      << "k" << false;
    QTest::newRow("loopback address") << "http://127.0.0.1:1234/v1/chat/completions"
                                      << "k" << false;
    // A key never travels in clear; without one, plain http may go anywhere.
    QTest::newRow("plain http to another host with a key") << "http://192.168.1.20:11434/v1/chat/completions"
                                                           << "k" << true;
    // Same address as the row before, with the key left out. That alone turns the expected result
    // from true to false, so the rule depends on the pair and not on the host by itself.
    QTest::newRow("plain http to another host without a key")
        << "http://192.168.1.20:11434/v1/chat/completions"
        << "" << false;
    QTest::newRow("https to another host") << "https://gpu.example.org/v1/chat/completions"
                                           << "k" << false;
}

void SettingsViewTest::endpointRules() {
    QFETCH(QString, endpoint);
    QFETCH(QString, key);
    QFETCH(bool, problem);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    AISettingsStore store(defaults);
    // The default endpoint is this machine's, by its loopback name.
    QCOMPARE(store.customBaseURL(), QStringLiteral("http://localhost:11434/v1/chat/completions"));
    // The provider is switched first, so the key and the configured state that follow concern the
    // custom endpoint.
    store.setProvider(AIProviderKind::customOpenAI);
    store.setApiKey(key);
    SettingsView view(nullptr, &store, &defaults, nullptr, false);
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("endpointField"));
    // The field already holds the default endpoint. Selecting it makes the typed address replace
    // it; otherwise the new text would be added to the old.
    field->selectAll();
    QTest::keyClicks(field, endpoint);
    // No Return is pressed and the focus does not move, so this also requires the store to follow
    // the field as it is typed in.
    QCOMPARE(store.customBaseURL(), endpoint);
    auto *label = view.findChild<QLabel *>(QStringLiteral("endpointProblem"));
    QCOMPARE(!label->text().isEmpty(), problem);
    // A refused endpoint is still stored as typed, as the comparison above shows, but the store
    // must not report itself ready to use with it.
    QCOMPARE(store.isConfigured(), !problem);
    QVERIFY(settle(store));
}

void SettingsViewTest::iconAndAppearance() {
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Stored names start with a small letter, as reededGlass does below. This capitalised spelling
    // is not recognised, so the current choice falls back to obsidianHalation.
    defaults.setValue(QStringLiteral("lirn.appIcon"), QStringLiteral("CobaltShutter"));
    defaults.setValue(QStringLiteral("lirn.appearance"), QStringLiteral("Dark"));
    QCOMPARE(currentAppIconChoice(defaults), AppIconChoice::obsidianHalation);
    AISettingsStore store(defaults);
    SettingsView view(nullptr, &store, &defaults, nullptr, false);
    const QList<QToolButton *> tiles = view.findChildren<QToolButton *>(QStringLiteral("iconTile"));
    QCOMPARE(tiles.size(), 4);
    // The fallback is not presented as a choice: while the stored name is unrecognised, no tile is
    // checked, not even the one for the default.
    for (QToolButton *tile : tiles)
        QVERIFY(!tile->isChecked());
    // The segment takes its state from the stored value when the page is built, before any click.
    QVERIFY(view.findChild<QPushButton *>(QStringLiteral("appearanceDark"))->isChecked());
    // The third tile is the one for reededGlass. A click must both store the name and check the
    // tile.
    tiles.at(2)->click();
    QCOMPARE(defaults.string(QStringLiteral("lirn.appIcon")), QStringLiteral("reededGlass"));
    QVERIFY(tiles.at(2)->isChecked());
    view.findChild<QPushButton *>(QStringLiteral("appearanceLight"))->click();
    QCOMPARE(defaults.string(QStringLiteral("lirn.appearance")), QStringLiteral("Light"));
    QVERIFY(settle(store));
}

void SettingsViewTest::libraryStatusCountsItems() {
    if (m_noKeyring)
        QSKIP("needs the keyring");
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    test::SignedInMusicService music;
    music.start(defaults, QStringLiteral("lirn.test.settingsview"));
    // Checks that fail inside start() leave only that function, so the test stops here rather than
    // use a service that did not come up.
    if (QTest::currentTestFailed())
        return;
    AISettingsStore store(defaults);
    SettingsView view(music.service.get(), &store, &defaults, nullptr, false);
    auto *status = view.findChild<QLabel *>(QStringLiteral("libraryStatus"));
    // The view is never shown, so isVisible() would be false whatever the page decided. isHidden()
    // tells whether the label itself was hidden.
    QVERIFY(status->isHidden());
    // What the line says each time the running count moves (the page redraws first).
    QStringList said;
    // Qt calls directly connected slots in the order they were connected. The page was built
    // first, so its label is already up to date when this one reads it.
    connect(music.service->library(), &MusicLibrary::importCountsChanged, &view, [&] {
        // Counts reported outside loading are ignored. A hidden line is recorded as an empty
        // string, so the failure message shows where the text was missing.
        if (music.service->library()->isLoadingLibrary())
            said.append(status->isHidden() ? QString() : status->text());
    });
    QCoro::waitFor(music.service->library()->importLibrary());
    // Asks for a count that does not start with zero: "Importing library · 25 items" matches,
    // "Importing library · 0 items" does not.
    const QRegularExpression counted(QStringLiteral("^Importing library · [1-9][0-9]* items$"));
    // One match is enough, because how many times the count moves depends on how the import
    // proceeds. The joined list shows on failure what the line did say.
    QVERIFY2(!said.filter(counted).isEmpty(), qPrintable(said.join(QStringLiteral(" | "))));
    // Finished without failures: the line goes.
    QVERIFY(status->isHidden());
    QVERIFY(settle(store));
}

// One row gives the panel its fitted height, the other half of it, so the fitted height is tested
// as sufficient and the scrolling as a real fallback.
void SettingsViewTest::panelFitsItsPage_data() {
    QTest::addColumn<bool>("room");
    QTest::newRow("with room the whole page shows, unscrolled") << true;
    QTest::newRow("with too little room the page scrolls") << false;
}

void SettingsViewTest::panelFitsItsPage() {
    QFETCH(bool, room);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    AISettingsStore store(defaults);
    Theme theme(&defaults, nullptr);
    SettingsPanel panel(nullptr, &store, &defaults, &theme);
    const int fitted = panel.fittedHeight(324);
    // The whole page is shorter than the most the window gives it.
    QVERIFY(fitted < 620);
    // With a fitted height of 600, for example, the second row leaves 300 for the same page.
    panel.resize(324, room ? fitted : fitted / 2);
    panel.show();
    // Delivers layout requests still in the queue. Until then the scroll bar's range may describe
    // the earlier size.
    QCoreApplication::sendPostedEvents();
    auto *scroll = panel.findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
    QVERIFY(scroll);
    // A scroll bar's maximum is zero when the content fits and positive when part of it lies
    // outside the viewport.
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, !room);
    QVERIFY(settle(store));
}

// The two sizes take different sides of the height limit used below, one bounded by the window and
// the other by the fixed 620.
void SettingsViewTest::menusOpenInsideTheWindowAndChooseWhatTheyShow_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1280 x 800") << QSize(1280, 800);
}

// The drawer stands at the window's trailing edge: its provider menu opens inside the window,
// and a click on a row chooses the provider that row shows.
void SettingsViewTest::menusOpenInsideTheWindowAndChooseWhatTheyShow() {
    QFETCH(QSize, window);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    AISettingsStore store(defaults);
    QVERIFY(settle(store));
    Theme theme(&defaults, nullptr);
    QWidget host;
    host.resize(window);
    auto *panel = new SettingsPanel(nullptr, &store, &defaults, &theme, &host);
    // At 1024 x 700 the panel starts at x = 1024 - 14 - 324 = 686 and is min(620, 612) = 612 high.
    // At 1280 x 800 it starts at 942 and gets the full 620. Either way 14 pixels remain on the
    // right, little room for a menu that opens in that direction.
    panel->setGeometry(window.width() - 14 - 324, 14, 324, std::min(620, window.height() - 88));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto *button = panel->findChild<QToolButton *>(QStringLiteral("providerMenu"));
    QVERIFY(button);
    QMenu *menu = button->menu();
    // Queued before the click because opening a button's menu can run an event loop of its own, in
    // which case the click returns only once the menu has closed. The timer then fires inside that
    // loop, while the menu is open.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(menu->isVisible());
        // A menu is a window of its own with its geometry in screen coordinates, so the host's
        // rectangle is moved to the screen before the two are compared.
        const QRect inside(host.mapToGlobal(QPoint(0, 0)), host.size());
        QVERIFY2(inside.contains(menu->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(menu->x())
                                                                   .arg(menu->y())
                                                                   .arg(menu->width())
                                                                   .arg(menu->height())));
        // The row is taken by position and its text checked before the click, so a changed order
        // fails here and not as a wrong provider later.
        QAction *anthropic = menu->actions().at(2);
        QCOMPARE(anthropic->text(), QStringLiteral("Anthropic"));
        // A real click at the centre of the drawn row, not a triggered action, tests that the row
        // under the pointer is the one that acts.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(anthropic).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // Retries while events run, so the provider is compared only after the menu has finished
    // closing.
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(store.provider(), AIProviderKind::anthropic);
    QVERIFY(settle(store));
}

// The choice travels as an int and is cast back to the enumeration in the test.
void SettingsViewTest::windowIconFollowsChoice_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("image");
    QTest::newRow("the default is the application's own icon")
        << int(AppIconChoice::obsidianHalation) << ":/lirn/icons/lirn.svg";
    QTest::newRow("another theme shows its own image")
        << int(AppIconChoice::cobaltShutter) << ":/appicons/AppIconCobaltShutter.svg";
}

void SettingsViewTest::windowIconFollowsChoice() {
    QFETCH(int, choice);
    QFETCH(QString, image);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Re-applying at start stores nothing and tells no one.
    QVERIFY(applyAppIcon(static_cast<AppIconChoice>(choice), false, &defaults));
    // The second argument was false, so the icon is applied but the choice leaves no trace in the
    // preferences.
    QVERIFY(!defaults.contains(QStringLiteral("lirn.appIcon")));
    // QIcon has no comparison of its own, so both icons are rendered at 32 x 32 and the pixels
    // compared.
    QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), QIcon(image).pixmap(32, 32).toImage());
}

// The endpoint and the model are decided separately: takesEndpoint tells whether the server's
// address replaces the stored one, modelAfter which model is left selected.
void SettingsViewTest::switchToLocalAdoptsServer_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("takesEndpoint");
    QTest::addColumn<QString>("modelAfter");
    // Nothing is stored as the endpoint and mistral is in neither listed name, so the server's
    // address and its first model, llama3.3:latest, are taken.
    QTest::newRow("an empty endpoint takes the server's, an unoffered model its first")
        << ""
        << "mistral" << true << "llama3.3:latest";
    // The stored endpoint is kept even though the server found listens on another port, and
    // qwen2.5:7b is kept although it is second in the list.
    QTest::newRow("a set endpoint stays, an offered model stays")
        << "http://localhost:11434/v1/chat/completions"
        << "qwen2.5:7b" << false << "qwen2.5:7b";
}

void SettingsViewTest::switchToLocalAdoptsServer() {
    QFETCH(QString, endpoint);
    QFETCH(QString, model);
    QFETCH(bool, takesEndpoint);
    QFETCH(QString, modelAfter);
    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Ollama answers on loopback with two models; the LM Studio port refuses.
    test::LoopbackHttpServer ollama;
    test::LoopbackHttpServer refusing;
    ollama.respond(
        "GET", QStringLiteral("/api/tags"),
        test::CannedResponse::jsonText(R"({"models":[{"name":"llama3.3:latest"},{"name":"qwen2.5:7b"}]})"));
    // This port does answer, but with a 404 and no model list, so the only models to adopt are the
    // ones listed by the other server.
    refusing.respond("GET", QStringLiteral("/v1/models"), test::CannedResponse::empty(404));
    // Both ports are written before the page exists, because it scans soon after it is built and
    // would otherwise look at the usual ports of the machine running the test.
    defaults.setValue(AISettingsKeys::ollamaProbePort(), int(ollama.port()));
    defaults.setValue(AISettingsKeys::lmStudioProbePort(), int(refusing.port()));
    AISettingsStore store(defaults);
    QVERIFY(settle(store));
    // The model and endpoint are stored while the custom provider is selected. Moving to openAI
    // afterwards makes the later return a real change of provider, which is what starts the
    // adoption.
    store.setProvider(AIProviderKind::customOpenAI);
    store.setModel(model);
    store.setCustomBaseURL(endpoint);
    store.setProvider(AIProviderKind::openAI);
    QVERIFY(settle(store));
    SettingsView view(nullptr, &store, &defaults, nullptr, false);
    // Attached before control goes back to the event loop, so the end of the first scan is not
    // missed.
    QSignalSpy scans(&view, &SettingsView::scanFinished);
    // Lets the scan made for the new page finish while another provider is chosen. The next wait
    // then belongs to the scan that follows the switch.
    QVERIFY(scans.wait(10000));
    store.setProvider(AIProviderKind::customOpenAI);
    QVERIFY(scans.wait(10000));
    const QString found = QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(ollama.port());
    QCOMPARE(store.customBaseURL(), takesEndpoint ? found : endpoint);
    QCOMPARE(store.model(), modelAfter);
    QVERIFY(settle(store));
}

// The page lies on the panel's surface: the panel's colour, its hairline and its rounded corners
// show all round, below the page as above the header.
void SettingsViewTest::panelShowsItsWholeEdge() {
    QFETCH(QString, appearance);
    PanelOnAWindow shown(appearance);
    // The store is settled before the panel is built, so the height it is placed at is not
    // overtaken by a late keychain result.
    QVERIFY(settle(shown.store));
    shown.place();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
    QCoreApplication::sendPostedEvents();
    // The expected surface comes from the theme in force, so the same audit serves light and dark.
    // Each problem found is a text of its own, and an empty list passes.
    const QStringList wrong = test::LayoutAudit::panelEdgeProblems(
        shown.panel, shown.chosen.theme.color(PaletteColor::surfaceBackground));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    QVERIFY(settle(shown.store));
}

// Tabbing through the page, each button it lands on looks different from how it looks without
// the focus: the styled segments and icon tiles had lost the platform's focus frame.
void SettingsViewTest::everyButtonShowsTheKeyboardFocus() {
    QFETCH(QString, appearance);
    PanelOnAWindow shown(appearance);
    QVERIFY(settle(shown.store));
    QWidget &host = shown.host;
    // The host is themed before anything is pictured, so the buttons are compared in the styling
    // they have in the application and not in the bare platform style.
    shown.chosen.theme.applyTo(&host);
    // Somewhere for the focus to rest while a button is pictured without it. It starts at x = 440,
    // clear of the panel, which ends at 100 + 324 = 424.
    auto *elsewhere = new QLineEdit(&host);
    elsewhere->setGeometry(440, 10, 100, 24);
    shown.place();
    SettingsPanel *panel = shown.panel;
    // A widget has the keyboard focus only while its window is active, so without this the
    // hasFocus() check below could not hold.
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // As after a press of Tab: styles draw the focus only once the keyboard has moved it.
    host.setAttribute(Qt::WA_KeyboardFocusChange);
    QStringList unmarked;
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        // Leaves out buttons Tab would not stop at: hidden ones, disabled ones and those whose
        // focus policy excludes it.
        if (!button->isVisibleTo(&host) || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus))
            continue;
        // The focus is taken away for each button in turn, so its first picture never shows a mark
        // left from an earlier step.
        elsewhere->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Both pictures are of the button alone. Events are processed before each, so that changes
        // of style caused by the focus are in place.
        const QImage before = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(button->hasFocus());
        // Identical pixels mean the focus left no mark. Such buttons are collected rather than
        // failing at once, so one run names them together, by tooltip where a button has no text.
        if (button->grab().toImage() == before)
            unmarked.append(button->objectName() + u' ' +
                            (button->text().isEmpty() ? button->toolTip() : button->text()));
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral("; "))));
    QVERIFY(settle(shown.store));
}

void SettingsViewTest::symbolsAndScrollBarFollowTheAppearance_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("light to dark") << QStringLiteral("Light") << QStringLiteral("Dark");
    QTest::newRow("dark to light") << QStringLiteral("Dark") << QStringLiteral("Light");
}

// The appearance is chosen in this very panel: its symbols (the close button, the rows') and the
// scroll bar of a page taller than the panel take the new colours at once, not only when the
// panel is opened again.
void SettingsViewTest::symbolsAndScrollBarFollowTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::ChosenAppearance chosen(from);
    const Theme &theme = chosen.theme;
    AISettingsStore store(chosen.defaults);
    // The local provider, so that the rescan button shows.
    store.setProvider(AIProviderKind::customOpenAI);
    SettingsPanel panel(nullptr, &store, &chosen.defaults, &chosen.theme);
    // Half the fitted height forces the page to scroll, which brings up the scroll bar checked at
    // the end.
    panel.resize(324, panel.fittedHeight(324) / 2);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Changed while the panel is on screen. A panel opened after the change would read the new
    // colours anyway and prove nothing.
    chosen.choose(to);
    QCoreApplication::sendPostedEvents();
    // Read after the change, so this is the new appearance's colour. A symbol still drawn in the
    // old one fails against it.
    const QColor secondary = theme.color(PaletteColor::textSecondary);
    auto *close = panel.findChild<QPushButton *>(QStringLiteral("closeSettings"));
    QVERIFY(close);
    // The icon is asked for at the size of 12 and its pixels are examined, because the colour is
    // part of the drawn picture. The ink colour found is used only for the failure message.
    QVERIFY2(test::LayoutAudit::drawnIn(close->icon().pixmap(QSize(12, 12)), secondary),
             qPrintable(test::LayoutAudit::inkOf(close->icon().pixmap(QSize(12, 12))).name()));
    const QList<QLabel *> icons = panel.findChildren<QLabel *>(QStringLiteral("rowIcon"));
    // Without this, a renamed or missing icon would leave the loop nothing to check and the test
    // would pass.
    QVERIFY(!icons.isEmpty());
    for (const QLabel *icon : icons)
        QVERIFY2(test::LayoutAudit::drawnIn(icon->pixmap(), secondary),
                 qPrintable(test::LayoutAudit::inkOf(icon->pixmap()).name()));
    auto *rescan = panel.findChild<QPushButton *>(QStringLiteral("rescan"));
    QVERIFY(rescan);
    QVERIFY2(test::LayoutAudit::drawnIn(rescan->icon().pixmap(QSize(11, 11)), secondary),
             qPrintable(test::LayoutAudit::inkOf(rescan->icon().pixmap(QSize(11, 11))).name()));
    auto *scroll = panel.findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // A hidden bar would make the colour check below meaningless, so the test first makes sure
    // that the page really scrolls.
    QVERIFY2(bar->isVisible(), "the page does not scroll");
    const QString problem =
        test::LayoutAudit::scrollBarProblem(bar, theme.color(PaletteColor::surfaceBackground));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(settle(store));
}

// The rule under the header and the one between the groups are hairlines in the appearance in
// force: the style's sunken line was drawn in its light colour, glaring in dark.
void SettingsViewTest::rulesAreHairlines() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::ChosenAppearance chosen(from);
    AISettingsStore store(chosen.defaults);
    QVERIFY(settle(store));
    SettingsPanel panel(nullptr, &store, &chosen.defaults, &chosen.theme);
    panel.resize(324, panel.fittedHeight(324));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The panel is already drawn in the first appearance, so the dividers have to change colour in
    // place.
    chosen.choose(to);
    QCoreApplication::sendPostedEvents();
    const QImage picture = panel.grab().toImage();
    // On a scaled display the picture has more pixels than the panel has units. A 324 wide panel
    // at scale 2 gives a 648 wide picture and a ratio of 2, so panel point (162, 50) is read at
    // pixel (324, 100).
    const qreal ratio = picture.width() / qreal(panel.width());
    const QColor surface = chosen.theme.color(PaletteColor::surfaceBackground);
    const QColor line = chosen.theme.color(PaletteColor::hairline);
    // The hairline colour may be partly transparent, so what reaches the screen is its mixture
    // with the surface. With an alpha of 0.1, a channel of 1.0 over a surface of 0.2 gives 1.0 *
    // 0.1 + 0.2 * 0.9 = 0.28.
    const double a = line.alphaF();
    const QColor expected = QColor::fromRgbF(line.redF() * a + surface.redF() * (1 - a),
                                             line.greenF() * a + surface.greenF() * (1 - a),
                                             line.blueF() * a + surface.blueF() * (1 - a));
    for (const char *name : {"headerDivider", "generalDivider"}) {
        const QWidget *rule = panel.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(rule, name);
        // The middle of the rule is sampled, away from its ends, and mapped to the panel because
        // the picture covers the whole panel.
        const QPoint middle = rule->mapTo(&panel, QPoint(rule->width() / 2, rule->height() / 2));
        const QColor seen = picture.pixelColor(int(middle.x() * ratio), int(middle.y() * ratio));
        // A contrast of 1 means equal brightness. The margin up to 1.1 absorbs the rounding of
        // blended colours, while a line that stands out from the expected one still fails.
        QVERIFY2(test::LayoutAudit::contrast(seen, expected) < 1.1,
                 qPrintable(QStringLiteral("%1 drawn %2, a hairline is %3")
                                .arg(QLatin1String(name), seen.name(), expected.name())));
    }
    QVERIFY(settle(store));
}

namespace {

/// A page on a shown, active window of its own with a loopback Ollama listing two models and
/// LM Studio one, and a field after it in the focus chain, where the keyboard would otherwise go.
struct KeyboardOnThePage {
    // Declared in order of need: the directory gives the path of the preferences, and the store
    // reads them. The host comes after the store, so on destruction the page goes first, while the
    // store it points to still exists.
    test::TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    test::LoopbackHttpServer ollama;
    test::LoopbackHttpServer lmStudio;
    // Optional so that its construction can wait until show() has written the probe ports to the
    // preferences.
    std::optional<AISettingsStore> store;
    QWidget host;
    // The host owns both the page and the field below; these pointers are null until show() has
    // made them.
    SettingsView *view = nullptr;
    QLineEdit *elsewhere = nullptr;

    // Brings the page to the state the keyboard tests start from: keychain idle, window active,
    // servers scanned. It returns false if one of these waits fails, so callers must check it
    // before touching the view.
    bool show(AIProviderKind provider) {
        ollama.respond("GET", QStringLiteral("/api/tags"),
                       test::CannedResponse::jsonText(
                           R"({"models":[{"name":"llama3.3:latest"},{"name":"qwen2.5:7b"}]})"));
        lmStudio.respond("GET", QStringLiteral("/v1/models"),
                         test::CannedResponse::jsonText(R"({"object":"list","data":[{"id":"qwen2.5-7b"}]})"));
        defaults.setValue(AISettingsKeys::ollamaProbePort(), int(ollama.port()));
        defaults.setValue(AISettingsKeys::lmStudioProbePort(), int(lmStudio.port()));
        store.emplace(defaults);
        if (!settle(*store))
            return false;
        store->setProvider(provider);
        if (!settle(*store))
            return false;
        auto *column = new QVBoxLayout(&host);
        view = new SettingsView(nullptr, &*store, &defaults, nullptr, false, &host);
        column->addWidget(view);
        // Created and laid out after the page, which puts it next in the focus chain. A page that
        // loses the focus would pass it here, and the focus name would then show it.
        elsewhere = new QLineEdit(&host);
        column->addWidget(elsewhere);
        QSignalSpy scans(view, &SettingsView::scanFinished);
        host.resize(360, 640);
        host.show();
        QApplication::setActiveWindow(&host);
        return QTest::qWaitForWindowActive(&host) && scans.wait(10000);
    }
    // Matches the start of the text because a chip also carries its number of models: "Ollama"
    // finds "Ollama (2)". It searches anew on each call, since chips are replaced when the list is
    // redrawn, and returns null when none matches.
    QPushButton *chip(const QString &name) const {
        for (QPushButton *chip : view->findChildren<QPushButton *>(QStringLiteral("serverChip")))
            if (chip->text().startsWith(name))
                return chip;
        return nullptr;
    }
    // The chips share one object name, so their text is added to tell them apart, as in
    // "serverChip LM Studio (1)". With no focused widget it answers "nothing", which makes a lost
    // focus readable in a failed comparison.
    QString focusName() const {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nothing");
        return focus->objectName() == u"serverChip"
                   ? focus->objectName() + u' ' + qobject_cast<QAbstractButton *>(focus)->text()
                   : focus->objectName();
    }
};

} // namespace

// The step selects a branch of the test. A step that is not one of the three named there is taken
// as the name of the server whose chip is pressed.
void SettingsViewTest::theKeyboardStaysWhereTheControlWas_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("Return in the key field goes back to the key button")
        << AIProviderKind::gemini << "key field"
        << "keyButton";
    QTest::newRow("Return in the model field goes back to the model menu")
        << AIProviderKind::gemini << "model field"
        << "modelMenu";
    QTest::newRow("a server pressed keeps it, drawn anew") << AIProviderKind::customOpenAI << "LM Studio"
                                                           << "serverChip LM Studio (1)";
    // The starting provider is not the local one, so the hint is on the page. Using it changes the
    // provider, and the focus is then expected on the chip of the first server.
    QTest::newRow("the use-local hint hands it to its server, now chosen") << AIProviderKind::openAI << "hint"
                                                                           << "serverChip Ollama (2)";
}

// A control that closes or is drawn again under the keyboard hands the keyboard on to the one
// in its place, so a keyboard user is not thrown out of the drawer.
void SettingsViewTest::theKeyboardStaysWhereTheControlWas() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, step);
    QFETCH(QString, focusAfter);
    KeyboardOnThePage page;
    QVERIFY(page.show(provider));
    SettingsView *view = page.view;
    if (step == u"key field") {
        auto *button = view->findChild<QPushButton *>(QStringLiteral("keyButton"));
        button->setFocus(Qt::TabFocusReason);
        // The control is worked with the space bar and not clicked, so the focus starts on it as
        // it would for somebody using the keyboard alone.
        QTest::keyClick(button, Qt::Key_Space);
        auto *field = view->findChild<QLineEdit *>(QStringLiteral("keyField"));
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("gm-key-3"));
        QTest::keyClick(field, Qt::Key_Return);
        // The field has closed under the focus, so the comparison at the end tests where the focus
        // was handed and not where it stayed.
        QVERIFY(!field->isVisible());
    } else if (step == u"model field") {
        QMenu *menu = view->findChild<QToolButton *>(QStringLiteral("modelMenu"))->menu();
        // Announced by hand so that anything the menu prepares on opening is in place, without
        // opening it on the screen. Its last action is the one that opens the model field.
        emit menu->aboutToShow();
        menu->actions().constLast()->trigger();
        auto *field = view->findChild<QLineEdit *>(QStringLiteral("modelField"));
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("-mine"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->isVisible());
    } else if (step == u"hint") {
        auto *hint = view->findChild<QPushButton *>(QStringLiteral("useLocalHint"));
        // Checked first because a key sent to a hint that is not on the page would say nothing
        // about the handover.
        QVERIFY(hint->isVisible());
        hint->setFocus(Qt::TabFocusReason);
        QTest::keyClick(hint, Qt::Key_Space);
        QCOMPARE(page.store->provider(), AIProviderKind::customOpenAI);
    } else {
        QPushButton *chip = page.chip(step);
        QVERIFY(chip);
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        // The chip is looked up again because the press redraws the list, and the pointer taken
        // before it may no longer be valid.
        QVERIFY(page.chip(step)->property("selected").toBool());
    }
    // Common to the four rows: whichever control was closed or replaced, the focus must be on the
    // expected one and not on the field after the page.
    QCOMPARE(page.focusName(), focusAfter);
    QVERIFY(settle(*page.store));
}

// Tab goes through the group as it reads: the model, then each detected server, then rescan.
void SettingsViewTest::tabReachesTheServersInTheirPlace() {
    KeyboardOnThePage page;
    QVERIFY(page.show(AIProviderKind::customOpenAI));
    auto *model = page.view->findChild<QToolButton *>(QStringLiteral("modelMenu"));
    // A fixed starting point, so the three presses below cover just the stretch from the model
    // menu to the rescan button.
    model->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        // Each press goes to the widget that has the focus at that moment, so the walk follows the
        // real chain. Chips added by a scan join that chain late and could otherwise be reached
        // after rescan.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(page.focusName());
    }
    QCOMPARE(reached, (QStringList{QStringLiteral("serverChip Ollama (2)"),
                                   QStringLiteral("serverChip LM Studio (1)"), QStringLiteral("rescan")}));
    QVERIFY(settle(*page.store));
}

// Five cases in each of two appearances give ten rows. The state column says how the page is
// prepared, the button column which widget is measured.
void SettingsViewTest::textButtonsReadInTheAppearance_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("button");
    for (const char *appearance : {"Light", "Dark"}) {
        QTest::addRow("%s: a saved key's bullets", appearance) << QString::fromLatin1(appearance) << "saved"
                                                               << "keyButton";
        QTest::addRow("%s: Add Key", appearance) << QString::fromLatin1(appearance) << "none"
                                                 << "keyButton";
        QTest::addRow("%s: Done", appearance) << QString::fromLatin1(appearance) << "editing"
                                              << "keyButton";
        QTest::addRow("%s: Connect", appearance) << QString::fromLatin1(appearance) << "none"
                                                 << "connectMusic";
        // The one row that measures the servers' status instead of a button, and the one that
        // needs the local provider chosen.
        QTest::addRow("%s: no local server found", appearance) << QString::fromLatin1(appearance) << "local"
                                                               << "localStatus";
    }
}

// The flat text buttons and the local servers' status are drawn in the appearance's colours:
// with a style sheet of their own they took the platform's black, which in dark is lost on the
// panel.
void SettingsViewTest::textButtonsReadInTheAppearance() {
    QFETCH(QString, appearance);
    QFETCH(QString, state);
    QFETCH(QString, button);
    PanelOnAWindow shown(appearance);
    QVERIFY(settle(shown.store));
    // Nothing listens where the local servers are looked for: a port a server just left.
    const int closed = [] {
        // The server lives only inside this function, so its port is free again when the number is
        // returned. A fixed number could meet a real local server on the machine running the test.
        test::LoopbackHttpServer gone;
        return int(gone.port());
    }();
    // Written before place() builds the panel, so its first search already goes to the closed
    // port.
    shown.chosen.defaults.setValue(AISettingsKeys::ollamaProbePort(), closed);
    shown.chosen.defaults.setValue(AISettingsKeys::lmStudioProbePort(), closed);
    // Only the "local" state needs the custom provider; the key and Connect rows use Anthropic.
    shown.store.setProvider(state == u"local" ? AIProviderKind::customOpenAI : AIProviderKind::anthropic);
    // States other than "saved" set an empty key, which is what makes the button read Add Key.
    shown.store.setApiKey(state == u"saved" ? QStringLiteral("an-key-9") : QString());
    QVERIFY(settle(shown.store));
    shown.chosen.theme.applyTo(&shown.host);
    shown.place();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
    // "editing" starts like "none" and needs one click more, which turns Add Key into Done.
    if (state == u"editing")
        shown.panel->findChild<QPushButton *>(QStringLiteral("keyButton"))->click();
    auto *target = shown.panel->findChild<QWidget *>(button);
    QVERIFY(target && target->isVisible());
    QCoreApplication::processEvents();
    // The words only: the saved key's pencil, after them, is drawn in the right colour anyway.
    QRect words(target->mapTo(shown.panel, QPoint(0, 0)), target->size());
    // Null when the target is not a push button, and its whole rectangle is then measured.
    auto *pushed = qobject_cast<QPushButton *>(target);
    // Cuts the icon and the gap beside it from the right: a button 90 wide with a 12 wide icon
    // keeps 90 - 12 - 8 = 70. Left in, the icon's good contrast could hide words that can't be
    // read.
    if (pushed && !pushed->icon().isNull())
        words.setWidth(words.width() - pushed->iconSize().width() - 8);
    const double best = test::LayoutAudit::drawnContrast(shown.panel, words);
    // 4.5 to 1 is the usual accessibility minimum for text of normal size. The label is read as a
    // property because the target is held as a plain widget, whichever class it is.
    QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 stands at %2:1")
                                         .arg(target->property("text").toString())
                                         .arg(best, 0, 'f', 2)));
    QVERIFY(settle(shown.store));
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
