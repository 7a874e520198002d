// Every native panel laid out as a user meets it, at the window sizes people use, in both
// appearances: nothing with text or a control may lie outside what shows of it, no text may be
// cut or shortened where it has room, and every text must stand out 4.5:1 from what is behind
// it. The panels are the real ones in the real window (Browse, the drawer's two pages, the
// dock, the expanded player with liner notes) and the first launch and sign-in windows.
#include "AppearanceChange.h"
#include "LayoutAudit.h"
#include "WindowFixture.h"

#include "ai/AIProviderKind.h"
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/WaitUntil.h"
#include "core/Defaults.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/desktop/ReduceMotion.h"
#include "support/LoopbackHttpServer.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/drawer/SettingsView.h"
#include "ui/home/BrowseAlbumPage.h"
#include "ui/home/BrowseArtistPage.h"
#include "ui/home/BrowseRelatedArtistsShelf.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/home/BrowseSidebar.h"
#include "ui/home/BrowseView.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/onboarding/FirstLaunchView.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/signin/AppleMusicSignInDialog.h"
#include "ui/window/PaletteColor.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Crosses three window sizes with two appearances into six rows, named for instance "1024x700
// Dark". The column names must match the QFETCH names in the tests that use these rows, because Qt
// Test looks columns up by name at run time.
void addSizesAndAppearances() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("appearance");
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800), QSize(1920, 1080)})
        for (const char *appearance : {"Light", "Dark"})
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(QString::fromLatin1(appearance))))
                << size << QString::fromLatin1(appearance);
}

// Handling one event can post others, such as a layout request that leads to a repaint, so a
// single pass could leave geometry half done. It gives no time for slower work: a load, a scan or
// a transition has to be awaited first, with waitUntil or a signal spy, and settle() called after
// it.
void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

/// The fixture's services and a window of the app's own in the appearance given.
struct ThemedWindow {
    // The members exist before this body runs. The appearance goes into the defaults before the
    // theme is applied, and the tests add their pages afterwards, so each page is built in a
    // window that already has its appearance.
    explicit ThemedWindow(const QString &appearance) {
        w.defaults->setValue(windowkeys::appearance, appearance);
        theme.applyTo(&window);
    }
    /// What a browse page needs of the window: its appearance.
    BrowsePageServices pageServices() {
        // The other services keep their default values. The album page tests count on this: a page
        // built on these services is expected to end in its failed state, which they wait for. The
        // pointer leads into this object, so the ThemedWindow must outlive every page that was
        // given it.
        BrowsePageServices services;
        services.theme = &theme;
        return services;
    }
    // The order of these three members matters. The theme is built from the fixture's defaults, so
    // the fixture comes first. Destruction runs backwards: the window goes first and takes its
    // child pages with it while the theme and the services they point to still exist.
    WindowFixture w;
    Theme theme{w.defaults.get(), nullptr};
    QWidget window;
};

// The number keeps records apart: 3 gives the title "Harbour Lights 3" and the id "harbour lights
// 3". The album item stays unset, which is what separates this record from the one albumWithItem()
// returns.
BrowseRecord albumRecord(int number) {
    BrowseRecord record;
    record.title = QStringLiteral("Harbour Lights %1").arg(number);
    record.artist = QStringLiteral("Ines Corvo");
    record.id = record.title.toLower();
    record.boards = {QStringLiteral("Late night listening")};
    return record;
}

/// An album record the catalog knows, so that its page offers Play.
BrowseRecord albumWithItem(int number) {
    // The item repeats the record's own id, title and artist, so the two describe the same album.
    // Setting record.album is the one difference from a plain record, and the tests of the Play
    // button depend on it.
    BrowseRecord record = albumRecord(number);
    MusicItemSummary album;
    album.id = record.id;
    album.kind = CanvasNodeKind::album;
    album.title = record.title;
    album.subtitle = record.artist;
    record.album = album;
    return record;
}

/// An artist page with albums enough to scroll in the window given.
BrowseArtistPage *scrollingArtistPage(const BrowsePageServices &services, QWidget *window) {
    const BrowseArtist artist{QStringLiteral("Ines Corvo"), QStringLiteral("ines corvo"), {}, {}, {}, {}};
    // The page is a child of the window, which deletes it at the end unless the test has deleted
    // it sooner, as browsePagesFit() does.
    auto *page = new BrowseArtistPage(artist, {}, services, {}, window);
    QList<BrowseAlbumGroup> sections;
    for (const char *section : {"Albums", "Singles & EPs", "Live"}) {
        BrowseAlbumGroup group{QString::fromUtf8(section), {}};
        // The section is appended after this loop, so sections.size() is still the index of the
        // current one: the numbers run 0 to 7, then 8 to 15, then 16 to 23. All 24 albums
        // therefore have different titles and ids.
        for (int i = 0; i < 8; ++i)
            group.items.append(albumRecord(int(sections.size()) * 8 + i));
        sections.append(group);
    }
    page->setSections(sections, QString(), true);
    return page;
}

