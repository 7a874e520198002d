// Playing cards, sequences, items and songs through the real player and QMediaPlayer, with
// clips served by the loopback Apple Music fake.
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "store/CanvasNode.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

using namespace lirn;
using namespace lirn::applemusic;

namespace {

/// Runs the event loop until the predicate holds (or a generous limit passes).
bool waitUntil(const std::function<bool()> &done, int limitMs = 30000) {
    // A predicate that already holds returns without running any events. Otherwise each turn spins
    // a local event loop for about 20 ms, in which the player, the network replies and suspended
    // coroutines advance.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The predicate is asked once more here, so a condition that comes true during the last slice
    // still counts as success when the limit has passed.
    return done();
}

// Leaving out the id gives a card that playCard() can match only by searching for its title and
// subtitle.
CanvasNode card(CanvasNodeKind kind, const QString &title, const QString &subtitle,
                std::optional<QString> id = std::nullopt) {
    CanvasNodeInit init;
    init.kind = kind;
    init.title = title;
    init.subtitle = subtitle;
    init.musicKitID = id;
    init.accentHex = QStringLiteral("#008FD5");
    return CanvasNode(init);
}

// The shape is what pathShapes() later gives back for the queue entries made from this card. An
// empty id means the card has to be matched by title and subtitle.
PageCard pageCard(const QString &shape, const QString &kind, const QString &id, const QString &title,
                  const QString &subtitle = QString()) {
    PageCard card;
    card.shapeID = shape;
    card.kind = kind;
    card.musicKitID = id;
    card.title = title;
    card.subtitle = subtitle;
    return card;
}

// Lists song ids in queue order, repeats included. An entry also has an id of its own, entry.id,
// which is the one that pathShapes() and verifyPlaybackStarted() work with.
QStringList queuedIDs(const AppleMusicPlayer &player) {
    QStringList ids;
    for (const PlayerQueueEntry &entry : player.entries())
        ids.append(entry.item.id);
    return ids;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and again around each data row, so
// no queue, error text or canned response carries over from one case to the next.
class MusicServicePlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void playsACardAndMatchesOneWithoutID();
    void cardThatNothingKnows();
    void songByIDThatNothingKnows();
    void startFailureIsReportedAndTheQueueKept();
    void failedLookupIsNotWithdrawnByAnOlderQueue();
    void verificationWithdrawsWhenPlaybackStarted();
    void newerRequestCancelsTheOlder();
    void sequenceQueuesCardsInBoardOrder();
    void sequenceOfNotesOnly();
    void queueInsertion_data();
    void queueInsertion();
    void queueInsertionOnAnEmptyQueuePlays();
    void previousAndNextAtTheEnds();
    void aNextEntryThatCannotPlayIsReported_data();
    void aNextEntryThatCannotPlayIsReported();
    void pauseAndResumeTheRestoredSong();
    void playWithNothingQueuedSaysSo();
    void resumeMargins_data();
    void resumeMargins();
    void seekClamps_data();
    void seekClamps();
    void playItemPausesTheCardPlaying();
    void playableSongsOfACard_data();
    void playableSongsOfACard();
    void catalogSongsComeInBatchesOfTwenty();

private:
    // Both accessors lend a pointer owned by m_music, valid only from init() until cleanup()
    // resets it.
    MusicService *music() const { return m_music->service.get(); }
    AppleMusicPlayer *player() const { return m_music->player.get(); }
    // Has to run before the song is played, since it replaces the clip that the fake serves for
    // that id. The default of 6 seconds is also the duration that the resume and seek tests
    // compare with.
    void useLongClip(const QString &songID, double seconds = 6.0) {
        m_music->fake->setMediaFile(songID + QStringLiteral(".wav"),
                                    test::AppleMusicFake::generateWav(seconds), "audio/wav");
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // service goes before the settings and the settings before their directory, as in cleanup().
    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<test::SignedInMusicService> m_music;
};

// Each step needs the one before: the settings file lies under the temporary configuration home,
// and the service is started with a reference to the settings.
void MusicServicePlaybackTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_music = std::make_unique<test::SignedInMusicService>();
    m_music->start(*m_defaults, QStringLiteral("lirn.test.playback"));
}

// Takes things down in the reverse order of init(), so that the Defaults passed to start() outlive
// the service.
void MusicServicePlaybackTest::cleanup() {
    m_music.reset();
    m_defaults.reset();
    m_xdg.reset();
}

void MusicServicePlaybackTest::playsACardAndMatchesOneWithoutID() {
    useLongClip(QStringLiteral("1001"));
    useLongClip(QStringLiteral("1005"));
    // Planted so that the isEmpty() check below proves something: a map that was never filled
    // would pass even if playCard() left old shapes in place.
    music()->playback()->setPathShapes({{QStringLiteral("stale"), QStringLiteral("shape")}});
    // waitFor() runs an event loop until the coroutine has finished, so the checks that follow see
    // the state after the whole request and not after its first suspension.
    const CanvasNode played = QCoro::waitFor(
        music()->playback()->playCard(card(CanvasNodeKind::song, QStringLiteral("Harbour Lights"),
                                           QStringLiteral("Nova Quartet"), QStringLiteral("1001"))));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1001")});
    QVERIFY(!music()->playback()->isBuffering());
    QVERIFY(music()->playback()->isPlaying());
    QCOMPARE(music()->lastError(), std::nullopt);
    QCOMPARE(music()->playback()->currentMusicKitID(), std::optional<QString>(QStringLiteral("1001")));
    QCOMPARE(music()->playback()->activeContextLabel(),
             std::optional<QString>(QStringLiteral("Harbour Lights")));
    QVERIFY(music()->playback()->pathShapes().isEmpty());
    QCOMPARE(played.musicKitID, std::optional<QString>(QStringLiteral("1001")));

    // A card without id is searched, and keeps what the search found.
    const CanvasNode matched = QCoro::waitFor(music()->playback()->playCard(
        card(CanvasNodeKind::song, QStringLiteral("Slow Tides"), QStringLiteral("Bossa Nova Trio"))));
    // The card went in without an id, so 1005 can only come from the search. The artwork URL
    // checked next was not set by card() either.
    QCOMPARE(matched.musicKitID, std::optional<QString>(QStringLiteral("1005")));
    QVERIFY(matched.artworkURLString);
    // Playing a card replaces the queue: 1001 from the first half is gone, not followed by 1005.
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1005")});
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
}

void MusicServicePlaybackTest::cardThatNothingKnows() {
    QCoro::waitFor(music()->playback()->playCard(
        card(CanvasNodeKind::song, QStringLiteral("Zzyzx Unheard"), QStringLiteral("Nobody At All"))));
    QVERIFY(!music()->playback()->isBuffering());
    QCOMPARE(music()->lastError(),
             std::optional<QString>(QStringLiteral("Could not find \"Zzyzx Unheard\" in Apple Music.")));
    // The title of the card asked for is shown even though the search failed and nothing was
    // queued.
    QCOMPARE(music()->playback()->currentTitle(), std::optional<QString>(QStringLiteral("Zzyzx Unheard")));
    QVERIFY(player()->entries().isEmpty());
}

void MusicServicePlaybackTest::songByIDThatNothingKnows() {
    // Only an id is passed, with no title, so the error speaks of "item" where other failures name
    // the song.
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("999999")));
    QVERIFY(!music()->playback()->isBuffering());
    QCOMPARE(music()->lastError(), std::optional<QString>(QStringLiteral(
                                       "Couldn't play item: Could not locate \"\" in Apple Music.")));
}

