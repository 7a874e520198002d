// The now-playing dock, the expanded player, the timeline, the spinner and the playing bars,
// driven offscreen over the real music service and player.
#include "AppearanceChange.h"
#include "LayoutAudit.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/desktop/ReduceMotion.h"
#include "ui/nowplaying/ConnectionRow.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/FavoriteButton.h"
#include "ui/nowplaying/InvertedSpinnerView.h"
#include "ui/nowplaying/NowPlayingArtwork.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/nowplaying/PlayPauseButton.h"
#include "ui/nowplaying/PlaybackTimeline.h"
#include "ui/nowplaying/PlayingBarsView.h"
#include "ui/nowplaying/QueuePopover.h"
#include "ui/nowplaying/QueueRowsView.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/TactilePress.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace lirn;
using applemusic::MusicAuthorizationStatus;

namespace {

// The id fills both of the first two fields and also ends the title, so "b" gives "Title b". One
// short name is enough to tell entries apart in a test.
QueueDisplayItem row(const QString &id, bool current = false) {
    return QueueDisplayItem{id, id, QStringLiteral("Title ") + id, QStringLiteral("Artist"), current};
}

// More entries than a list shows at once, the first playing.
QList<QueueDisplayItem> longQueue() {
    QList<QueueDisplayItem> queue;
    // Entry 0 is the current one, which leaves 19 to come: enough to overflow both the popover and
    // the expanded player's pane, as the scroll bar checks require.
    for (int i = 0; i < 20; ++i)
        queue.append(row(QString::number(i), i == 0));
    return queue;
}

// The edge id also ends the neighbour's title, so "e1" gives "Neighbour e1". The direction is
// passed on exactly as written, capitals included, because the arrow of a connection depends on
// its spelling.
WebCardConnectionSummary connection(const QString &edge, const QString &direction) {
    WebCardConnectionSummary summary;
    summary.edgeID = edge;
    summary.direction = direction;
    summary.neighborTitle = QStringLiteral("Neighbour ") + edge;
    return summary;
}

} // namespace

// Tests set the state of the music service's playback object, and the widgets under test follow
// it. A change made after a widget exists checks that it listens, and one made before checks what
// it reads when built. The widgets are locals of each test, so they are gone before cleanup()
// takes the service away.
class NowPlayingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for each data row
    // too, so no track, queue or permission carries over.
    void init();
    void cleanup();

    void dockLines_data();
    void dockLines();
    void dockControlsNeedALoadedTrack();
    void dockButtonsAnswerTheKeyboard_data() { test::addAppearances(); }
    void dockButtonsAnswerTheKeyboard();
    void dockHintShowsWholeInANarrowWindow();
    void playPauseShowsTheSpinnerWhileBuffering();
    void favouriteIsCapturedWholeAtTheClick();
    void upNextCountAndPopover();
    void upNextOpensInsideTheWindow();
    void upNextFollowsTheAppearance_data();
    void upNextFollowsTheAppearance();
    void formattedTime_data();
    void formattedTime();
    void knobPlacement_data();
    void knobPlacement();
    void scrubbingSeeksOnceOnRelease();
    void timelineWithoutDuration();
    void spinnerTurnsWhileShown();
    void playingBars();
    void hoverLooksMoveUnlessMotionIsReduced_data();
    void hoverLooksMoveUnlessMotionIsReduced();
    void expandedPlayerMeasures_data();
    void expandedPlayerMeasures();
    void expandedPlayerShowsItsTextsWhole_data();
    void expandedPlayerShowsItsTextsWhole();
    void detailsButtonAndPanes_data();
    void detailsButtonAndPanes();
    void cardContextTurnsToLinerNotes();
    void expandedPlayerClosesAndPlaysNeighbours();
    void upNextPaneFollowsTheAppearance_data();
    void upNextPaneFollowsTheAppearance();
    void expandedPlayerTextsFollowTheAppearance_data() { test::addAppearanceChanges("light, then dark"); }
    void expandedPlayerTextsFollowTheAppearance();

private:
    // Sets four values one after another, so a widget that listens sees the new id together with
    // the old title for a moment. Album, duration, position and queue keep what they had, and a
    // test that needs them sets them itself.
    void loadTrack(const QString &id, const QString &title, const QString &subtitle) {
        m_music->playback()->setCurrentMusicKitID(id);
        m_music->playback()->setCurrentTitle(title);
        m_music->playback()->setCurrentSubtitle(subtitle);
        // The address ends in the track's id, which lets the favourite test tell whose artwork was
        // sent. The host is under the reserved name "invalid", which does not resolve, so no
        // server can deliver a picture.
        m_music->playback()->setCurrentArtworkURL(
            QUrl(QStringLiteral("https://example.invalid/") + id + u".jpg"));
    }

    // The service is given a plain pointer to the player, so the player is declared first and
    // would be destroyed last. cleanup() keeps the same order.
    std::unique_ptr<applemusic::AppleMusicPlayer> m_player;
    std::unique_ptr<MusicService> m_music;
};

void NowPlayingTest::init() {
    m_player = std::make_unique<applemusic::AppleMusicPlayer>(nullptr);
    m_music = std::make_unique<MusicService>(nullptr, m_player.get(), nullptr, nullptr);
}

void NowPlayingTest::cleanup() {
    // The service goes before the player it points to. The other way round it would hold a
    // dangling pointer during its own destruction.
    m_music.reset();
    m_player.reset();
}

void NowPlayingTest::dockLines_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("titleLine");
    QTest::addColumn<QString>("subtitleLine");
    // Null and empty strings mean different things in this table. QString() stands for a value
    // that was not set at all, and "" for one that was set to an empty text. The test keeps the
    // two apart when it fills the playback state.
    const QString hint = QStringLiteral("Double-click a music card to play");
    QTest::newRow("nothing") << QString() << QString() << QString() << "Not Playing" << hint;
    // An empty subtitle counts as none. The hint then takes the entire second line, and the album
    // is left out although there is one.
    QTest::newRow("empty subtitle") << "Song"
                                    << ""
                                    << "Album"
                                    << "Song" << hint;
    QTest::newRow("no album") << "Song"
                              << "Artist" << QString() << "Song"
                              << "Artist";
    // The album is compared with the title without regard to case: "SONG" repeats "Song" and is
    // dropped from the line.
    QTest::newRow("album equal to the title") << "Song"
                                              << "Artist"
                                              << "SONG"
                                              << "Song"
                                              << "Artist";
    QTest::newRow("album") << "Song"
                           << "Artist"
                           << "Album"
                           << "Song"
                           << "Artist \u2014 Album";
    // The two lines fall back independently: a missing title does not bring up the hint while
    // there is an artist to show.
    QTest::newRow("no title") << QString() << "Artist"
                              << "Album"
                              << "Not Playing"
                              << "Artist \u2014 Album";
}

