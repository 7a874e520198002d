// Card previews: the states the page hears, played through the real media player from memory.

#include "BridgeFixture.h"
#include "FakeMusicSource.h"
#include "WaitUntil.h"
#include "canvas/CanvasTask.h"
#include "canvas/preview/CardPreviewPlayer.h"
#include "canvas/preview/PreviewClip.h"
#include "store/CanvasBoard.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <cmath>

#include <unistd.h>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A mono 16-bit WAV file of a soft tone.
QByteArray wavClip(int milliseconds) {
    // At 8000 samples a second, 500 ms becomes 4000 samples, and at two bytes each 8000 bytes of
    // PCM. The buffer starts uninitialized, so the loop below has to fill every sample.
    constexpr int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    // The tone swings between -800 and 800, far inside the 16-bit range, so the narrowing to
    // qint16 cannot overflow. Sample i starts at byte 2 * i.
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(800 * std::sin(i * 2 * M_PI * 440 / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain after it, plus the
    // samples. A 500 ms clip gives 36 + 8000 = 8036.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // The format chunk is 16 bytes long, and its fields must follow in this order: PCM, one
    // channel, sample rate, bytes per second (8000 * 2 = 16000), bytes per frame, bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    return wav + pcm;
}

/// The music service stand-in with preview clips by item id.
class PreviewMusic : public FakeMusicSource {
public:
    QHash<QString, QByteArray> clips;
    QStringList fetches;
    std::chrono::milliseconds fetchDelay{0};
    /// Runs while a fetch is under way (Apple Music starting meanwhile, say).
    std::function<void()> duringFetch;

    // Taking id by value keeps it alive in the coroutine across the wait below; a reference could
    // dangle once the caller moved on.
    QCoro::Task<std::optional<CanvasPreviewClip>> previewAudio(QString id, CanvasNodeKind kind) override {
        // Recorded before the delay and before any refusal, so tests can see that a request
        // reached the service even when it yields no clip. A song with id 9 is noted as "song|9".
        fetches.append(rawValue(kind) + QLatin1Char('|') + id);
        if (duringFetch)
            duringFetch();
        if (fetchDelay.count() > 0)
            co_await QCoro::sleepFor(fetchDelay);
        // Playlists and notes get no clip even when one is stored under their id, which is what
        // lets the data rows below supply a valid WAV for them and still expect "unavailable".
        if (kind == CanvasNodeKind::playlist || kind == CanvasNodeKind::note || !clips.contains(id))
            co_return std::nullopt;
        co_return CanvasPreviewClip{clips.value(id), QStringLiteral("audio/wav")};
    }
};

WebCanvasCard card(const QString &shapeID, const QString &id, const QString &kind = QStringLiteral("song")) {
    WebCanvasCard c;
    c.shapeID = shapeID;
    c.musicKitID = id;
    c.kind = kind;
    c.title = QStringLiteral("Title");
    c.subtitle = QStringLiteral("Artist");
    return c;
}

struct PreviewFixture : BridgeFixture {
    PreviewMusic music;
    CardPreviewPlayer *player = nullptr;

    PreviewFixture() {
        // The bridge takes ownership of the player, so the raw pointer is read out before the
        // move; afterwards the unique_ptr is empty.
        auto owned = std::make_unique<CardPreviewPlayer>(bridge.get());
        player = owned.get();
        bridge->setPreviewPlayer(std::move(owned));
        bridge->setPreviewService(&music);
        runner->take();
    }

    /// The preview states sent so far, as "shape:state".
    QStringList states() const {
        // The shape id is captured as it stands in the script, with its JavaScript escapes left
        // in. A script ending in previewStatus("s1", 'busy') reads as "s1:busy"; scripts for other
        // page functions do not match and are skipped.
        static const QRegularExpression call(
            QStringLiteral("^window\\.lirnBridge\\?\\.previewStatus\\(\"(.*)\", '(\\w+)'\\)$"));
        QStringList result;
        for (const QString &script : runner->scripts) {
            const QRegularExpressionMatch match = call.match(script);
            if (match.hasMatch())
                result.append(match.captured(1) + QLatin1Char(':') + match.captured(2));
        }
        return result;
    }

    // Waits for enough states and then compares the whole list, so a wrong or surplus state fails
    // too. The list grows from the start of the test and is not reset between calls: after waiting
    // for "playing", the next call must name "playing" again before "idle".
    bool waitForStates(const QStringList &expected, int timeoutMs = 15000) {
        return waitUntil([&] { return states().size() >= expected.size(); }, timeoutMs) &&
               states() == expected;
    }
};

} // namespace

class CardPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void busyAppleMusicPlaysNoPreview();
    void appleMusicStartingDuringTheFetchWins();
    void cardsWithoutAPlayableClipAreUnavailable_data();
    void cardsWithoutAPlayableClipAreUnavailable();
    void clipPlaysToItsEnd();
    void longClipStopsAtTheCap();
    void newPreviewReplacesTheRunningOne();
    void stoppingSilencesAtOnceAndSaysNothing();
    void loadingABoardStopsThePreview();
    void noMusicServiceIgnoresTheRequest();
};