void MusicServicePlaybackTest::startFailureIsReportedAndTheQueueKept() {
    // "Quiet Hours" has no preview clip: the queue is built, the start fails and is reported.
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("1003")));
    QVERIFY(!music()->playback()->isBuffering());
    QVERIFY(!music()->playback()->isPlaying());
    // The reason is taken from appleMusicErrorText(), so a change of its wording does not break
    // this test; only the prefix is spelled out here.
    QCOMPARE(music()->lastError(), std::optional<QString>(QStringLiteral("Couldn't play item: ") +
                                                          appleMusicErrorText(AppleMusicError::noPreview)));
    // The queue is checked on both sides: the player's entries and the list that the service
    // offers through queueItems().
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1003")});
    QCOMPARE(music()->playback()->queueItems().size(), 1);
}

void MusicServicePlaybackTest::failedLookupIsNotWithdrawnByAnOlderQueue() {
    useLongClip(QStringLiteral("1001"));
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("1001")));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // The older song plays on; the request that found nothing still reports its failure.
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("999999")));
    // This is what makes the case tricky: the player is playing, but the older song. If any
    // playback counted as success, the error of the failed request would be withdrawn.
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    QVERIFY(music()->lastError());
    QVERIFY(music()->lastError()->startsWith(QLatin1String("Couldn't play item: ")));
    // A lookup that fails must not touch the queue, so 1001 is still the only entry.
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1001")});
}