/// The most that the keyboard focus changes a pixel on each side of the control: the focused
/// picture against the unfocused one, across the outer band of its middle row and column.
QList<double> ringContrasts(const QImage &before, const QImage &after, const QRect &control) {
    // Starts from 1, the ratio of a colour to itself, so a side on which nothing changed reports 1
    // instead of an empty result. The strongest point of the band counts, which lets a ring one
    // pixel wide pass wherever in the band it is drawn. Points outside the picture are skipped, as
    // happens when a control touches its edge.
    const auto strongest = [&](const QList<QPoint> &band) {
        double most = 1;
        for (const QPoint &p : band)
            if (before.rect().contains(p))
                most = std::max(most, LayoutAudit::contrast(before.pixelColor(p), after.pixelColor(p)));
        return most;
    };
    const QPoint middle = control.center();
    QList<QPoint> left, right, top, bottom;
    // Each band is five pixels deep, from one outside the control to three inside. With a left
    // edge at 100 it covers x from 99 to 103. A ring drawn further out or deeper in is not seen
    // here, so a change to the ring's place needs a change to these bounds.
    for (int inset = -1; inset <= 3; ++inset) {
        left.append({control.left() + inset, middle.y()});
        right.append({control.right() - inset, middle.y()});
        top.append({middle.x(), control.top() + inset});
        bottom.append({middle.x(), control.bottom() - inset});
    }
    // The failure message in focusRingsStandOut() names the sides by position, so this order of
    // left, right, top and bottom has to stay as it is.
    return {strongest(left), strongest(right), strongest(top), strongest(bottom)};
}

/// Fails with every problem the audit finds in the panel.
#define VERIFY_FITS(panel, what)                                                                             \
    do {                                                                                                     \
        QVERIFY2((panel), what " is not shown");                                                             \
        const QStringList problems = LayoutAudit(panel).problems();                                          \
        QVERIFY2(problems.isEmpty(),                                                                         \
                 qPrintable(QStringLiteral(what ":\n  ") + problems.join(QStringLiteral("\n  "))));          \
    } while (false)

} // namespace

// Each test builds its own window and services, so a row inherits no settings from the one before.
// The common order is to show the window, wait until it is exposed, wait for any loading to end,
// call settle() and then audit. Geometry measured sooner could belong to a layout that has not run
// yet.
class LayoutFitTest : public QObject {
    Q_OBJECT
private slots:
    void paletteTextReadsOnEveryBackground_data();
    void paletteTextReadsOnEveryBackground();
    void windowPanelsFit_data() { addSizesAndAppearances(); }
    void windowPanelsFit();
    void firstLaunchFits_data() { addSizesAndAppearances(); }
    void firstLaunchFits();
    void signInFits_data();
    void signInFits();
    void relatedArtistsFit_data() { addSizesAndAppearances(); }
    void relatedArtistsFit();
    void browsePagesFit_data() { addSizesAndAppearances(); }
    void browsePagesFit();
    void focusRingsStandOut_data();
    void focusRingsStandOut();
    void playLooksLikeTheOtherActions_data() { addAppearances(); }
    void playLooksLikeTheOtherActions();
    void scrollBarHandleStandsOut_data() { addAppearances(); }
    void scrollBarHandleStandsOut();

private:
    // Given to the window fixture as its resource root. Nothing here puts a file into it, so a
    // page looked for there is not found. The folder is shared by the rows and removed together
    // with the test object.
    QTemporaryDir m_noPage;
};

