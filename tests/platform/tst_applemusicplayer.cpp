// The preview player through the real QMediaPlayer, with clips served by the loopback fake.
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/desktop/NullAudioSink.h"
#include "platform/network/SharedNetwork.h"
#include "support/AppleMusicFake.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace lirn::applemusic;
using lirn::test::AppleMusicFake;

// QTest::addColumn and QFETCH carry column values through Qt's meta-type system, so the error enum
// is registered here for the "error" column of clipsThatCannotPlay.
Q_DECLARE_METATYPE(lirn::applemusic::AppleMusicError)

namespace {

/// Runs the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    // The predicate is polled about every 20 ms while a nested event loop lets network replies,
    // player signals and coroutines proceed. It is called once more after the loop, so a condition
    // met during the last turn still counts. It therefore has to be repeatable and free of side
    // effects, and the wait can overrun the timeout by about one turn.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

// Each test gets a fresh fake server, client and player from init, fills the queue with items
// whose clips the fake serves, and drives the player through coroutines that QCoro::waitFor runs
// to completion. What happens later, such as the end of a clip, is awaited with waitUntil, since
// playback runs in real time on the event loop. The requests the fake has recorded show whether a
// clip was downloaded, reused or refused beforehand.
class AppleMusicPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void playsAClipAndMovesOnAtItsEnd();
    void theEndOfTheQueueGoesBackToTheStart();
    void pauseAndSeek();
    void skipsWithinTheQueue();
    void insertsAfterTheCurrentEntryOrAtTheTail();
    void clipsThatCannotPlay_data();
    void clipsThatCannotPlay();
    void changingTheQueueWhileLoadingCancels();
    void destroyingThePlayerWhileLoadingCancels();
    void previewsLogNoWarningOnTheNullSink();

private:
    PlayerItem item(const QString &id, const QString &clip) const;
    QList<PlayerItem> items(const QStringList &ids) const;

    // Members are destroyed in reverse order of declaration. This order therefore takes down the
    // player before the client it was given by raw pointer, and the fake server last, as cleanup
    // does explicitly.
    std::unique_ptr<AppleMusicFake> m_fake;
    std::unique_ptr<AppleMusicClient> m_client;
    std::unique_ptr<AppleMusicPlayer> m_player;
};

PlayerItem AppleMusicPlayerTest::item(const QString &id, const QString &clip) const {
    PlayerItem item;
    item.id = id;
    item.title = QStringLiteral("Song ") + id;
    item.subtitle = QStringLiteral("Nova Quartet");
    // There are three cases: an empty clip leaves previewURL unset, a path such as
    // "/preview/1001.wav" becomes an address on the fake, and anything else, such as a full http
    // link, is used as it stands.
    if (!clip.isEmpty())
        item.previewURL = clip.startsWith(u'/') ? m_fake->url(clip) : QUrl(clip);
    return item;
}

// The song id also names the clip, so "1002" plays "/preview/1002.wav" and requests can be told
// apart by song.
QList<PlayerItem> AppleMusicPlayerTest::items(const QStringList &ids) const {
    QList<PlayerItem> list;
    for (const QString &id : ids)
        list.append(item(id, QStringLiteral("/preview/%1.wav").arg(id)));
    return list;
}

void AppleMusicPlayerTest::init() {
    m_fake = std::make_unique<AppleMusicFake>();
    QVERIFY(m_fake->isListening());
    // Media downloads carry no token, so the client needs none here.
    m_client = std::make_unique<AppleMusicClient>(nullptr, lirn::SharedNetwork::application());
    m_player = std::make_unique<AppleMusicPlayer>(m_client.get());
    m_player->setVolume(0);
}

void AppleMusicPlayerTest::cleanup() {
    // Reset in reverse order of creation: the player holds work that goes through the client, and
    // the client may have requests open at the fake. After a test that has already destroyed the
    // player, the first reset does nothing.
    m_player.reset();
    m_client.reset();
    m_fake.reset();
}