void MusicServicePlaybackTest::verificationWithdrawsWhenPlaybackStarted() {
    useLongClip(QStringLiteral("1001"));
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("1001")));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // An old error and a raised buffering flag are set by hand, so that the check has something to
    // withdraw.
    music()->setLastError(QStringLiteral("stale"));
    music()->playback()->setIsBuffering(true);
    // These are entry ids, not song ids. They tell verifyPlaybackStarted() which entries belong to
    // the request, so that playback of some other queue is not taken for its success.
    const QStringList entries{player()->currentEntry()->id};
    QCoro::waitFor(music()->playback()->verifyPlaybackStarted(QStringLiteral("late error"),
                                                              QStringLiteral("Song"), entries));
    // The current entry is among those passed and is playing, so "late error" is dropped, the old
    // error is cleared and buffering ends.
    QCOMPARE(music()->lastError(), std::nullopt);
    QVERIFY(!music()->playback()->isBuffering());

    // The same entries again, but now paused: without playback the error stands, and is reported
    // as "Couldn't play", the title, a colon and the message.
    player()->pause();
    QCoro::waitFor(music()->playback()->verifyPlaybackStarted(QStringLiteral("late error"),
                                                              QStringLiteral("Song"), entries));
    QCOMPARE(music()->lastError(), std::optional<QString>(QStringLiteral("Couldn't play Song: late error")));

    // A cancelled request's check changes nothing.
    music()->setLastError(std::nullopt);
    // Buffering is raised again because a check that wrongly went on would lower it, and that
    // would show below.
    music()->playback()->setIsBuffering(true);
    CancelToken cancelled;
    cancelled.cancel();
    QCoro::waitFor(music()->playback()->verifyPlaybackStarted(QStringLiteral("x"), QStringLiteral("y"),
                                                              entries, cancelled));
    // The player is still paused, so a check that had not been cancelled would have set "Couldn't
    // play y: x" here.
    QCOMPARE(music()->lastError(), std::nullopt);
    QVERIFY(music()->playback()->isBuffering());
}

void MusicServicePlaybackTest::newerRequestCancelsTheOlder() {
    useLongClip(QStringLiteral("1002"));
    // Not awaited on purpose: the first request has to be still under way when the second one
    // starts.
    auto first = music()->playback()->playSongByID(QStringLiteral("1001"));
    // The token must be taken before the next call, which makes a request of its own the active
    // one. This copy still sees the cancellation, as the check below shows.
    const CancelToken firstToken = music()->playback()->activePlayRequest();
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("1002")));
    QVERIFY(firstToken.isCancelled());
    // The cancelled coroutine is run to its end before the checks, so that a late write to the
    // queue or the current song would be caught, and so that it does not outlive this test's
    // service.
    QCoro::waitFor(std::move(first));
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1002")});
    QCOMPARE(music()->playback()->currentMusicKitID(), std::optional<QString>(QStringLiteral("1002")));
}