void CardPreviewTest::busyAppleMusicPlaysNoPreview() {
    // One flag is set per pass: playing in the first, buffering in the second. Either alone has to
    // keep the preview from starting.
    for (const bool buffering : {false, true}) {
        PreviewFixture f;
        f.music.playing = !buffering;
        f.music.buffering = buffering;
        f.music.clips.insert(QStringLiteral("1"), wavClip(500));
        f.bridge->startPreview(card(QStringLiteral("s1"), QStringLiteral("1")));
        QVERIFY(f.waitForStates({QStringLiteral("s1:busy")}));
        // An empty fetch list shows that the music state is looked at before the service is asked
        // for a clip.
        QVERIFY(f.music.fetches.isEmpty());
        QVERIFY(!f.player->clip());
    }
}

void CardPreviewTest::appleMusicStartingDuringTheFetchWins() {
    PreviewFixture f;
    f.music.clips.insert(QStringLiteral("1"), wavClip(500));
    f.music.fetchDelay = std::chrono::milliseconds(50);
    // The hook runs after the fetch has begun and before its delay, so playback is still off when
    // the request is made and on when the clip arrives. Only a second look at the music state
    // after the fetch can produce "busy" here.
    f.music.duringFetch = [&] { f.music.playing = true; };
    f.bridge->startPreview(card(QStringLiteral("s1"), QStringLiteral("1")));
    QVERIFY(f.waitForStates({QStringLiteral("s1:busy")}));
    QVERIFY(!f.player->clip());
}

void CardPreviewTest::cardsWithoutAPlayableClipAreUnavailable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("clip");
    QTest::addColumn<QString>("askedAs");
    QTest::newRow("no clip in the catalog") << "song" << QByteArray() << "song|7";
    QTest::newRow("playlist card") << "playlist" << wavClip(300) << "playlist|7";
    QTest::newRow("note card") << "note" << wavClip(300) << "note|7";
    // The service does hand these bytes over as a clip, unlike in the other rows, so "unavailable"
    // has to come from the media player failing to open them.
    QTest::newRow("bytes that are no audio")
        << "album" << QByteArray("<html>no audio here</html>") << "album|7";
}

void CardPreviewTest::cardsWithoutAPlayableClipAreUnavailable() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, clip);
    QFETCH(QString, askedAs);
    PreviewFixture f;
    if (!clip.isEmpty())
        f.music.clips.insert(QStringLiteral("7"), clip);
    // The quotes in the shape id check that it is escaped when written into the script; unescaped,
    // they would end the string literal early.
    f.bridge->startPreview(card(QStringLiteral("card \"7\""), QStringLiteral("7"), kind));
    QVERIFY(f.waitForStates({QStringLiteral("card \\\"7\\\":unavailable")}));
    // Exactly one request goes out, under the card's own kind. Playlists and notes are therefore
    // also asked for, and it is the service that answers with nothing.
    QCOMPARE(f.music.fetches, QStringList{askedAs});
    QVERIFY(!f.player->clip());
}

void CardPreviewTest::clipPlaysToItsEnd() {
    PreviewFixture f;
    f.music.clips.insert(QStringLiteral("9"), wavClip(700));
    // A kind text that names no kind is previewed as a song.
    f.bridge->startPreview(card(QStringLiteral("s9"), QStringLiteral("9"), QStringLiteral("track")));
    QVERIFY(f.waitForStates({QStringLiteral("s9:playing")}));
    // The clip must be looked at while it still plays, because the player lets go of it at the
    // end, as the check after "idle" shows.
    QVERIFY(f.player->clip());
    QVERIFY(f.waitForStates({QStringLiteral("s9:playing"), QStringLiteral("s9:idle")}));
    QCOMPARE(f.music.fetches, QStringList{QStringLiteral("song|9")});
    QVERIFY(!f.player->clip());
    // A preview that ran to its end leaves its finished task in place, whereas stopPreview clears
    // the task altogether.
    QVERIFY(f.player->previewTask() && f.player->previewTask()->isFinished());
}