void LayoutFitTest::paletteTextReadsOnEveryBackground_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Each colour that text is drawn in against each surface the window paints.
void LayoutFitTest::paletteTextReadsOnEveryBackground() {
    QFETCH(bool, dark);
    // Four inks on six grounds make 24 pairs for each appearance. A new colour used for text or as
    // a surface has to be added to these lists to be checked at all.
    const QList<PaletteColor> inks{PaletteColor::textPrimary, PaletteColor::textSecondary,
                                   PaletteColor::textTertiary, PaletteColor::accentInk};
    const QList<PaletteColor> grounds{PaletteColor::chromeBackground, PaletteColor::appBackground,
                                      PaletteColor::panelBackground,  PaletteColor::dockBackground,
                                      PaletteColor::controlFill,      PaletteColor::surfaceBackground};
    for (PaletteColor ink : inks)
        for (PaletteColor ground : grounds) {
            const double ratio = LayoutAudit::contrast(paletteColor(ink, dark), paletteColor(ground, dark));
            // The message gives the enum values as numbers, so a failing pair has to be looked up
            // by its position in PaletteColor.
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("ink %1 on ground %2: %3:1")
                                                  .arg(int(ink))
                                                  .arg(int(ground))
                                                  .arg(ratio, 0, 'f', 2)));
        }
    // Here accentInk is the fill and onAccent the text on it, while above accentInk is itself the
    // text. Making it darker or lighter moves both checks, in opposite directions when the ground
    // and onAccent lie on the same side of it in brightness.
    const double onFill = LayoutAudit::contrast(paletteColor(PaletteColor::onAccent, dark),
                                                paletteColor(PaletteColor::accentInk, dark));
    QVERIFY2(onFill >= 4.5, qPrintable(QString::number(onFill)));
}

void LayoutFitTest::windowPanelsFit() {
    QFETCH(QSize, size);
    QFETCH(QString, appearance);
    // Local servers on loopback: Ollama with its models, LM Studio asking for a key.
    test::LoopbackHttpServer ollama;
    test::LoopbackHttpServer lmStudio;
    ollama.respond(
        "GET", QStringLiteral("/api/tags"),
        test::CannedResponse::jsonText(R"({"models":[{"name":"llama3.3:latest"},{"name":"qwen2.5:7b"}]})"));
    // A refusal still shows that a server is there: the check for two server chips further down
    // expects this one to count as found although it lists no models.
    lmStudio.respond("GET", QStringLiteral("/v1/models"), test::CannedResponse::empty(401));
    WindowFixture w;
    // The resource root, the settings flag, the appearance and the ports are all in place before
    // w.window() is called below, so the window comes up with them.
    w.resourceRoot = m_noPage.path();
    w.withAISettings = true;
    w.defaults->setValue(windowkeys::appearance, appearance);
    // The probes are pointed at the ports of the two servers above. Without this the result would
    // depend on what happens to run on the machine at the usual ports.
    w.defaults->setValue(AISettingsKeys::ollamaProbePort(), int(ollama.port()));
    w.defaults->setValue(AISettingsKeys::lmStudioProbePort(), int(lmStudio.port()));
    const CanvasBoard board = w.addBoard(QStringLiteral("Late night listening with a long name"));
    ContentView &view = w.window();
    view.resize(size);
    view.show();
    // A window that is not yet exposed may not have had its final size or first paint, so the
    // audits wait for this.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    settle();

    // Browse, each section (empty here: each shows its empty state).
    auto *browse = view.findChild<BrowseView *>();
    // Stops the test here when the view is missing, before the loop below uses the pointer.
    QVERIFY(browse);
    for (BrowseSection section : allBrowseSections()) {
        // Goes through the sidebar button as a user would, so the switch of section is exercised
        // along with the page it leads to.
        QTest::mouseClick(browse->sidebar()->sectionButton(section), Qt::LeftButton);
        // The audit is meant for the section's final content. Without this wait it could measure
        // the loading state instead.
        QVERIFY(waitUntil([&] { return !browse->loading(); }));
        settle();
        VERIFY_FITS(browse, "Browse");
    }

    // The settings drawer, with the API key editor open as well.
    view.toggleSettingsDrawer();
    settle();
    auto *settings = view.findChild<SettingsPanel *>(QStringLiteral("settingsPanel"));
    VERIFY_FITS(settings, "the settings drawer");
    settings->settingsView()->toggleKeyEditor();
    settle();
    VERIFY_FITS(settings, "the settings drawer with the key editor");
    // The spy has to exist before the provider changes, because it records only signals sent after
    // it was made. A scan that ended sooner would go unnoticed and the wait below would run out.
    QSignalSpy scans(settings->settingsView(), &SettingsView::scanFinished);
    // Choosing this provider is what sets off the scan for local servers that the next line waits
    // for.
    w.aiSettings->setProvider(AIProviderKind::customOpenAI);
    QVERIFY(scans.wait(10000));
    settle();
    // One chip for each server. Without this count the audit could succeed on a drawer that shows
    // no chips and so prove nothing about them.
    QCOMPARE(settings->findChildren<QPushButton *>(QStringLiteral("serverChip")).size(), 2);
    VERIFY_FITS(settings, "the settings drawer with two local servers found");
    // The right drawer is closed before the board opens, so the research drawer is measured on its
    // own.
    view.closeRightDrawer();

    // The research drawer over a board.
    view.openBoard(board);
    view.toggleResearchDrawer();
    settle();
    QWidget *launcher = view.findChild<QWidget *>(QStringLiteral("researchLauncher"));
    VERIFY_FITS(launcher, "the research drawer");
    view.closeRightDrawer();

    // The dock, idle and with a track, and the expanded player with liner notes and connections.
    VERIFY_FITS(view.findChild<NowPlayingDockView *>(), "the idle dock");
    // The first entry is the current one and has the id set as the current track below. The second
    // leaves something up next, so the expanded player has a queue as well as notes to find room
    // for.
    w.music->playback()->setQueueItems(
        {QueueDisplayItem{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("Teardrop"),
                          QStringLiteral("Massive Attack"), true},
         QueueDisplayItem{QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("Angel"),
                          QStringLiteral("Massive Attack"), false}});
    w.music->playback()->setCurrentMusicKitID(QStringLiteral("a"));
    w.music->playback()->setCurrentTitle(QStringLiteral("Teardrop"));
    w.music->playback()->setCurrentSubtitle(QStringLiteral("Massive Attack — Mezzanine"));
    settle();
    VERIFY_FITS(view.findChild<NowPlayingDockView *>(), "the dock");
    view.setShowExpandedPlayer(true);
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(player);
    WebCardContext context;
    context.notes = QStringLiteral(
        "Recorded in one take at the end of a long night; the harpsichord line came from a demo the "
        "band had kept for two years.");
    WebCardConnectionSummary connection;
    connection.edgeID = QStringLiteral("e1");
    connection.direction = QStringLiteral("outgoing");
    connection.neighborTitle = QStringLiteral("Elizabeth Fraser");
    context.connections = {connection};
    // The context arrives after the player was told to show, so its panes are filled while it is
    // already in use. The audit waits until the player is visible and its layout has run.
    player->setCardContext(context);
    QVERIFY(waitUntil([&] { return player->isVisible(); }));
    settle();
    VERIFY_FITS(player, "the expanded player");
}