void MusicServicePlaybackTest::sequenceQueuesCardsInBoardOrder() {
    useLongClip(QStringLiteral("1005"));
    // Several cards: three songs at most of each album; a note is dropped.
    const QList<PageCard> items{
        pageCard(QStringLiteral("n1"), QStringLiteral("note"), QString(), QStringLiteral("A note")),
        pageCard(QStringLiteral("s1"), QStringLiteral("song"), QStringLiteral("1005"),
                 QStringLiteral("Slow Tides")),
        pageCard(QStringLiteral("s2"), QStringLiteral("song"), QStringLiteral("1002"),
                 QStringLiteral("Night Song")),
        pageCard(QStringLiteral("a1"), QStringLiteral("album"), QStringLiteral("2004"),
                 QStringLiteral("Paper Moons (Deluxe Edition)")),
    };
    QCoro::waitFor(music()->playback()->playItems(items, QStringLiteral("Zone A"), false));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // The note gives nothing, the two songs give 1005 and 1002, and the album 2004 gives three
    // tracks, 1006 to 1008, which makes five entries.
    QCOMPARE(queuedIDs(*player()), (QStringList{"1005", "1002", "1006", "1007", "1008"}));
    QStringList shapes;
    // The map goes from entry id to shape, so every track of an album leads back to the same card:
    // a1 appears three times.
    for (const PlayerQueueEntry &entry : player()->entries())
        shapes.append(music()->playback()->pathShapes().value(entry.id));
    QCOMPARE(shapes, (QStringList{"s1", "s2", "a1", "a1", "a1"}));
    QCOMPARE(music()->playback()->activeContextLabel(), std::optional<QString>(QStringLiteral("Zone A")));
    // The two plain catalog song ids went in one batch.
    const auto batches = m_music->fake->requestsUnder(QStringLiteral("/v1/catalog/gb/songs"));
    // Looks for one request with two ids and does not demand that it be the only one under this
    // path.
    QVERIFY(std::any_of(batches.begin(), batches.end(), [](const test::RecordedRequest &request) {
        return test::AppleMusicFake::queryList(request, QStringLiteral("ids")).size() == 2;
    }));
    QCOMPARE(music()->playback()->queueItems().size(), 5);

    // Resuming the card already loaded and playing leaves the queue alone.
    const QString current = player()->currentEntry()->id;
    // mid(1) leaves out the note, so the first card is the song already playing. The last
    // argument, true, asks to resume where the calls above asked for a fresh start.
    QCoro::waitFor(music()->playback()->playItems(items.mid(1), QStringLiteral("Zone A"), true));
    QCOMPARE(player()->currentEntry()->id, current);
}

void MusicServicePlaybackTest::sequenceOfNotesOnly() {
    QCoro::waitFor(music()->playback()->playItems(
        {pageCard(QStringLiteral("n1"), QStringLiteral("note"), QString(), QStringLiteral("A note"))},
        QStringLiteral("Zone B"), false));
    // The label passed to playItems() appears in the message, so the user can tell which group had
    // nothing to play.
    QCOMPARE(music()->lastError(), std::optional<QString>(QStringLiteral("No playable items in Zone B.")));
    QVERIFY(player()->entries().isEmpty());
}

void MusicServicePlaybackTest::queueInsertion_data() {
    QTest::addColumn<bool>("playNext");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QString>("banner");
    // The test starts with 1005 playing and 1002 after it. Playing next puts the album's three
    // tracks right behind the current entry and so before 1002; adding for later puts them behind
    // 1002.
    QTest::newRow("next") << true << QStringList{"1005", "1006", "1007", "1008", "1002"}
                          << QStringLiteral("Playing next: Paper Moons (Deluxe Edition)");
    QTest::newRow("later") << false << QStringList{"1005", "1002", "1006", "1007", "1008"}
                           << QStringLiteral("Added to queue: Paper Moons (Deluxe Edition)");
}