void NowPlayingTest::dockLines() {
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, album);
    QFETCH(QString, titleLine);
    QFETCH(QString, subtitleLine);
    // Turns a null string into no value and keeps an empty one as a value, which is what lets the
    // "nothing" and "empty subtitle" rows reach the dock as different states.
    auto optional = [](const QString &text) {
        return text.isNull() ? std::nullopt : std::optional<QString>(text);
    };
    m_music->playback()->setCurrentTitle(optional(title));
    m_music->playback()->setCurrentSubtitle(optional(subtitle));
    m_music->playback()->setCurrentAlbumTitle(optional(album));
    // The dock is built after the state was set, so this checks its first reading. Following later
    // changes is checked in the tests below.
    NowPlayingDockView dock(m_music.get());
    QCOMPARE(dock.titleText(), titleLine);
    QCOMPARE(dock.subtitleText(), subtitleLine);
    // The height is the same for every combination of lines, so a change of track does not move
    // what lies above the dock.
    QCOMPARE(dock.height(), 72);
}

void NowPlayingTest::dockControlsNeedALoadedTrack() {
    NowPlayingDockView dock(m_music.get());
    dock.resize(1100, 72);
    dock.show();
    int focused = 0;
    int toggled = 0;
    dock.onFocusCurrentTrack = [&] { ++focused; };
    dock.onToggleExpandedPlayer = [&] { ++toggled; };
    // With no track the two buttons are hidden, but the title and the artwork remain in view. They
    // have to ignore clicks, which the next lines check.
    QVERIFY(!dock.jumpButton()->isVisible());
    QVERIFY(!dock.expandButton()->isVisible());
    QVERIFY(dock.artwork()->toolTip().isEmpty());
    QTest::mouseClick(dock.titleBlock(), Qt::LeftButton);
    QTest::mouseClick(dock.artwork(), Qt::LeftButton);
    // Neither counter ever goes down, so a sum of zero means that both are zero.
    QCOMPARE(focused + toggled, 0);

    // The dock already exists and is shown, so the buttons and tool tips that follow prove that it
    // reacts to the playback state's changes.
    loadTrack(QStringLiteral("1001"), QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    QVERIFY(dock.jumpButton()->isVisible());
    QVERIFY(dock.expandButton()->isVisible());
    QCOMPARE(dock.artwork()->toolTip(), QStringLiteral("Expand player"));
    QCOMPARE(dock.titleBlock()->toolTip(), QStringLiteral("Jump to card on board"));
    QTest::mouseClick(dock.titleBlock(), Qt::LeftButton);
    QTest::mouseClick(dock.jumpButton(), Qt::LeftButton);
    QTest::mouseClick(dock.artwork(), Qt::LeftButton);
    QTest::mouseClick(dock.expandButton(), Qt::LeftButton);
    // Each callback has two ways in: the title and the jump button lead to the board, the artwork
    // and the expand button to the player. That makes two calls each after four clicks.
    QCOMPARE(focused, 2);
    QCOMPARE(toggled, 2);
}

// Every button of the dock is a Tab stop: the one with the keyboard wears an accent ring in
// either appearance, and Space or Return presses it.
void NowPlayingTest::dockButtonsAnswerTheKeyboard() {
    QFETCH(QString, appearance);
    test::ChosenAppearance chosen(appearance);
    // Without a track the jump and expand buttons are hidden, and a hidden widget cannot take the
    // keyboard. A title alone is enough to bring them up here.
    m_music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    NowPlayingDockView dock(m_music.get(), nullptr, &chosen.theme);
    dock.resize(1100, 72);
    dock.show();
    dock.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dock));
    const QColor accent = chosen.theme.color(PaletteColor::accent);
    // Counts the pixels close to the accent colour, where the differences in red, green and blue
    // together stay under 24. Differences of 8, 8 and 7 add up to 23 and count, while 8, 8 and 8
    // do not. The margin allows for small rounding in the drawing without taking in clearly
    // blended edges.
    const auto accentPixels = [&](QWidget *button) {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                     std::abs(pixel.blue() - accent.blue()) <
                                 24
                             ? 1
                             : 0;
            }
        return count;
    };
    QList<QWidget *> stops = {dock.previousButton(), dock.playPauseButton(), dock.nextButton(),
                              dock.jumpButton(),     dock.upNextButton(),    dock.expandButton()};
    // The first stop of the dock is not one of these six buttons and is skipped. The remaining
    // ones must match in order as well as in content, since this is the order in which Tab visits
    // them.
    QCOMPARE(dock.keyboardStops().mid(1), stops);
    for (QWidget *stop : std::as_const(stops)) {
        // The cast is unchecked, so whatever is added to the list above has to be a
        // QAbstractButton.
        auto *button = static_cast<QAbstractButton *>(stop);
        // Tab focus alone means that a click on a button does not take the keyboard away from
        // where the user was working.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        // The window handed its first stop the keyboard when it became active.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // Counted without focus first, since a button may use the accent colour in its own
        // picture. What matters is how much the ring adds, and more than 20 pixels are asked for
        // so that stray edge pixels do not pass as one.
        const int plain = accentPixels(button);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const int ringed = accentPixels(button);
        QVERIFY2(ringed > plain + 20, qPrintable(button->toolTip() + u' ' + QString::number(ringed) + u'/' +
                                                 QString::number(plain)));
        // Both keys are sent to the same button, so two clicks mean that each key pressed it once.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 2);
        // Pressing the Up Next button works the queue popover. It is closed after every stop so
        // that it cannot hold the keyboard when the next button asks for it.
        dock.setShowQueuePopover(false);
    }
}