void LayoutFitTest::firstLaunchFits() {
    QFETCH(QSize, size);
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    WindowFixture &w = themed.w;
    Theme &theme = themed.theme;
    QWidget &window = themed.window;
    LibrarySetup setup;
    FirstLaunchView::AIStep step;
    // Both functions refer to the fixture's objects instead of copying them, so the first launch
    // and the settings it shows work on the same AI settings.
    step.isConfigured = [&] { return w.aiSettings->isConfigured(); };
    step.makeSettingsPanel = [&](QWidget *parent) -> QWidget * {
        return new SettingsView(w.music.get(), w.aiSettings.get(), w.defaults.get(), &theme, true, parent);
    };
    auto *first = new FirstLaunchView(
        w.music.get(), &setup, *w.defaults, theme.motion(), step, [] {}, &window);
    // No layout is set on the window in this test, so the view is given the window's size by hand.
    // Resizing the window alone would leave the view at its former size and the audit would
    // measure that.
    window.resize(size);
    first->resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    VERIFY_FITS(first, "the first launch");
    // The step is changed through the shared setup object and not on the view. The view follows
    // it, and the wait lets that change finish before the second audit.
    setup.setSettingUpAI(true);
    QVERIFY(waitUntil([&] { return first->isShowingAIStep(); }));
    settle();
    VERIFY_FITS(first, "the first launch's AI step");
}

void LayoutFitTest::signInFits_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << QStringLiteral("Light");
    QTest::newRow("dark") << QStringLiteral("Dark");
}

void LayoutFitTest::signInFits() {
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    // The parent has one size in both rows, because the dialog is a window with a size of its own.
    // The rows differ in appearance alone.
    themed.window.resize(1024, 700);
    themed.window.show();
    signin::AppleMusicSignInDialog dialog(themed.w.tokens.get(), *themed.w.defaults,
                                          applemusic::SignInReason::signIn, &themed.window);
    // The dialog is a local with a parent. It was declared after the ThemedWindow, so it is
    // destroyed first and leaves its parent's list of children. In the other order the window
    // would try to delete an object that lives on the stack.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();
    VERIFY_FITS(&dialog, "the sign-in");
}