void MusicServicePlaybackTest::queueInsertion() {
    QFETCH(bool, playNext);
    QFETCH(QStringList, queue);
    QFETCH(QString, banner);
    // The long clip keeps 1005 the current entry while the album is looked up; if it ended, "next"
    // would mean another place in the queue.
    useLongClip(QStringLiteral("1005"));
    QCoro::waitFor(
        music()->playback()->playItems({pageCard(QStringLiteral("s1"), QStringLiteral("song"),
                                                 QStringLiteral("1005"), QStringLiteral("Slow Tides")),
                                        pageCard(QStringLiteral("s2"), QStringLiteral("song"),
                                                 QStringLiteral("1002"), QStringLiteral("Night Song"))},
                                       QStringLiteral("Zone"), false));
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1005"));
    // The album card has no id, so it is first matched by title and subtitle and then opened into
    // its tracks.
    QCoro::waitFor(music()->playback()->addToQueue(
        pageCard(QStringLiteral("a1"), QStringLiteral("album"), QString(),
                 QStringLiteral("Paper Moons (Deluxe Edition)"), QStringLiteral("The Paper Moons")),
        playNext));
    QCOMPARE(queuedIDs(*player()), queue);
    QCOMPARE(music()->statusBanner(), std::optional<QString>(banner));
    QCOMPARE(music()->playback()->queueItems().size(), queue.size());
    // Inserting must not move playback: the song that was playing is still the current entry.
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1005"));

    // A card the catalog cannot match changes nothing.
    QCoro::waitFor(music()->playback()->addToQueue(pageCard(QStringLiteral("x"), QStringLiteral("song"),
                                                            QString(), QStringLiteral("Zzyzx Unheard"),
                                                            QStringLiteral("Nobody At All")),
                                                   playNext));
    // Compared as text so that a different error is printed when it comes.
    QCOMPARE(music()->lastError().value_or(QStringLiteral("(none)")),
             QStringLiteral("Couldn't match \u201CZzyzx Unheard\u201D on Apple Music."));
    // The failed match leaves the queue exactly as the first insertion made it.
    QCOMPARE(queuedIDs(*player()), queue);

    // The player's notices while the song goes on do not wipe what the user was just told.
    emit player()->stateChanged();
    // Waits for three times the settle delay, so that the handling of the notice is over before
    // the error is read. Checked at once, the error would still be there whatever that handling
    // does.
    QTest::qWait(MusicPlayback::stateSettleMs * 3);
    QVERIFY(music()->playback()->isPlaying());
    QCOMPARE(music()->lastError().value_or(QStringLiteral("(none)")),
             QStringLiteral("Couldn't match \u201CZzyzx Unheard\u201D on Apple Music."));
}

void MusicServicePlaybackTest::queueInsertionOnAnEmptyQueuePlays() {
    QCoro::waitFor(
        music()->playback()->addToQueue(pageCard(QStringLiteral("s1"), QStringLiteral("song"),
                                                 QStringLiteral("1001"), QStringLiteral("Harbour Lights")),
                                        true));
    // With nothing queued there is no entry to insert behind, so the song becomes the queue and
    // starts at once.
    QCOMPARE(queuedIDs(*player()), QStringList{QStringLiteral("1001")});
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // No "Playing next" banner appears, as the song is already playing and not waiting for its
    // turn.
    QCOMPARE(music()->statusBanner(), std::nullopt);
}

void MusicServicePlaybackTest::previousAndNextAtTheEnds() {
    // Both clips are long so that neither ends during the test; the player would then move on by
    // itself and upset the steps below.
    useLongClip(QStringLiteral("1005"));
    useLongClip(QStringLiteral("1002"));
    QCoro::waitFor(
        music()->playback()->playItems({pageCard(QStringLiteral("s1"), QStringLiteral("song"),
                                                 QStringLiteral("1005"), QStringLiteral("Slow Tides")),
                                        pageCard(QStringLiteral("s2"), QStringLiteral("song"),
                                                 QStringLiteral("1002"), QStringLiteral("Night Song"))},
                                       QStringLiteral("Zone"), false));
    // Previous on the first entry restarts it, without a message.
    QCoro::waitFor(music()->playback()->previousTrack());
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1005"));
    QCOMPARE(music()->lastError(), std::nullopt);
    QCoro::waitFor(music()->playback()->nextTrack());
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1002"));
    QCOMPARE(music()->playback()->currentMusicKitID(), std::optional<QString>(QStringLiteral("1002")));
    // Already on the last of two entries: the queue does not wrap round to 1005, the current entry
    // stays and the user gets a message.
    QCoro::waitFor(music()->playback()->nextTrack());
    QCOMPARE(music()->lastError(), std::optional<QString>(QStringLiteral("No next track in queue.")));
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1002"));
    // From the second entry, going back does change the track, unlike on the first one above.
    QCoro::waitFor(music()->playback()->previousTrack());
    QCOMPARE(player()->currentEntry()->item.id, QStringLiteral("1005"));
}