void NowPlayingTest::dockHintShowsWholeInANarrowWindow() {
    NowPlayingDockView dock(m_music.get());
    dock.resize(1024, 72);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    const QString hint = QStringLiteral("Double-click a music card to play");
    QLabel *shown = nullptr;
    // Searches by the first twelve letters, "Double-click", so a hint shortened with an ellipsis
    // is still found. It then fails the comparison below with both texts printed, instead of
    // failing as a label that is not there.
    for (QLabel *label : dock.findChildren<QLabel *>())
        if (label->text().startsWith(hint.left(12)))
            shown = label;
    QVERIFY(shown);
    QCOMPARE(shown->text(), hint);
    // The hint must not gain its room at the cost of the transport controls: the widget that holds
    // the play button keeps at least 320 of the 1024.
    QVERIFY(dock.playPauseButton()->parentWidget()->width() >= 320);
}

void NowPlayingTest::playPauseShowsTheSpinnerWhileBuffering() {
    NowPlayingDockView dock(m_music.get());
    dock.show();
    PlayPauseButton *button = dock.playPauseButton();
    QCOMPARE(button->glyphName(), QStringLiteral("play.fill"));
    // Buffering before playback has begun is the case that shows the spinner. Playing is switched
    // on next without clearing this flag, so the following checks also show that playing wins over
    // buffering.
    m_music->playback()->setIsBuffering(true);
    QVERIFY(button->showsSpinner());
    QVERIFY(button->spinner()->isVisible());
    QCOMPARE(button->spinner()->ringSize(), 13.0);
    m_music->playback()->setIsPlaying(true);
    QVERIFY(!button->showsSpinner());
    QCOMPARE(button->glyphName(), QStringLiteral("pause.fill"));

    ExpandedNowPlayingView player(m_music.get(), nullptr, nullptr);
    // Buffering is still set from above, so leaving the playing state brings the spinner back,
    // this time in a player that was built while the track was playing.
    m_music->playback()->setIsPlaying(false);
    QCOMPARE(player.playPauseButton()->sizes().diameter, 48.0);
    // The large button has its own ring and line sizes: 18 here against 13 in the dock.
    QCOMPARE(player.playPauseButton()->spinner()->ringSize(), 18.0);
    QCOMPARE(player.playPauseButton()->spinner()->lineWidth(), 2.2);
    QVERIFY(player.playPauseButton()->showsSpinner());
}