void AppleMusicPlayerTest::playsAClipAndMovesOnAtItsEnd() {
    // setQueue returns one id per queue entry, in queue order. These are the ids that
    // currentEntry() reports, and they are distinct from the song ids passed in.
    const QStringList entryIDs = m_player->setQueue(items({"1001", "1002"}));
    QCOMPARE(entryIDs.size(), 2);
    QCOMPARE(m_player->currentEntry()->id, entryIDs.first());
    // The spies are attached after setQueue, so signals from filling the queue are not counted.
    QSignalSpy states(m_player.get(), &AppleMusicPlayer::stateChanged);
    QSignalSpy queue(m_player.get(), &AppleMusicPlayer::queueChanged);

    const auto started = QCoro::waitFor(m_player->play());
    QVERIFY2(started.ok(), qPrintable(appleMusicErrorText(started.error())));
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::playing);
    QVERIFY(states.size() >= 1);
    QVERIFY(m_player->isPreparedToPlay());

    // The clip's time runs.
    QVERIFY(waitUntil([this] { return m_player->playbackTime() > 0.2; }, 20000));
    // The served clip lasts one second. The margin of 0.1 s allows for a duration that the media
    // backend reports slightly off.
    QVERIFY(m_player->clipDuration() > 0.9 && m_player->clipDuration() < 1.1);

    // At the end of the one-second clip the next entry plays, then the queue ends.
    QVERIFY(waitUntil([&] { return m_player->currentEntry()->id == entryIDs.at(1); }, 20000));
    QVERIFY(queue.size() >= 1);
    // The entry changing is not proof that its clip plays. This waits until the second clip really
    // runs, so the stop awaited next is the one that follows it.
    QVERIFY(waitUntil(
        [this] {
            return m_player->playbackStatus() == PlaybackStatus::playing && m_player->playbackTime() > 0.1;
        },
        20000));
    QVERIFY(waitUntil([this] { return m_player->playbackStatus() == PlaybackStatus::stopped; }, 20000));
    // Running off the end leaves the last entry current instead of clearing it. The two requests
    // below are one download for each clip.
    QCOMPARE(m_player->currentEntry()->id, entryIDs.at(1));
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/preview/")).size(), 2);
}

void AppleMusicPlayerTest::theEndOfTheQueueGoesBackToTheStart() {
    m_player->setQueue(items({"1001"}));
    // What the player says the moment it stops is what the now-playing state takes.
    std::optional<double> timeAtStop;
    // The time is read inside the signal handler because a value corrected only after the signal
    // would already have been picked up wrongly by listeners. Only the first stop is kept, so
    // later state changes cannot overwrite it.
    connect(m_player.get(), &AppleMusicPlayer::stateChanged, this, [&] {
        if (m_player->playbackStatus() == PlaybackStatus::stopped && !timeAtStop)
            timeAtStop = m_player->playbackTime();
    });
    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QVERIFY(waitUntil([&] { return timeAtStop.has_value(); }, 20000));
    // A press on play starts the clip from its beginning, so the timeline shows it there, not
    // full at the clip's end.
    QCOMPARE(*timeAtStop, 0.0);
    QCOMPARE(m_player->playbackTime(), 0.0);
    QVERIFY(m_player->currentEntry());

    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QVERIFY(waitUntil([this] { return m_player->playbackTime() > 0.1; }, 20000));
    // The clip lasts one second, so a time between 0.1 and 0.9 shows that it started over and did
    // not resume at its end.
    QVERIFY(m_player->playbackTime() < 0.9);
}

void AppleMusicPlayerTest::pauseAndSeek() {
    // Four seconds leave room to start at 2.0 and to seek back without reaching the end of the
    // clip during the test.
    m_fake->setMediaFile(QStringLiteral("long.wav"), AppleMusicFake::generateWav(4.0), "audio/wav");
    m_player->setQueue({item(QStringLiteral("1001"), QStringLiteral("/preview/long.wav"))});
    // A position set before the clip is loaded applies once it is.
    m_player->setPlaybackTime(2.0);
    // Before anything is loaded, the player already reports the requested position, so a timeline
    // can show it at once.
    QCOMPARE(m_player->playbackTime(), 2.0);
    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QVERIFY(waitUntil([this] { return m_player->playbackTime() >= 2.0; }, 20000));

    m_player->pause();
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::paused);
    m_player->setPlaybackTime(0.5);
    // The seek may take effect only after some turns of the event loop, so it is polled with a
    // tolerance of 0.05 s instead of compared at once.
    QVERIFY(waitUntil([this] { return std::abs(m_player->playbackTime() - 0.5) < 0.05; }, 10000));
    // If the clip were still running, 300 ms would bring it to about 0.8, well outside the
    // tolerance around 0.5.
    QTest::qWait(300);
    QVERIFY2(std::abs(m_player->playbackTime() - 0.5) < 0.05, "a paused clip does not advance");

    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::playing);
    QVERIFY(waitUntil([this] { return m_player->playbackTime() > 0.7; }, 20000));
    // Playing again does not download the clip again.
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/preview/")).size(), 1);
    m_player->stop();
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::stopped);
}