// Covers two ways for the second song to fail: it has no preview clip at all, or it has one but
// the server answers the request for it with an error.
void MusicServicePlaybackTest::aNextEntryThatCannotPlayIsReported_data() {
    QTest::addColumn<QString>("nextID");
    QTest::addColumn<QString>("nextTitle");
    QTest::addColumn<bool>("clipFails");
    QTest::newRow("no preview clip") << "1003"
                                     << "Quiet Hours" << false;
    QTest::newRow("its clip does not come") << "1005"
                                            << "Slow Tides" << true;
}

// The first clip ends and the player goes on to the next entry by itself; when that one cannot
// play, playback stops and the user is told which and why, not left with a silent stop.
void MusicServicePlaybackTest::aNextEntryThatCannotPlayIsReported() {
    QFETCH(QString, nextID);
    QFETCH(QString, nextTitle);
    QFETCH(bool, clipFails);
    // The error response has to be in place before playItems(), since the player may fetch the
    // next clip before the first one has ended. The first song keeps the fake's own clip, because
    // the test has to wait for its end.
    if (clipFails)
        m_music->fake->respond("GET", QStringLiteral("/preview/") + nextID + QStringLiteral(".wav"),
                               test::CannedResponse::empty(500));
    QCoro::waitFor(music()->playback()->playItems(
        {pageCard(QStringLiteral("s1"), QStringLiteral("song"), QStringLiteral("1001"),
                  QStringLiteral("Harbour Lights")),
         pageCard(QStringLiteral("s2"), QStringLiteral("song"), nextID, nextTitle)},
        QStringLiteral("Zone"), false));
    // Seeing the first song play comes first, so that the interruption awaited next belongs to the
    // change of entry and not to a failed start.
    QVERIFY(waitUntil([&] { return player()->playbackStatus() == PlaybackStatus::playing; }));
    QVERIFY(waitUntil([&] { return player()->playbackStatus() == PlaybackStatus::interrupted; }));
    // The player stays on the entry that failed; it does not skip it or go back to the first.
    QCOMPARE(player()->currentEntry()->item.id, nextID);
    // The service learns of the failure from the player and may report it a little later, so the
    // error is waited for and not read at once.
    QVERIFY(waitUntil([&] { return music()->lastError().has_value(); }));
    const QString prefix = QStringLiteral("Couldn't play ") + nextTitle + QStringLiteral(": ");
    QVERIFY2(music()->lastError()->startsWith(prefix), qPrintable(*music()->lastError()));
    // Only the missing preview has a fixed reason to compare with. For the failed download the
    // prefix with the song's title is enough.
    if (!clipFails)
        QCOMPARE(*music()->lastError(), prefix + appleMusicErrorText(AppleMusicError::noPreview));
    QVERIFY(waitUntil([&] { return !music()->playback()->isPlaying(); }));
    QVERIFY(!music()->playback()->isBuffering());
}

void MusicServicePlaybackTest::pauseAndResumeTheRestoredSong() {
    // After a restart: the saved song and position, an empty player queue.
    useLongClip(QStringLiteral("1001"));
    // The three setters stand in for what a restart would restore: the service knows song, title
    // and position while the player has no entries. The toggle then has to load the song before it
    // can play.
    music()->playback()->setCurrentMusicKitID(QStringLiteral("1001"));
    music()->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    music()->playback()->setPlaybackTime(2.5);
    QCoro::waitFor(music()->playback()->togglePlayPause());
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // Allows a tenth of a second below the saved 2.5 s, as the media backend need not land exactly
    // on the position asked for. A start from the beginning would fail.
    QVERIFY(player()->playbackTime() >= 2.4);
    QVERIFY(!music()->playback()->isBuffering());
    QVERIFY(std::abs(music()->playback()->playbackDuration() - 6.0) < 0.2);

    QCoro::waitFor(music()->playback()->togglePlayPause());
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::paused);
    QVERIFY(!music()->playback()->isPlaying());
    // Pausing also writes the playback snapshot to the settings, which is what a later start can
    // restore from.
    QVERIFY(m_defaults->contains(MusicPlayback::savedPlaybackSnapshotKey()));

    QCoro::waitFor(music()->playback()->togglePlayPause());
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // Playing again must make the service's own position rise past the saved one, not only change
    // the player's status.
    QVERIFY(waitUntil([this] { return music()->playback()->playbackTime() > 2.5; }));
}