void NowPlayingTest::favouriteIsCapturedWholeAtTheClick() {
    NowPlayingDockView dock(m_music.get());
    dock.show();
    loadTrack(QStringLiteral("1001"), QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    QVERIFY(!dock.favoriteButton()->isVisible()); // not authorized
    // The star needs both a permission and a track. The track is already loaded, so the permission
    // alone makes it appear in a dock that is on screen.
    m_music->setAuthorizationStatus(MusicAuthorizationStatus::authorized);
    QVERIFY(dock.favoriteButton()->isVisible());
    QCOMPARE(dock.favoriteButton()->symbolName(), QStringLiteral("star"));
    QCOMPARE(dock.favoriteButton()->toolTip(), QStringLiteral("Favorite in Apple Music"));
    // The star fills because the current track's id is in this set. It is not a state of the
    // button that a click would switch by itself.
    m_music->favorites()->setFavoriteIDs({QStringLiteral("1001")});
    QCOMPARE(dock.favoriteButton()->symbolName(), QStringLiteral("star.fill"));
    QCOMPARE(dock.favoriteButton()->toolTip(), QStringLiteral("Remove from Apple Music Favorites"));

    // The track changes after the star was drawn and before the click: every value sent is
    // the new track's.
    dock.favoriteButton()->repaint();
    loadTrack(QStringLiteral("1002"), QStringLiteral("Night Song"), QStringLiteral("Nova Quartet"));
    m_music->playback()->setPlaybackDuration(185.5);
    QTest::mouseClick(dock.favoriteButton(), Qt::LeftButton);
    // The button keeps the last item it asked to have changed, which is how the test sees the
    // request without a web client behind the service.
    const std::optional<MusicItemSummary> sent = dock.favoriteButton()->lastRequest();
    QVERIFY(sent);
    QCOMPARE(sent->id, QStringLiteral("1002"));
    QCOMPARE(sent->kind, CanvasNodeKind::song);
    QCOMPARE(sent->title, QStringLiteral("Night Song"));
    QCOMPARE(sent->subtitle, QStringLiteral("Nova Quartet"));
    // The address contains the id, so an artwork left over from track 1001 would show here even if
    // the other fields were right.
    QCOMPARE(sent->artworkURLString,
             std::optional<QString>(QStringLiteral("https://example.invalid/1002.jpg")));
    QCOMPARE(sent->durationSeconds, std::optional<double>(185.5));
    // The write itself goes to the web API (the music library tests cover it); this service has
    // no client, so nothing is marked.
    QVERIFY(!m_music->favorites()->favoriteIDs().contains(QStringLiteral("1002")));

    // Clearing the id hides the star although the permission and the title remain: without an id
    // there is nothing to mark.
    m_music->playback()->setCurrentMusicKitID(QString());
    QVERIFY(!dock.favoriteButton()->isVisible());
}

void NowPlayingTest::upNextCountAndPopover() {
    NowPlayingDockView dock(m_music.get());
    dock.show();
    QCOMPARE(dock.upNextButton()->count(), 0);
    // An empty queue does not block the button: the popover opens and shows its empty state in
    // place of rows.
    QTest::mouseClick(dock.upNextButton(), Qt::LeftButton);
    QVERIFY(dock.showQueuePopover());
    QVERIFY(dock.queuePopover()->showsEmptyState());
    QCOMPARE(dock.queuePopover()->contextLabelText(), QString());

    // The popover is still open, so the count, the rows and the label have to change in place.
    m_music->playback()->setQueueItems({row("a"), row("b", true), row("c")});
    m_music->playback()->setActiveContextLabel(QStringLiteral("Zone A"));
    // The dock counts the entire queue, the current entry included: a, b and c make 3. The
    // expanded player counts what comes after the current entry, which for the same queue is 1.
    QCOMPARE(dock.upNextButton()->count(), 3);
    QVERIFY(!dock.queuePopover()->showsEmptyState());
    QCOMPARE(dock.queuePopover()->contextLabelText(), QStringLiteral("Zone A"));
    // Hidden directly here and not through the dock. The dock's flag has to follow, or it would go
    // on reporting an open popover and the next click on the button would start from the wrong
    // state.
    dock.queuePopover()->hide();
    QVERIFY(!dock.showQueuePopover());
}

// The dock at the foot of a window that has the screen's room below it and the button near its
// trailing edge: the list opens above the button, inside the window.
void NowPlayingTest::upNextOpensInsideTheWindow() {
    QWidget window;
    window.resize(700, 300);
    auto *dock = new NowPlayingDockView(m_music.get(), &window);
    // No layout places the dock, so it is put at the window's foot by its own size hint. A hint 72
    // high in a window 300 high gives y 228.
    dock->setGeometry(0, 300 - dock->sizeHint().height(), 700, dock->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_music->playback()->setQueueItems({row("a"), row("b", true), row("c")});
    QTest::mouseClick(dock->upNextButton(), Qt::LeftButton);
    QVERIFY(dock->queuePopover() && dock->queuePopover()->isVisible());
    const QRect placed = dock->queuePopover()->frameGeometry();
    // The popover's frame is in screen coordinates, so the window and the button are converted to
    // them before the rectangles are compared.
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect button(dock->upNextButton()->mapToGlobal(QPoint(0, 0)), dock->upNextButton()->size());
    QVERIFY2(inside.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(placed.x())
                                                     .arg(placed.y())
                                                     .arg(placed.width())
                                                     .arg(placed.height())));
    // The popover has to end above the button's top edge, so that it does not cover the button
    // that opened it.
    QVERIFY(placed.bottom() < button.top());
}

void NowPlayingTest::upNextFollowsTheAppearance_data() {
    // The helper supplies the "from" and "to" columns that the test fetches. Its argument
    // describes the order of events that the rows stand for.
    test::addAppearanceChanges("made in light, opened in dark");
}

// A queue longer than the popover scrolls: its bar's handle can be found on the popover's
// surface, and its texts read, also when the appearance changed since the dock made it.
void NowPlayingTest::upNextFollowsTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::ChosenAppearance chosen(from);
    const Theme &theme = chosen.theme;
    m_music->playback()->setQueueItems(longQueue());
    m_music->playback()->setActiveContextLabel(QStringLiteral("Zone A"));
    // Built in the first appearance, switched while still hidden and only then shown. A colour
    // worked out once in the constructor would be out of date at this point and show up in the
    // checks below.
    QueuePopover popover(m_music->playback(), &chosen.theme);
    chosen.choose(to);
    popover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    auto *scroll = popover.findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Twenty entries must overflow the popover, or the checks of the handle would say nothing.
    QVERIFY2(bar->isVisible(), "the queue does not scroll");
    const QString problem =
        test::LayoutAudit::scrollBarProblem(bar, theme.color(PaletteColor::surfaceBackground));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QStringList problems = test::LayoutAudit(&popover).problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void NowPlayingTest::formattedTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    // Negative values and those that are not finite give the text of zero. Infinity belongs to
    // this group and not to the large values at the end of the table, which are clamped.
    QTest::newRow("negative") << -4.0 << "0:00";
    QTest::newRow("not a number") << qQNaN() << "0:00";
    QTest::newRow("infinite") << qInf() << "0:00";
    // Fractions are cut off and not rounded, so the display changes to the next second only when
    // that second is reached.
    QTest::newRow("59.99") << 59.99 << "0:59";
    QTest::newRow("60") << 60.0 << "1:00";
    // Minutes run on past 59 instead of turning into hours: 3725 is 62 times 60 and 5 more.
    QTest::newRow("3725, no hours") << 3725.0 << "62:05";
    // Past what whole seconds hold: clamped, not overflowed into a negative or garbage text.
    QTest::newRow("2^63") << std::ldexp(1.0, 63) << "76861433640456465:04";
    // Both large rows end at the same limit, 2^62 seconds: 4611686018427387904 is
    // 76861433640456465 times 60 and 4 more. It is well inside a signed 64-bit number, so the
    // division into minutes and seconds works on a valid value.
    QTest::newRow("1e300") << 1e300 << "76861433640456465:04";
}

void NowPlayingTest::formattedTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlaybackTimeline::formattedTime(seconds), text);
}

// The offset is that of the knob's left edge, for a track 200 long and a knob 10 wide. It ends at
// 190 because 190 and 10 make 200, so the knob stays within the track at both ends. At the middle,
// 95 puts its centre at 100.
void NowPlayingTest::knobPlacement_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("x");
    QTest::newRow("start") << 0.0 << 0.0;
    QTest::newRow("middle") << 0.5 << 95.0;
    QTest::newRow("end") << 1.0 << 190.0;
}

void NowPlayingTest::knobPlacement() {
    QFETCH(double, progress);
    QFETCH(double, x);
    QCOMPARE(PlaybackTimeline::knobOffset(progress, 200, 10), x);
}