// An artist page's related artists, with names longer than a tile, as wide as the page leaves
// them at each window size.
void LayoutFitTest::relatedArtistsFit() {
    QFETCH(QSize, size);
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    QList<BrowseRelatedArtist> related;
    for (const char *text :
         {"Ossian Bay Trio", "The Harbour Quartet and Friends", "Ines Corvo & The Night Ferry"}) {
        BrowseRelatedArtist one;
        one.person = BrowseArtist{QString::fromUtf8(text), QString::fromUtf8(text).toLower(), {}, {}, {}, {}};
        one.reason = QStringLiteral("Inspired by Mara Lind");
        related.append(one);
    }
    const BrowsePageServices services = themed.pageServices();
    // The page's width beside the sidebar, less its margins.
    const int width = size.width() - 298;
    auto *shelf = new BrowseRelatedArtistsShelf(related, services, {}, &themed.window);
    themed.window.resize(width, 120);
    shelf->resize(width, 120);
    themed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed.window));
    settle();
    // Checked before the audit, because a shelf with fewer columns could fit without a fault and
    // still not show the three artists together.
    QVERIFY2(shelf->scroller()->columns() >= 3, "the three related artists are not side by side");
    VERIFY_FITS(shelf, "the related artists");
}

// The artist page (with albums enough to scroll, its margins as the Browse screen sets them) and
// an album page whose tracks could not be loaded, as wide as the Browse screen leaves them.
void LayoutFitTest::browsePagesFit() {
    QFETCH(QSize, size);
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    const BrowsePageServices services = themed.pageServices();
    // A window of 1024 x 700 leaves a page of 726 x 580.
    const QSize pageSize(size.width() - 298, size.height() - 120);
    themed.window.resize(pageSize);
    auto *artistPage = scrollingArtistPage(services, &themed.window);
    // The width above already has the margins taken off. Margins inside the page as well would
    // count them twice and make it narrower than on the Browse screen.
    artistPage->setSideMargins(0);
    artistPage->resize(pageSize);
    themed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed.window));
    settle();
    // The audit has to cover the page with the room its scroll bar takes away. If the albums ever
    // fit without scrolling, this fails instead of quietly testing an easier layout.
    QVERIFY2(artistPage->verticalScrollBar()->isVisible(), "the artist page does not scroll");
    VERIFY_FITS(artistPage, "the artist page");
    // Both pages would otherwise lie in the same window, one on top of the other, while the second
    // is audited.
    delete artistPage;

    // The album page covers the whole screen beside the sidebar and its rule.
    const QSize albumSize(size.width() - BrowseSidebar::kWidth - 1, pageSize.height());
    themed.window.resize(albumSize);
    auto *albumPage = new BrowseAlbumPage(albumRecord(1), {}, services, {}, &themed.window);
    albumPage->resize(albumSize);
    // The window is already visible, and Qt keeps a child added to a visible window hidden until
    // it is shown. The artist page needed no such call because it was added before the window was
    // shown.
    albumPage->show();
    QVERIFY(waitUntil([&] { return albumPage->failed(); }));
    settle();
    VERIFY_FITS(albumPage, "the album page");
}

// Two appearances and four controls make eight rows. The control's name is the object name by
// which the test finds it, so renaming a widget in the page means changing it here.
void LayoutFitTest::focusRingsStandOut_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("control");
    for (const char *appearance : {"Light", "Dark"})
        for (const char *control : {"artistLink", "exploreOnBoard", "tryAgain", "play"})
            QTest::newRow(qPrintable(
                QStringLiteral("%1 %2").arg(QString::fromLatin1(appearance), QString::fromLatin1(control))))
                << QString::fromLatin1(appearance) << QString::fromLatin1(control);
}