void MusicServicePlaybackTest::playWithNothingQueuedSaysSo() {
    // A first start: no saved song, an empty queue. The reason names what is missing, not a
    // further track.
    QCoro::waitFor(music()->playback()->togglePlayPause());
    // The error may arrive after the toggle has finished, hence the wait. With no title known, the
    // message says "playback" in its place.
    QVERIFY(waitUntil([this] { return music()->lastError().has_value(); }));
    QCOMPARE(music()->lastError(),
             std::optional<QString>(QStringLiteral("Couldn't play playback: Nothing is queued to play.")));
}

// A position resumes when it is above the minimum and before the duration less the margin. With
// 180 s and a margin of 2 s the limit is 178: 177.9 resumes and 179 does not, while with no margin
// 179.5 still does.
void MusicServicePlaybackTest::resumeMargins_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("margin");
    QTest::addColumn<bool>("resumes");
    // Transport: above 1 s and before the end.
    QTest::newRow("transport 0.5 of 180") << 0.5 << 1.0 << 180.0 << 0.0 << false;
    QTest::newRow("transport 60 of 180") << 60.0 << 1.0 << 180.0 << 0.0 << true;
    QTest::newRow("transport 200 of 180") << 200.0 << 1.0 << 180.0 << 0.0 << false;
    QTest::newRow("transport 179.5 of 180") << 179.5 << 1.0 << 180.0 << 0.0 << true;
    // Sequences and the saved queue: not within the last 2 s.
    QTest::newRow("sequence 179 of 180") << 179.0 << 0.0 << 180.0 << 2.0 << false;
    QTest::newRow("sequence 177.9 of 180") << 177.9 << 0.0 << 180.0 << 2.0 << true;
    // An unknown duration gives no end to compare with, so even an ordinary position of 10 s is
    // refused.
    QTest::newRow("no duration") << 10.0 << 0.0 << qQNaN() << 2.0 << false;
    QTest::newRow("infinite position") << qInf() << 0.0 << 180.0 << 2.0 << false;
}

void MusicServicePlaybackTest::resumeMargins() {
    QFETCH(double, position);
    QFETCH(double, minimum);
    QFETCH(double, duration);
    QFETCH(double, margin);
    QFETCH(bool, resumes);
    // A static function of four numbers, so the rule is tested without playing anything.
    QCOMPARE(MusicPlayback::isResumablePosition(position, minimum, duration, margin), resumes);
}

// Targets outside the song go to the nearer end, so 500 becomes 6. NaN has no nearer end and goes
// to the start.
void MusicServicePlaybackTest::seekClamps_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("expected");
    QTest::newRow("before the start") << -5.0 << 0.0;
    QTest::newRow("inside") << 2.0 << 2.0;
    QTest::newRow("past the end") << 500.0 << 6.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
}

void MusicServicePlaybackTest::seekClamps() {
    QFETCH(double, target);
    QFETCH(double, expected);
    useLongClip(QStringLiteral("1001"));
    QCoro::waitFor(music()->playback()->playSongByID(QStringLiteral("1001")));
    // Paused so that the position stays where the seek puts it; a running song would drift away
    // from the expected value during the wait.
    player()->pause();
    QVERIFY(std::abs(music()->playback()->playbackDuration() - 6.0) < 0.2);
    // The measured duration may be off by up to 0.2 s, while the position is compared within 0.05
    // s. Setting exactly 6.0 fixes the upper limit, so that seek(500) has one exact result.
    music()->playback()->setPlaybackDuration(6.0);
    music()->playback()->seek(target);
    // The player may take up the new position only after some events, so it is polled; the
    // service's own value is then read directly.
    QVERIFY(waitUntil([&] { return std::abs(player()->playbackTime() - expected) < 0.05; }));
    QVERIFY(std::abs(music()->playback()->playbackTime() - expected) < 0.05);
}