void NowPlayingTest::scrubbingSeeksOnceOnRelease() {
    m_music->playback()->setPlaybackDuration(200);
    m_music->playback()->setPlaybackTime(75);
    PlaybackTimeline timeline(m_music->playback(), nullptr, false);
    // Each side has 34 for a time text and 9 for the gap, so a width of 286 leaves 200 for the
    // track. With a duration of 200 seconds one point is one second, which is why positions and
    // times below are the same numbers.
    timeline.resize(200 + 2 * (34 + 9), 14);
    timeline.show();
    QCOMPARE(timeline.positionText(), QStringLiteral("1:15"));
    QCOMPARE(timeline.durationText(), QStringLiteral("3:20"));
    // 75 of 200 seconds.
    QCOMPARE(timeline.progress(), 0.375);
    QCOMPARE(timeline.trackHeight(), 3.0);
    const QRect scrubber = timeline.scrubberRect();
    QCOMPARE(scrubber.width(), 200);

    // A press on the track starts the scrub at that point: 50 points in is 50 seconds. The text
    // shows the place under the pointer while the playback itself stays where it was.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(scrubber.left() + 50, 7));
    QVERIFY(timeline.isScrubbing());
    QCOMPARE(timeline.scrubPosition(), 50.0);
    QCOMPARE(timeline.positionText(), QStringLiteral("0:50"));
    QCOMPARE(timeline.trackHeight(), 5.0);
    QCOMPARE(m_music->playback()->playbackTime(), 75.0); // not moved while dragging
    // Dragged past the right end, 260 is held at 200, and past the left end, -30 is held at 0. The
    // scrub goes on outside the track as long as the button is down.
    QTest::mouseMove(&timeline, QPoint(scrubber.left() + 260, 7));
    QCOMPARE(timeline.scrubPosition(), 200.0);
    QTest::mouseMove(&timeline, QPoint(scrubber.left() - 30, 7));
    QCOMPARE(timeline.scrubPosition(), 0.0);
    // The last move left the scrub at 0, but the release comes at 50 and playback goes to 50. The
    // release takes its own position and does not reuse that of the last move.
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(scrubber.left() + 50, 7));
    QVERIFY(!timeline.isScrubbing());
    QCOMPARE(m_music->playback()->playbackTime(), 50.0);
    // The seek reaches the player as well as the playback state. Checking the state alone would
    // not show that the sound moves too.
    QCOMPARE(m_player->playbackTime(), 50.0);

    PlaybackTimeline expanded(m_music->playback(), nullptr, true);
    // At rest the large timeline's track is 4 high, against 3 in the compact form, which grows to
    // 5 while it is scrubbed.
    QCOMPARE(expanded.trackHeight(), 4.0);
    QCOMPARE(expanded.knobSize(), 12.0);
}

void NowPlayingTest::timelineWithoutDuration() {
    m_music->playback()->setPlaybackDuration(0);
    m_music->playback()->setPlaybackTime(12);
    PlaybackTimeline timeline(m_music->playback(), nullptr, false);
    timeline.resize(300, 14);
    timeline.show();
    // The position is known even when the duration is not, so it is still shown.
    QCOMPARE(timeline.positionText(), QStringLiteral("0:12"));
    QCOMPARE(timeline.durationText(), QStringLiteral("0:00"));
    // Without a duration a place on the track stands for no time. The click must neither leave a
    // scrub open nor move the position away from 12.
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, timeline.scrubberRect().center());
    QVERIFY(!timeline.isScrubbing());
    QCOMPARE(m_music->playback()->playbackTime(), 12.0);
}

void NowPlayingTest::spinnerTurnsWhileShown() {
    Theme theme(nullptr, nullptr);
    InvertedSpinnerView spinner(&theme, 18, 2.2);
    // The animation is tied to being visible, so a spinner that was made but not shown costs no
    // timer ticks. The end of the test checks the same for hiding it again.
    QVERIFY(!spinner.isRotating());
    QCOMPARE(spinner.size(), QSize(18, 18));
    spinner.show();
    QVERIFY(spinner.isRotating());
    // Reduced motion stops the arc unrotated; allowed again, it turns again.
    theme.motion()->setEnabled(true);
    // Enabling this object turns the reduction on, so true stops the motion and false allows it.
    // The spinner is visible throughout and has to react to the setting without being shown again.
    QVERIFY(!spinner.isRotating());
    QCOMPARE(spinner.angle(), 0.0);
    theme.motion()->setEnabled(false);
    QVERIFY(spinner.isRotating());
    spinner.hide();
    QVERIFY(!spinner.isRotating());
}

void NowPlayingTest::playingBars() {
    // The heights depend on the time and the maximum alone, so they can be checked without a
    // running animation. At time 0 the first bar stands at 0.64 of the maximum: 7.68 of 12.
    const QList<double> still = PlayingBarsView::barHeights(0, 12);
    QCOMPARE(still.size(), 3);
    QVERIFY(std::abs(still[0] - 7.68) < 1e-9);
    // A wider tolerance than for the first bar, because these two figures are rounded to three
    // decimals.
    QVERIFY(std::abs(still[1] - 11.937) < 1e-3);
    QVERIFY(std::abs(still[2] - 9.127) < 1e-3);
    // The 3-point floor under a low maximum: the lowest level there is 2.24.
    for (double t = 0; t < 3; t += 0.01)
        QVERIFY(PlayingBarsView::barHeights(t, 8).first() >= 3.0);
    PlayingBarsView bars(Qt::blue, 2.5, 12);
    QCOMPARE(bars.height(), 12);
    // The bars follow the window's reduce-motion source.
    Theme theme(nullptr, nullptr);
    // Reduction is on before the bars begin to follow it, so they have to take over the present
    // setting and not just later changes. Shown in that state they rest at time 0, and they start
    // as soon as it is lifted.
    theme.motion()->setEnabled(true);
    bars.followReduceMotion(theme.motion());
    bars.show();
    QVERIFY(!bars.isAnimating());
    QCOMPARE(bars.currentTime(), 0.0);
    theme.motion()->setEnabled(false);
    QVERIFY(bars.isAnimating());
}

void NowPlayingTest::hoverLooksMoveUnlessMotionIsReduced_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion allowed: the looks move to their end") << false;
    QTest::newRow("motion reduced: the looks are final at once") << true;
}