// The keyboard focus rings the album page's link and buttons all round, 3:1 against how they
// look without it.
void LayoutFitTest::focusRingsStandOut() {
    QFETCH(QString, appearance);
    QFETCH(QString, control);
    ThemedWindow themed(appearance);
    const BrowsePageServices services = themed.pageServices();
    themed.window.resize(900, 700);
    // Play is offered for an album that has a catalog item, so that row needs the fuller record.
    // The other three controls are found on the page of a plain one.
    const BrowseRecord record = control == QLatin1String("play") ? albumWithItem(1) : albumRecord(1);
    auto *page = new BrowseAlbumPage(record, {}, services, {}, &themed.window);
    page->resize(900, 700);
    themed.window.show();
    themed.window.activateWindow();
    // Qt gives the keyboard focus to a widget only in the active window, so being exposed is not
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&themed.window));
    // The page must have reached its final state before the first picture. A change of content
    // between the two pictures would be taken for a focus ring.
    QVERIFY(waitUntil([&] { return page->failed(); }));
    settle();
    auto *target = page->findChild<QWidget *>(control);
    QVERIFY(target);
    const QImage before = page->grab().toImage();
    // Uses the reason that the Tab key gives, since a control may draw its ring for keyboard focus
    // and leave it out after a click.
    target->setFocus(Qt::TabFocusReason);
    settle();
    QVERIFY(target->hasFocus());
    const QImage after = page->grab().toImage();
    // A grabbed picture is measured in device pixels and widgets in logical ones. On a screen
    // scaled by 2 the 900 wide page gives a picture 1800 wide, the ratio is 2, and a control at x
    // 40 is looked for at x 80.
    const qreal ratio = before.width() / qreal(page->width());
    const QRect box(target->mapTo(page, QPoint(0, 0)), target->size());
    const QRect pixels(QPoint(int(box.left() * ratio), int(box.top() * ratio)),
                       QSize(int(box.width() * ratio), int(box.height() * ratio)));
    const QList<double> sides = ringContrasts(before, after, pixels);
    for (double side : sides)
        QVERIFY2(side >= 3,
                 qPrintable(QStringLiteral("the focus shows at %1:1 (left, right, top, bottom: %2)")
                                .arg(side, 0, 'f', 2)
                                .arg(QString::number(sides.at(0), 'f', 2) + QStringLiteral(", ") +
                                     QString::number(sides.at(1), 'f', 2) + QStringLiteral(", ") +
                                     QString::number(sides.at(2), 'f', 2) + QStringLiteral(", ") +
                                     QString::number(sides.at(3), 'f', 2))));
}

// The album page's Play button wears the same pill as its "Try Again" beside it.
void LayoutFitTest::playLooksLikeTheOtherActions() {
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    themed.window.resize(900, 700);
    auto *page = new BrowseAlbumPage(albumWithItem(1), {}, themed.pageServices(), {}, &themed.window);
    page->resize(900, 700);
    themed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed.window));
    QVERIFY(waitUntil([&] { return page->failed(); }));
    settle();
    auto *play = page->findChild<QPushButton *>(QStringLiteral("play"));
    auto *again = page->findChild<QPushButton *>(QStringLiteral("tryAgain"));
    QVERIFY(play && again);
    QCOMPARE(play->text(), QStringLiteral("Play"));
    // Equal heights come first, since the fill is sampled at half the height of each button.
    QCOMPARE(play->height(), again->height());
    // A point of each fill beside the text, clear of the rim.
    const QImage picture = page->grab().toImage();
    const qreal ratio = picture.width() / qreal(page->width());
    // Takes the colour six points in from the left edge at mid height, converted to the picture's
    // pixels like the rectangle in focusRingsStandOut(). Padding narrower than that would put the
    // sample on the text.
    const auto fill = [&](QWidget *button) {
        const QPoint at = button->mapTo(page, QPoint(6, button->height() / 2));
        return picture.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
    };
    // Compared as names such as "#rrggbb", so a failure prints both colours in readable form.
    QCOMPARE(fill(play).name(), fill(again).name());
}

// A Browse page's scroll bar shows its handle 3:1 against its track.
void LayoutFitTest::scrollBarHandleStandsOut() {
    QFETCH(QString, appearance);
    ThemedWindow themed(appearance);
    themed.window.resize(900, 600);
    auto *page = scrollingArtistPage(themed.pageServices(), &themed.window);
    page->resize(900, 600);
    themed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed.window));
    settle();
    QScrollBar *bar = page->verticalScrollBar();
    // The contrast is measured on the handle, so there has to be something to scroll before the
    // figure means anything.
    QVERIFY2(bar->isVisible(), "the artist page does not scroll");
    const double contrast = LayoutAudit::scrollBarHandleContrast(bar);
    QVERIFY2(contrast >= 3,
             qPrintable(QStringLiteral("the handle shows at %1:1 on its track").arg(contrast, 0, 'f', 2)));
}

// Provides the program's entry point. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
LIRN_CANVAS_PAGE_TEST_MAIN(LayoutFitTest)
#include "tst_layoutfit.moc"