void AppleMusicPlayerTest::skipsWithinTheQueue() {
    // Starting at index 1 of three leaves an entry on either side, so both directions can be
    // tried.
    const QStringList ids = m_player->setQueue(items({"1001", "1002", "1004"}), 1);
    QCOMPARE(m_player->currentEntry()->id, ids.at(1));
    QSignalSpy queue(m_player.get(), &AppleMusicPlayer::queueChanged);

    // Stopped: skipping moves the current entry without playing.
    QVERIFY(QCoro::waitFor(m_player->skipToPreviousEntry()).ok());
    QCOMPARE(m_player->currentEntry()->id, ids.at(0));
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::stopped);
    // Skipping back from the first entry reports endOfQueue and leaves the entry where it is; the
    // queue does not wrap around.
    QCOMPARE(QCoro::waitFor(m_player->skipToPreviousEntry()).error(), AppleMusicError::endOfQueue);
    QCOMPARE(m_player->currentEntry()->id, ids.at(0));

    // Playing: the next entry plays at once.
    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QVERIFY(QCoro::waitFor(m_player->skipToNextEntry()).ok());
    QCOMPARE(m_player->currentEntry()->id, ids.at(1));
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::playing);
    QVERIFY(QCoro::waitFor(m_player->skipToNextEntry()).ok());
    QCOMPARE(m_player->currentEntry()->id, ids.at(2));
    QCOMPARE(QCoro::waitFor(m_player->skipToNextEntry()).error(), AppleMusicError::endOfQueue);
    QCOMPARE(m_player->currentEntry()->id, ids.at(2));
    // One signal for each skip that moved: 1 to 0, 0 to 1 and 1 to 2. The two refused skips and
    // the call to play add none.
    QCOMPARE(queue.size(), 3);
    // The skip made while stopped downloaded nothing. The requests come from play (1001) and from
    // the two skips during playback (1002, 1004).
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/preview/")).size(), 3);
}

void AppleMusicPlayerTest::insertsAfterTheCurrentEntryOrAtTheTail() {
    // Into an empty queue: the entry becomes current.
    const QString first =
        m_player->insert(items({"1001"}).first(), QueueInsertionPosition::afterCurrentEntry);
    QCOMPARE(m_player->currentEntry()->id, first);

    const QString tail = m_player->insert(items({"1005"}).first(), QueueInsertionPosition::tail);
    // Play-next blocks are inserted last to first, so they follow the current entry in order.
    const QString nextB =
        m_player->insert(items({"1007"}).first(), QueueInsertionPosition::afterCurrentEntry);
    // The queue was [first, nextB, tail]. Inserting after the current entry again puts nextA ahead
    // of nextB, giving [first, nextA, nextB, tail].
    const QString nextA =
        m_player->insert(items({"1006"}).first(), QueueInsertionPosition::afterCurrentEntry);
    // The same song twice is two entries.
    const QString again = m_player->insert(items({"1001"}).first(), QueueInsertionPosition::tail);

    QStringList order;
    QStringList songIDs;
    for (const PlayerQueueEntry &entry : m_player->entries()) {
        order.append(entry.id);
        songIDs.append(entry.item.id);
    }
    QCOMPARE(order, (QStringList{first, nextA, nextB, tail, again}));
    QCOMPARE(songIDs, (QStringList{"1001", "1006", "1007", "1005", "1001"}));
    // Song 1001 is in the queue twice, so the set reaches five only if entry ids are unique per
    // insertion and not derived from the song.
    QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), 5);
    QCOMPARE(m_player->currentEntry()->id, first);

    // After skipping, play-next lands after the new current entry.
    QVERIFY(QCoro::waitFor(m_player->skipToNextEntry()).ok());
    // The skip made nextA at index 1 current, so the new entry lands at index 2 and pushes nextB
    // to index 3.
    const QString afterSkip =
        m_player->insert(items({"1008"}).first(), QueueInsertionPosition::afterCurrentEntry);
    QCOMPARE(m_player->entries().at(2).id, afterSkip);
    QCOMPARE(m_player->entries().size(), 6);
}

void AppleMusicPlayerTest::clipsThatCannotPlay_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<AppleMusicError>("error");
    // The number of requests the fake should see. Zero means the clip was refused before anything
    // was sent, one means the failure came from the reply or from playing it.
    QTest::addColumn<int>("downloads");
    QTest::newRow("no clip link") << QString() << qint64(1 << 20) << AppleMusicError::noPreview << 0;
    QTest::newRow("remote plain http") << QStringLiteral("http://audio.example.com/1001.m4a")
                                       << qint64(1 << 20) << AppleMusicError::insecureLink << 0;
    // The cap of 1000 bytes is smaller than the clip, so the request goes out but the download is
    // refused for its size. The other rows use 1 << 20 bytes (1 MiB) to keep the cap out of play.
    QTest::newRow("over the size cap")
        << QStringLiteral("/preview/1001.wav") << qint64(1000) << AppleMusicError::tooLarge << 1;
    QTest::newRow("missing clip") << QStringLiteral("/preview/gone.wav") << qint64(1 << 20)
                                  << AppleMusicError::notFound << 1;
    QTest::newRow("not audio") << QStringLiteral("/preview/garbage.wav") << qint64(1 << 20)
                               << AppleMusicError::playbackFailed << 1;
}