// The dock's artwork springs into its hover look, the timeline eases into its active one and a
// transport button into its pressed one.
void NowPlayingTest::hoverLooksMoveUnlessMotionIsReduced() {
    QFETCH(bool, reduced);
    Theme theme(nullptr, nullptr);
    theme.motion()->setEnabled(reduced);
    loadTrack(QStringLiteral("1"), QStringLiteral("Song"), QStringLiteral("Artist"));
    m_music->playback()->setPlaybackDuration(200);
    NowPlayingArtwork artwork(m_music.get(), &theme, 48, 4, true);
    PlaybackTimeline timeline(m_music->playback(), &theme, false);
    // Only the width is chosen here. The height is the one the timeline gave itself.
    timeline.resize(300, timeline.height());
    artwork.show();
    timeline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&artwork) && QTest::qWaitForWindowExposed(&timeline));

    const QPointF corner(5, 5);
    // The events are sent straight to the widgets, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(corner, corner, corner);
    QApplication::sendEvent(&artwork, &enter);
    const QPointF onTrack = QRectF(timeline.scrubberRect()).center();
    // A move with no button held counts as hovering, not scrubbing. Its place is the middle of the
    // track, where the timeline takes an interest in the pointer.
    QMouseEvent move(QEvent::MouseMove, onTrack, timeline.mapToGlobal(onTrack), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&timeline, &move);
    // The logical state changes with the event in both rows. Just the drawn look, the amount
    // between 0 and 1, takes time to follow when motion is allowed.
    QVERIFY(artwork.showsScrim() && timeline.isActive());
    // Has to be read before the event loop runs again, since a short animation could be over by
    // then. The QTRY check that follows runs the loop until both looks are at rest.
    QCOMPARE(artwork.isHoverMoving(), !reduced);
    QCOMPARE(timeline.isActiveLookMoving(), !reduced);
    QTRY_VERIFY(!artwork.isHoverMoving() && !timeline.isActiveLookMoving());
    QCOMPARE(artwork.hoverAmount(), 1.0);
    QCOMPARE(timeline.activeAmount(), 1.0);

    // One event serves both widgets: sendEvent() delivers it at once and does not take ownership
    // of it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&artwork, &leave);
    QApplication::sendEvent(&timeline, &leave);
    QCOMPARE(artwork.isHoverMoving(), !reduced);
    QCOMPARE(timeline.isActiveLookMoving(), !reduced);
    QTRY_VERIFY(!artwork.isHoverMoving() && !timeline.isActiveLookMoving());
    QCOMPARE(artwork.hoverAmount(), 0.0);
    QCOMPARE(timeline.activeAmount(), 0.0);

    SymbolButton next(&theme, QStringLiteral("forward.fill"), PaletteColor::textSecondary, 13, QSize(30, 28));
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    // The press effect is a child object of the button, so it is found by its type and asked
    // directly about its progress.
    auto *press = next.findChild<TactilePress *>();
    QVERIFY(press);
    QTest::mousePress(&next, Qt::LeftButton);
    QCOMPARE(press->isMoving(), !reduced);
    QTRY_COMPARE(press->amount(), 1.0);
    QTest::mouseRelease(&next, Qt::LeftButton);
    // The release is checked for its end alone. With motion allowed the look first has to travel
    // back from 1.
    QTRY_COMPARE(press->amount(), 0.0);
}

void NowPlayingTest::expandedPlayerMeasures_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("gap");
    // The rows agree with a side of 43% of the width, 72% of the height or 540, whichever is
    // least. A width of 1000 gives 430, a height of 500 gives 360, and 1600 x 1000 would give 688
    // or 720 and is held at 540. The gaps agree with 6% of the width up to 76: 60, 72, and 96 held
    // at 76.
    QTest::newRow("1000 x 700") << QSize(1000, 700) << 430 << 60;
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << 540 << 76;
    QTest::newRow("1200 x 500") << QSize(1200, 500) << 360 << 72;
}

void NowPlayingTest::expandedPlayerMeasures() {
    QFETCH(QSize, area);
    QFETCH(int, side);
    QFETCH(int, gap);
    QCOMPARE(ExpandedNowPlayingView::artworkSide(area.width(), area.height()), side);
    QCOMPARE(ExpandedNowPlayingView::artworkGap(area.width()), gap);
    // The figures above come from static functions. A real player of the same size has to arrive
    // at them through its own layout too.
    ExpandedNowPlayingView player(m_music.get(), nullptr, nullptr);
    player.resize(area);
    player.show();
    QCOMPARE(player.artwork()->width(), side);
}

void NowPlayingTest::expandedPlayerShowsItsTextsWhole_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("album");
    const QString guest = QStringLiteral("Night Song (feat. A Guest)");
    const QString longTitle =
        QStringLiteral("The Complete Harbour Sessions, Recorded Live at the Old Custom House "
                       "Over Three Long Winter Nights (Deluxe Remastered Edition)");
    // A title in Hebrew letters, which run from right to left. Breaking and shortening lines has
    // to work from the other side as well.
    const QString hebrew =
        QStringLiteral("\u05E9\u05D9\u05E8 \u05DC\u05D9\u05DC\u05D4 \u05D0\u05E8\u05D5\u05DA "
                       "\u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3 \u05E9\u05DC "
                       "\u05D4\u05E0\u05DE\u05DC \u05D4\u05D9\u05E9\u05DF \u05D1\u05E2\u05D9\u05E8");
    const QString longArtist =
        QStringLiteral("Nova Quartet with the Harbour Strings and Friends of the Old Custom House");
    const QString album = QStringLiteral("Harbour Lights");
    const QString longAlbum =
        QStringLiteral("Harbour Lights: The Complete Sessions and Outtakes, 1958 to 1961 (Box Set)");
    QTest::newRow("a featured guest at 1024 x 612")
        << QSize(1024, 612) << guest << QStringLiteral("Nova Quartet") << album;
    QTest::newRow("a long title at 1024 x 612") << QSize(1024, 612) << longTitle << longArtist << longAlbum;
    QTest::newRow("a right-to-left title at 1024 x 612")
        << QSize(1024, 612) << hebrew << QStringLiteral("Nova") << album;
    QTest::newRow("a long title at 1280 x 712") << QSize(1280, 712) << longTitle << longArtist << longAlbum;
}