void CardPreviewTest::longClipStopsAtTheCap() {
    PreviewFixture f;
    // The cap is set before the preview starts. With 400 ms against a 60-second clip, "idle"
    // within the 20-second wait can only come from the cap.
    f.player->setMaximumPlaybackMs(400);
    f.music.clips.insert(QStringLiteral("long"), wavClip(60000));
    f.bridge->startPreview(card(QStringLiteral("s"), QStringLiteral("long")));
    // Far less than the clip's own minute.
    QVERIFY(f.waitForStates({QStringLiteral("s:playing"), QStringLiteral("s:idle")}, 20000));
    QVERIFY(!f.player->clip());
}

void CardPreviewTest::newPreviewReplacesTheRunningOne() {
    PreviewFixture f;
    f.music.clips.insert(QStringLiteral("a"), wavClip(60000));
    f.music.clips.insert(QStringLiteral("b"), wavClip(500));
    f.bridge->startPreview(card(QStringLiteral("A"), QStringLiteral("a")));
    QVERIFY(f.waitForStates({QStringLiteral("A:playing")}));
    // A QPointer turns null when its object is deleted, so the check below holds whether the
    // player deletes the old clip at once or merely stops it first.
    QPointer<PreviewClip> first = f.player->clip();
    f.bridge->startPreview(card(QStringLiteral("B"), QStringLiteral("b")));
    // No event loop runs between the new request and this line, so the old clip has to fall silent
    // inside startPreview itself.
    QVERIFY(!first || !first->isPlaying());
    // There is no "A:idle" in the list: a replaced preview ends without telling the page.
    QVERIFY(f.waitForStates(
        {QStringLiteral("A:playing"), QStringLiteral("B:playing"), QStringLiteral("B:idle")}));
}

void CardPreviewTest::stoppingSilencesAtOnceAndSaysNothing() {
    PreviewFixture f;
    f.music.clips.insert(QStringLiteral("a"), wavClip(60000));
    f.bridge->startPreview(card(QStringLiteral("A"), QStringLiteral("a")));
    QVERIFY(f.waitForStates({QStringLiteral("A:playing")}));
    QPointer<PreviewClip> clip = f.player->clip();
    // This goes through the message route the page uses, with no body, while the second half of
    // the test calls stopPreview directly.
    f.bridge->handleMessage(QStringLiteral("stopPreview"), std::nullopt);
    QVERIFY(!f.player->clip());
    QVERIFY(!clip || !clip->isPlaying());
    QVERIFY(!f.player->previewTask());
    // Stopped while still loading: nothing at all reaches the page.
    f.music.fetchDelay = std::chrono::milliseconds(200);
    f.bridge->startPreview(card(QStringLiteral("C"), QStringLiteral("a")));
    f.bridge->stopPreview();
    // The wait is meant to time out. Its 1200 ms reach well past the 200 ms fetch, so a late
    // answer for the stopped card would show up as a second state.
    QVERIFY(!waitUntil([&] { return f.states().size() > 1; }, 1200));
    QCOMPARE(f.states(), QStringList{QStringLiteral("A:playing")});
}

void CardPreviewTest::loadingABoardStopsThePreview() {
    PreviewFixture f;
    f.music.clips.insert(QStringLiteral("a"), wavClip(60000));
    f.bridge->startPreview(card(QStringLiteral("A"), QStringLiteral("a")));
    QVERIFY(f.waitForStates({QStringLiteral("A:playing")}));
    f.bridge->loadBoard(CanvasBoard(QStringLiteral("Board 1"), QString(), QStringLiteral("square.grid.2x2")));
    QVERIFY(!f.player->clip());
    // Loading a board is as quiet as an explicit stop: "A:playing" stays the only state, with no
    // "idle" after it.
    QVERIFY(!waitUntil([&] { return f.states().size() > 1; }, 800));
}

void CardPreviewTest::noMusicServiceIgnoresTheRequest() {
    PreviewFixture f;
    // Replaces the service the fixture installed, so the request finds none. Neither a state nor a
    // task may come of it.
    f.bridge->setPreviewService(nullptr);
    f.bridge->startPreview(card(QStringLiteral("A"), QStringLiteral("a")));
    QVERIFY(!waitUntil([&] { return !f.states().isEmpty(); }, 300));
    QVERIFY(!f.player->previewTask());
}

int main(int argc, char **argv) {
    // Without a sound server the default media engine cannot open an audio sink at all; the
    // other engine Qt ships plays on its own clock, which is what this test needs.
    const QString runtime =
        qEnvironmentVariable("XDG_RUNTIME_DIR", QStringLiteral("/run/user/%1").arg(::getuid()));
    // A backend already chosen in the environment is kept, and a PulseAudio socket in the runtime
    // folder leaves the default engine in use.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND") &&
        !QFile::exists(runtime + QStringLiteral("/pulse/native")))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The platform plugin is picked while QApplication is constructed, so this has to be set
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CardPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cardpreview.moc"