void AppleMusicPlayerTest::clipsThatCannotPlay() {
    QFETCH(QString, clip);
    QFETCH(qint64, cap);
    QFETCH(AppleMusicError, error);
    QFETCH(int, downloads);
    // Registered for each row, though only "not audio" asks for it. Its 20000 bytes stay under
    // that row's cap, so the failure comes from decoding and not from size.
    m_fake->setMediaFile(QStringLiteral("garbage.wav"), QByteArray(20000, '\x5a'), "audio/wav");
    m_player->setClipSizeCap(cap);
    m_player->setQueue({item(QStringLiteral("1001"), clip)});

    const auto result = QCoro::waitFor(m_player->play());
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), error);
    QVERIFY(!appleMusicErrorText(result.error()).isEmpty());
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::stopped);
    QVERIFY(!m_player->isPreparedToPlay());
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/preview/")).size(), downloads);
}

void AppleMusicPlayerTest::changingTheQueueWhileLoadingCancels() {
    m_player->setQueue(items({"1001"}));
    // The task is kept instead of awaited, so the queue is replaced before the event loop gets a
    // turn and the start is still pending.
    auto pending = m_player->play();
    m_player->setQueue(items({"1002"}));
    const auto result = QCoro::waitFor(std::move(pending));
    // The abandoned start completes with an error instead of leaving its caller waiting, and the
    // player can then start the new queue normally.
    QCOMPARE(result.error(), AppleMusicError::cancelled);
    QCOMPARE(m_player->playbackStatus(), PlaybackStatus::stopped);
    QVERIFY(QCoro::waitFor(m_player->play()).ok());
    QCOMPARE(m_player->currentEntry()->item.id, QStringLiteral("1002"));
}

void AppleMusicPlayerTest::destroyingThePlayerWhileLoadingCancels() {
    // The delay of 200 ms keeps the reply open, so the player is destroyed after the request has
    // arrived but before the clip has.
    m_fake->respond(
        "GET", QStringLiteral("/preview/1001.wav"),
        lirn::test::CannedResponse::bytes(AppleMusicFake::generateWav(1.0), "audio/wav").withDelay(200));
    m_player->setQueue(items({"1001"}));
    auto pending = m_player->play();
    QVERIFY(m_fake->waitForRequests(1));
    m_player.reset();
    // The task outlives the player and must still complete. The client and the fake stay alive
    // here until cleanup.
    QCOMPARE(QCoro::waitFor(std::move(pending)).error(), AppleMusicError::cancelled);
}

void AppleMusicPlayerTest::previewsLogNoWarningOnTheNullSink() {
    if (lirn::hasAudioDevice())
        QSKIP("This session has a sound device: the null sink is not used.");
    // The media player's warnings are those of real playback only, and its errors still end
    // a start that cannot play.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Resource not found")));
    // m_player was built in init, before the warning filter was set. This second player is built
    // under the filter, so a warning during construction fails the test too.
    AppleMusicPlayer fresh(m_client.get());
    m_player->setQueue(items({"1001", "1002"}));
    const auto started = QCoro::waitFor(m_player->play());
    QVERIFY2(started.ok(), qPrintable(appleMusicErrorText(started.error())));
    QVERIFY(QCoro::waitFor(m_player->skipToNextEntry()).ok());
    // Clearing the queue after playback puts the release of a loaded clip under the warning filter
    // as well.
    m_player->clearQueue();
    m_fake->setMediaFile(QStringLiteral("garbage.wav"), QByteArray(20000, '\x5a'), "audio/wav");
    m_player->setQueue({item(QStringLiteral("1003"), QStringLiteral("/preview/garbage.wav"))});
    const auto failed = QCoro::waitFor(m_player->play());
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error(), AppleMusicError::playbackFailed);
    // The bus messages of the last load reach the log on the next turns of the event loop.
    QTest::qWait(200);
}

// Runs the private slots under a QCoreApplication, without a GUI. The .moc include that follows is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(AppleMusicPlayerTest)
#include "tst_applemusicplayer.moc"