void NowPlayingTest::expandedPlayerShowsItsTextsWhole() {
    QFETCH(QSize, area);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, album);
    loadTrack(QStringLiteral("7"), title, subtitle);
    m_music->playback()->setCurrentAlbumTitle(album);
    ExpandedNowPlayingView player(m_music.get(), nullptr, nullptr);
    player.resize(area);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // The information column takes the room beside the artwork, up to its 420 points.
    const int room = area.width() - 80 - ExpandedNowPlayingView::artworkSide(area.width(), area.height()) -
                     ExpandedNowPlayingView::artworkGap(area.width());
    // The timeline is used to measure the column. By the figures of the test before, 1000 x 700
    // would leave 1000 - 80 - 430 - 60 = 430, so the column would be 420 wide and not 430.
    QCOMPARE(player.timeline()->width(), std::min(420, room));
    const QStringList problems = test::LayoutAudit(&player).problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // At most two lines of title, every one of them in sight.
    QLabel *shown = nullptr;
    // The title's label is recognised by its font size. If that size changes in the player, the
    // number has to change here too, or no label is found and the next check fails.
    for (QLabel *label : player.findChildren<QLabel *>())
        if (label->font().pixelSize() == 32)
            shown = label;
    QVERIFY(shown);
    // The lines are separated by newlines in the label's own text, so counting them needs no
    // measuring.
    const QStringList lines = shown->text().split(u'\n');
    QVERIFY2(lines.size() <= 2, qPrintable(shown->text()));
    // A label lower than its lines would cut the last one, even though its text is complete.
    QVERIFY(shown->height() >= shown->fontMetrics().lineSpacing() * int(lines.size()));
    // Either the lines joined with spaces give back the entire title, or the text ends in an
    // ellipsis, which tells the user that there was more. A title that simply stops would fail
    // both.
    QVERIFY(lines.join(u' ') == title || shown->text().endsWith(QChar(0x2026)));
}

void NowPlayingTest::detailsButtonAndPanes_data() {
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QList<QueueDisplayItem>>("queue");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("header");
    QTest::addColumn<bool>("showsNotes");
    using H = ExpandedPlayerPanes::Header;
    // Entries count as upcoming when they follow the current one. With none current all three do,
    // with the last one current none does, and in the third list the first entry is current and
    // two are left.
    const QList<QueueDisplayItem> noneCurrent{row("a"), row("b"), row("c")};
    const QList<QueueDisplayItem> lastCurrent{row("a"), row("b", true)};
    const QList<QueueDisplayItem> middleCurrent{row("a", true), row("b"), row("c")};
    QTest::newRow("queue, none current")
        << false << noneCurrent << 1 << "Up Next" << 3 << int(H::upNextHeading) << false;
    // The tab is set to Up Next, yet the notes show: with nothing upcoming there is no second pane
    // to choose. The tab decides only in the two rows that have both notes and upcoming entries.
    QTest::newRow("notes, last current")
        << true << lastCurrent << 1 << "Liner Notes" << 0 << int(H::linerNotesHeading) << true;
    QTest::newRow("notes and queue, liner tab")
        << true << middleCurrent << 0 << "Notes & Queue" << 2 << int(H::tabSwitch) << true;
    QTest::newRow("notes and queue, up next tab")
        << true << middleCurrent << 1 << "Notes & Queue" << 2 << int(H::tabSwitch) << false;
    // With neither notes nor upcoming entries there is no label at all. The test reads that as an
    // empty title and a count of 0, while the header still falls back to the Up Next heading.
    QTest::newRow("nothing") << false << lastCurrent << 1 << QString() << 0 << int(H::upNextHeading) << false;
}

void NowPlayingTest::detailsButtonAndPanes() {
    QFETCH(bool, notes);
    QFETCH(QList<QueueDisplayItem>, queue);
    QFETCH(int, tab);
    QFETCH(QString, title);
    QFETCH(int, count);
    QFETCH(int, header);
    QFETCH(bool, showsNotes);
    // The upcoming entries are worked out first and the rest follows from them: their number goes
    // into the button's label, and whether there are any decides the header and the pane.
    const QList<QueueDisplayItem> upcoming = ExpandedNowPlayingView::upcomingItems(queue);
    const auto label = ExpandedNowPlayingView::detailsLabel(notes, upcoming.size());
    QCOMPARE(label ? label->title : QString(), title);
    QCOMPARE(label ? label->count : 0, count);
    QCOMPARE(int(ExpandedPlayerPanes::headerFor(notes, upcoming.isEmpty())), header);
    QCOMPARE(ExpandedPlayerPanes::showsLinerNotes(ExpandedPlayerTab(tab), upcoming.isEmpty(), true, notes),
             showsNotes);
}

void NowPlayingTest::cardContextTurnsToLinerNotes() {
    m_music->playback()->setQueueItems({row("a", true), row("b"), row("c"), row("d")});
    ExpandedNowPlayingView player(m_music.get(), nullptr, nullptr);
    player.resize(1000, 700);
    player.show();
    // Without a page the context request answers nothing: no notes, the queue shows.
    QCOMPARE(player.contextRequestCount(), 1);
    QCOMPARE(player.taskKey(*m_music), QStringLiteral("||"));
    QCOMPARE(player.rightTab(), ExpandedPlayerTab::upNext);
    // The queue has four entries and the first is playing, so the button and the height of the
    // rows stand for three.
    QCOMPARE(player.detailsButton()->text(), QStringLiteral("Up Next 3"));
    QCOMPARE(player.panes()->upNextRows()->height(), 162);

    WebCardContext empty;
    // A context that arrives with nothing in it must not turn the user away from the queue.
    player.setCardContext(empty);
    QCOMPARE(player.rightTab(), ExpandedPlayerTab::upNext);
    WebCardContext context;
    context.notes = QStringLiteral("Recorded in one take.");
    // The two directions differ in their capital letter. Both connections still get a row, because
    // spelling affects the arrow and not whether a connection is listed.
    context.connections = {connection(QStringLiteral("e1"), QStringLiteral("outgoing")),
                           connection(QStringLiteral("e2"), QStringLiteral("Outgoing"))};
    player.setCardContext(context);
    QCOMPARE(player.rightTab(), ExpandedPlayerTab::linerNotes);
    QVERIFY(player.panes()->isShowingLinerNotes());
    QVERIFY(player.panes()->showsNotesCard());
    QCOMPARE(player.panes()->connectionRows().size(), 2);
    // The number remains that of the upcoming entries. The two connections are not added to it.
    QCOMPARE(player.detailsButton()->text(), QStringLiteral("Notes & Queue 3"));

    // A new track asks again; the key is the source shape, the id and the title.
    m_music->playback()->setSourceShapeID(QStringLiteral("shape-1"));
    loadTrack(QStringLiteral("123"), QStringLiteral("Song"), QString());
    QCOMPARE(player.taskKey(*m_music), QStringLiteral("shape-1|123|Song"));
    // No exact count, because the shape, the id and the title are set one after another and each
    // of them changes the key, so the player may ask again more than once.
    QVERIFY(player.contextRequestCount() >= 2);
}