void MusicServicePlaybackTest::playItemPausesTheCardPlaying() {
    useLongClip(QStringLiteral("1001"));
    const PageCard item = pageCard(QStringLiteral("s1"), QStringLiteral("song"), QStringLiteral("1001"),
                                   QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"));
    QCoro::waitFor(music()->playback()->playItem(item));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    QVERIFY(music()->playback()->isCardPlaying(item));
    // The very same call now pauses, because the card is the one playing.
    QCoro::waitFor(music()->playback()->playItem(item));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::paused);
    QVERIFY(!music()->playback()->isCardPlaying(item));
    // Paused, the same card starts again from the beginning.
    QCoro::waitFor(music()->playback()->playItem(item));
    QCOMPARE(player()->playbackStatus(), PlaybackStatus::playing);
    // Tells a new start from a resumed one only because little time has passed; the limit of 1 s
    // leaves room for slow starts.
    QVERIFY(player()->playbackTime() < 1.0);
}

// The kind travels as an int and is cast back in the test, so the enum needs no registration as a
// meta type.
void MusicServicePlaybackTest::playableSongsOfACard_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("songs");
    QTest::newRow("album, all of it")
        << "2001" << int(CanvasNodeKind::album) << 50 << QStringList{"1001", "1002", "1003"};
    QTest::newRow("album, its first tracks")
        << "2001" << int(CanvasNodeKind::album) << 2 << QStringList{"1001", "1002"};
    // The limit counts tracks of albums and playlists. A song card is its own single result, so
    // even 0 returns it.
    QTest::newRow("one song whatever the limit")
        << "1005" << int(CanvasNodeKind::song) << 0 << QStringList{"1005"};
    QTest::newRow("playlist only in the library")
        << "p.LP1" << int(CanvasNodeKind::playlist) << 12 << QStringList{"i.LS1001"};
    QTest::newRow("song nothing knows") << "999999" << int(CanvasNodeKind::song) << 12 << QStringList();
    // The id is that of a real song, so the empty result can only come from the kind.
    QTest::newRow("note") << "1001" << int(CanvasNodeKind::note) << 12 << QStringList();
}

void MusicServicePlaybackTest::playableSongsOfACard() {
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(int, limit);
    QFETCH(QStringList, songs);
    // Requests made while signing in are already recorded, so only the growth from here on counts.
    const qsizetype before = m_music->fake->requests().size();
    const QList<Song> found =
        QCoro::waitFor(music()->playback()->playableSongs(id, CanvasNodeKind(kind), limit));
    QStringList ids;
    for (const Song &song : found)
        ids.append(song.id());
    QCOMPARE(ids, songs);
    // A note must be turned away before any request is sent, not after a lookup that finds
    // nothing.
    if (CanvasNodeKind(kind) == CanvasNodeKind::note)
        QCOMPARE(m_music->fake->requests().size(), before);
}

void MusicServicePlaybackTest::catalogSongsComeInBatchesOfTwenty() {
    QStringList ids;
    // Gives 45 different ids, 1001 to 1045; with the repeat added below the list has 46 entries.
    for (int i = 0; i < 45; ++i)
        ids.append(QString::number(1001 + i));
    ids.append(QStringLiteral("1001")); // a repeat is asked for once
    const qsizetype before = m_music->fake->requests().size();
    const QHash<QString, Song> found = QCoro::waitFor(music()->playback()->catalogSongsByID(ids));
    // Two songs that the fake knows, both from the first batch. Ids without a song simply have no
    // key in the result.
    QVERIFY(found.contains(QStringLiteral("1001")));
    QVERIFY(found.contains(QStringLiteral("1008")));
    QList<qsizetype> sizes;
    const auto requests = m_music->fake->requests();
    for (qsizetype i = before; i < requests.size(); ++i) {
        if (requests[i].path.endsWith(QLatin1String("/songs")))
            sizes.append(test::AppleMusicFake::queryList(requests[i], QStringLiteral("ids")).size());
    }
    // Sorted because the order in which the batches reach the server is not part of what is
    // tested.
    std::sort(sizes.begin(), sizes.end());
    // 45 different ids make two full batches of 20 and a rest of 5. Had the repeat been sent too,
    // the rest would be 6.
    QCOMPARE(sizes, (QList<qsizetype>{5, 20, 20}));
    // A single id is looked up card by card, not batched.
    QVERIFY(QCoro::waitFor(music()->playback()->catalogSongsByID({QStringLiteral("1001")})).isEmpty());
}

// Creates a QCoreApplication, whose event loop waitFor() and waitUntil() depend on, without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(MusicServicePlaybackTest)
#include "tst_musicservice_playback.moc"