void NowPlayingTest::expandedPlayerClosesAndPlaysNeighbours() {
    ExpandedNowPlayingView player(m_music.get(), nullptr, nullptr);
    int closed = 0;
    int jumped = 0;
    QList<QString> played;
    player.onClose = [&] { ++closed; };
    player.onJumpToBoard = [&] { ++jumped; };
    player.onPlayNeighbor = [&](const WebCardConnectionSummary &chosen) { played.append(chosen.edgeID); };
    player.resize(1000, 700);
    player.show();
    QCOMPARE(player.titleText(), QStringLiteral("Not Playing"));
    QVERIFY(!player.boardChip()->isVisible());
    QVERIFY(!player.favoriteButton()->isVisible());
    QVERIFY(!player.albumLine()->isVisible());
    // An empty board name counts as no board, just like one that was not set.
    m_music->playback()->setSourceBoardName(QString());
    QVERIFY(!player.boardChip()->isVisible());
    m_music->playback()->setSourceBoardName(QStringLiteral("Jazz"));
    QVERIFY(player.boardChip()->isVisible());
    QTest::mouseClick(player.boardChip(), Qt::LeftButton);
    QCOMPARE(jumped, 1);
    // The chip reports the jump and does not close the player itself. Whoever sets onJumpToBoard
    // decides whether it closes.
    QCOMPARE(closed, 0);

    // The key goes to the player itself. Escape and the close button end in the same callback, one
    // call each.
    QTest::keyClick(&player, Qt::Key_Escape);
    QCOMPARE(closed, 1);
    QTest::mouseClick(player.closeButton(), Qt::LeftButton);
    QCOMPARE(closed, 2);

    WebCardContext context;
    context.connections = {connection(QStringLiteral("e1"), QStringLiteral("outgoing"))};
    player.setCardContext(context);
    // Connections without notes must not leave an empty notes card above them.
    QVERIFY(!player.panes()->showsNotesCard());
    auto *rowWidget = qobject_cast<ConnectionRow *>(player.panes()->connectionRows().first());
    QVERIFY(rowWidget);
    QTest::mouseClick(rowWidget, Qt::LeftButton);
    // The callback receives the summary of the row that was clicked, so the edge id is enough to
    // show that the right neighbour was chosen.
    QCOMPARE(played, QList<QString>{QStringLiteral("e1")});
    QCOMPARE(ConnectionRow::arrowSymbol(QStringLiteral("outgoing")), QStringLiteral("arrow.right"));
    // The match is exact: "Outgoing" with a capital, an empty direction and "incoming" all get the
    // left arrow.
    for (const QString &other : {QStringLiteral("Outgoing"), QString(), QStringLiteral("incoming")})
        QCOMPARE(ConnectionRow::arrowSymbol(other), QStringLiteral("arrow.left"));
}

void NowPlayingTest::upNextPaneFollowsTheAppearance_data() {
    test::addAppearanceChanges("made in light, opened in dark");
}

// The expanded player's details with a long queue: the pane scrolls, with a bar a user can find
// on the details' surface, also when the appearance changed since the window made the player.
void NowPlayingTest::upNextPaneFollowsTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::ChosenAppearance chosen(from);
    const Theme &theme = chosen.theme;
    m_music->playback()->setQueueItems(longQueue());
    ExpandedNowPlayingView player(m_music.get(), nullptr, &chosen.theme);
    player.resize(1000, 700);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    // The player is already on screen when the appearance changes, but its details have not been
    // opened yet. Opening them afterwards shows whether they take the present colours or those
    // from when the player was made.
    chosen.choose(to);
    player.setShowingDetails(true);
    // The panes' top-level window is what has to be exposed and photographed, since the panes
    // themselves are only a part of it.
    QWidget *details = player.panes()->window();
    QVERIFY(QTest::qWaitForWindowExposed(details));
    auto *scroll = player.panes()->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QVERIFY2(bar->isVisible(), "the queue does not scroll");
    const QColor surface = theme.color(PaletteColor::surfaceBackground);
    const QString problem = test::LayoutAudit::scrollBarProblem(bar, surface);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A point close to the corner, clear of the text and rows, has to have exactly the surface
    // colour that the handle was measured against.
    QCOMPARE(details->grab().toImage().pixelColor(4, 4), surface);
}

// The player is made once and kept: its title, artist, album and board chip read in the
// appearance in force, not the one it was made in.
void NowPlayingTest::expandedPlayerTextsFollowTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::ChosenAppearance chosen(from);
    loadTrack(QStringLiteral("1001"), QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    m_music->playback()->setCurrentAlbumTitle(QStringLiteral("Harbour Lights (Remastered)"));
    m_music->playback()->setSourceBoardName(QStringLiteral("Late night"));
    ExpandedNowPlayingView player(m_music.get(), nullptr, &chosen.theme);
    player.resize(1000, 700);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    chosen.choose(to);
    // Delivers what the change of appearance has queued, such as style and layout events, before
    // the texts are measured.
    QCoreApplication::sendPostedEvents();
    const QStringList problems = test::LayoutAudit(&player).problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    const QColor ink = chosen.theme.color(PaletteColor::textPrimary);
    // The chip takes its colour from a style sheet, where it is written out as text, so the sheet
    // has to be written anew for each appearance. The check looks for the present ink with its
    // alpha, in the form "#aarrggbb".
    QVERIFY2(player.boardChip()->styleSheet().contains(ink.name(QColor::HexArgb)),
             qPrintable(player.boardChip()->styleSheet()));
}

// Provides a main() that creates the application object the widgets need and then runs the test
// functions in the order of their declaration.
QTEST_MAIN(NowPlayingTest)
#include "tst_nowplaying.moc"
