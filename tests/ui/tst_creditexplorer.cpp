// The credit explorer against the loopback knowledge server, playing through the real music
// service signed in to the loopback Apple Music fake.
#include "AppearanceChange.h"
#include "BrowsePageFixtures.h"
#include "LayoutAudit.h"

#include "core/Defaults.h"
#include "knowledge/SharedFinding.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "support/KnowledgeServerFake.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"
#include "ui/home/CreditExplorerSheet.h"
#include "ui/home/CreditFindingCard.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Only subject, artist and work vary. The fixed speaker "Sam Speaker" and publisher "Weekly" must
// match the credits registered in init(), because the switching test follows them from card to
// card. Passing {} for the work gives no value, while QString() gives a value that holds an empty
// string.
SharedFinding finding(const QString &subject, const QString &artist, const std::optional<QString> &work) {
    SharedFinding made;
    made.subject = subject;
    made.artist = artist;
    made.artistWork = work;
    made.relation = QStringLiteral("formative_listening");
    made.speaker = QStringLiteral("Sam Speaker");
    made.quote = QStringLiteral("It changed how I play.");
    made.context = QStringLiteral("Interview");
    made.sourceURL = QStringLiteral("https://news.example.org/interview");
    made.sourceTitle = QStringLiteral("An interview");
    made.publisher = QStringLiteral("Weekly");
    made.mediaType = QStringLiteral("written");
    made.directness = QStringLiteral("direct_quote");
    made.provider = QStringLiteral("gemini");
    made.model = QStringLiteral("model-1");
    made.method = kSharedFindingMethod;
    made.publishedAt = QStringLiteral("1969-07-01");
    made.created = 1'700'000'000;
    return made;
}

// Uses the type's own serialisation, so the fake server's answer keeps to the field names of
// SharedFinding.
QJsonArray json(const QList<SharedFinding> &findings) {
    QJsonArray array;
    for (const SharedFinding &f : findings)
        array.append(f.toJsonObject());
    return array;
}

// Keeps the queue's order and its duplicates, so comparing with a one-item list also proves that
// nothing else was queued.
QStringList queuedIDs(const applemusic::AppleMusicPlayer &player) {
    QStringList ids;
    for (const applemusic::PlayerQueueEntry &entry : player.entries())
        ids.append(entry.item.id);
    return ids;
}

} // namespace

// Each test runs against a fresh set of fakes, settings and services built by init(), and opens
// its own sheet through sheet(). The loads run on the event loop, so a test first checks what a
// call changes at once and then waits for the outcome.
class CreditExplorerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsTheFindingsOfACredit();
    void emptyWhenNothingIsKnown_data();
    void emptyWhenNothingIsKnown();
    void theEmptySheetShowsItsWholeText();
    void switchesToASpeakerOrPublication();
    void playsTheCitedWork();
    void boardButton_data();
    void boardButton();
    void aLoadLetGoEnds_data();
    void aLoadLetGoEnds();
    void longListScrollBar_data();
    void longListScrollBar();

private:
    // The environment built here holds nothing but the fake server's address, so variables of the
    // machine running the test do not reach the sheet through it. The services are passed as raw
    // pointers that the fixture keeps owning; a sheet must therefore be gone before cleanup(),
    // which holds because each test keeps it in a local unique_ptr.
    std::unique_ptr<CreditExplorerSheet> sheet(const CreditLookupTarget &target) {
        BrowsePageServices services;
        services.music = m_music->service.get();
        services.theme = m_theme.get();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LIRN_KNOWLEDGE_URL"), m_knowledge->baseURL().toString());
        return std::make_unique<CreditExplorerSheet>(target, services, environment);
    }

    // Declared in order of dependence: the settings file lies inside the temporary directory, and
    // the music service and theme are given those settings.
    std::unique_ptr<TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<SignedInMusicService> m_music;
    std::unique_ptr<KnowledgeServerFake> m_knowledge;
    std::unique_ptr<Theme> m_theme;
};

// A failed check here makes Qt Test skip the test function but still call cleanup(), which copes
// with members not yet created because resetting an empty unique_ptr does nothing.
void CreditExplorerTest::init() {
    m_xdg = std::make_unique<TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_music = std::make_unique<SignedInMusicService>();
    m_music->start(*m_defaults, QStringLiteral("lirn.test.creditexplorer"));
    m_knowledge = std::make_unique<KnowledgeServerFake>();
    QVERIFY(m_knowledge->isListening());
    m_theme = std::make_unique<Theme>(m_defaults.get(), nullptr);
    // The two subjects differ only in letter case and share one artist, and the second names no
    // work. Together they show that findings are listed singly while artists are counted once.
    m_knowledge->setCreditDetail(
        QStringLiteral("author"), QStringLiteral("Jane Writer"),
        json({finding(QStringLiteral("Bossa Nova Trio"), QStringLiteral("Nova Quartet"),
                      QStringLiteral("Harbour Lights")),
              finding(QStringLiteral("BOSSA nova trio"), QStringLiteral("Nova Quartet"), QString())}));
    // The speaker and publication lists are what the buttons on Jane Writer's cards lead to. Both
    // names have to equal those set in finding(), or the switched sheet would find nothing.
    m_knowledge->setCreditDetail(
        QStringLiteral("speaker"), QStringLiteral("Sam Speaker"),
        json({finding(QStringLiteral("Someone"), QStringLiteral("Nova Quartet"), {})}));
    m_knowledge->setCreditDetail(
        QStringLiteral("publisher"), QStringLiteral("Weekly"),
        json({finding(QStringLiteral("Someone"), QStringLiteral("Nova Quartet"), {})}));
}

// Runs in reverse order of creation, so the theme and the music service go before the settings
// they were given, and the temporary directory goes last.
void CreditExplorerTest::cleanup() {
    m_theme.reset();
    m_knowledge.reset();
    m_music.reset();
    m_defaults.reset();
    m_xdg.reset();
}

void CreditExplorerTest::loadsTheFindingsOfACredit() {
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Jane Writer")});
    // Nothing has run the event loop yet, so the sheet must still be loading. The spy below relies
    // on the same fact: it is attached after construction and would miss a signal sent from the
    // constructor.
    QCOMPARE(explorer->contentState(), QStringLiteral("Loading"));
    QCOMPARE(explorer->kindText(), QStringLiteral("WRITER"));
    QSignalSpy loaded(explorer.get(), &CreditExplorerSheet::loaded);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(explorer->contentState(), QStringLiteral("List"));
    QCOMPARE(explorer->nameText(), QStringLiteral("Jane Writer"));
    // Two findings, both by Nova Quartet, give "2 cited connections" but "1 artist".
    QCOMPARE(explorer->countText(), QStringLiteral("2 cited connections across 1 artist"));
    const QList<CreditFindingCard *> cards = explorer->cards();
    QCOMPARE(cards.size(), 2);
    // The first finding cites a work, so its button offers Harbour Lights; the second has an empty
    // work and falls back to the artist's name.
    QCOMPARE(cards.first()->playButton()->toolTip(), QStringLiteral("Play Harbour Lights"));
    QCOMPARE(cards.last()->playButton()->toolTip(), QStringLiteral("Play Nova Quartet"));
    // No board callback: no board button.
    QCOMPARE(cards.first()->boardButton(), nullptr);
    QVERIFY(cards.first()->speakerButton());
    QVERIFY(cards.first()->publisherButton());
}

void CreditExplorerTest::emptyWhenNothingIsKnown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("a credit the server does not know") << "author"
                                                       << "Nobody Known"
                                                       << "WRITER";
    // The findings are registered under author, speaker and publisher. Any other kind ends empty
    // even for a known name, and its label falls back to "SOURCE".
    QTest::newRow("a kind outside the three") << "editor"
                                              << "Jane Writer"
                                              << "SOURCE";
    // In a URL path ".." means the parent directory, so it cannot stand for a name; the sheet has
    // to end empty rather than keep loading.
    QTest::newRow("a name that cannot be one path segment") << "author"
                                                            << ".."
                                                            << "WRITER";
}

void CreditExplorerTest::emptyWhenNothingIsKnown() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    auto explorer = sheet({kind, name});
    // Polls the state instead of waiting for the signal, which also works if loading ended before
    // the wait began.
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QCOMPARE(explorer->contentState(), QStringLiteral("Empty"));
    QTEST(explorer->kindText(), "label");
    QCOMPARE(explorer->countText(), QString());
}

// The empty sheet's two-line text about a long name keeps all its lines: it kept the height of
// one line and lost the end ("… will appear here automatically.").
void CreditExplorerTest::theEmptySheetShowsItsWholeText() {
    // This name has no findings on the fake server, which is what brings up the empty text.
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Marguerite Longname-Oyelaran")});
    // The size is fixed before showing, so the text wraps at a known width when the layout is
    // audited.
    explorer->resize(620, 560);
    explorer->show();
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QCOMPARE(explorer->contentState(), QStringLiteral("Empty"));
    const QStringList problems = LayoutAudit(explorer.get()).problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void CreditExplorerTest::switchesToASpeakerOrPublication() {
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Jane Writer")});
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    explorer->cards().first()->speakerButton()->click();
    // The label changes within the click, before the new findings arrive. After each load the
    // cards are fetched again, since the earlier ones belonged to the previous credit's list.
    QCOMPARE(explorer->kindText(), QStringLiteral("SPEAKER"));
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QCOMPARE(explorer->nameText(), QStringLiteral("Sam Speaker"));
    // On the speaker's own sheet the speaker is no button; the publication still is.
    QCOMPARE(explorer->cards().first()->speakerButton(), nullptr);
    explorer->cards().first()->publisherButton()->click();
    QCOMPARE(explorer->kindText(), QStringLiteral("PUBLICATION"));
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QCOMPARE(explorer->cards().first()->publisherButton(), nullptr);
    QVERIFY(explorer->cards().first()->speakerButton());
}

void CreditExplorerTest::playsTheCitedWork() {
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Jane Writer")});
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    CreditFindingCard *card = explorer->cards().first();
    card->playButton()->click();
    // The key is artist and work joined by a bar, and is set within the click. The second card
    // shares the artist but has no work, so it does not match and stays idle.
    QCOMPARE(explorer->resolvingKey(), std::optional<QString>(QStringLiteral("Nova Quartet|Harbour Lights")));
    QVERIFY(card->isBusy());
    QVERIFY(!explorer->cards().last()->isBusy());
    // The key is cleared once the lookup and the start of playback are over, so the queue and the
    // current song can be checked from here on.
    QVERIFY(waitUntil([&explorer] { return !explorer->resolvingKey(); }));
    QCOMPARE(queuedIDs(*m_music->player), QStringList{QStringLiteral("1001")});
    QCOMPARE(m_music->service->playback()->currentMusicKitID(),
             std::optional<QString>(QStringLiteral("1001")));
    QVERIFY(!card->isBusy());
}

void CreditExplorerTest::boardButton_data() {
    QTest::addColumn<bool>("adds");
    QTest::newRow("start a board, then close") << false;
    QTest::newRow("add to the board, stay open") << true;
}

void CreditExplorerTest::boardButton() {
    QFETCH(bool, adds);
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Jane Writer")});
    QList<MusicItemSummary> added;
    QList<MusicItemSummary> started;
    bool dismissed = false;
    // The start callback is set in both rows and the add callback in one, so the adding row also
    // proves that add wins when both exist. They are assigned before the wait below lets the cards
    // load, as a card without a callback gets no board button.
    if (adds)
        explorer->onAddArtistToBoard = [&added](const MusicItemSummary &item) { added.append(item); };
    explorer->onStartBoardWithArtist = [&started](const MusicItemSummary &item) { started.append(item); };
    explorer->onDismiss = [&dismissed] { dismissed = true; };
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QAbstractButton *board = explorer->cards().first()->boardButton();
    QVERIFY(board);
    QCOMPARE(board->toolTip(), adds ? QStringLiteral("Add Nova Quartet to board")
                                    : QStringLiteral("Start board with Nova Quartet"));
    board->click();
    // The "add|" prefix is used in both rows, also when a board is started. It keeps this key
    // apart from the play key "Nova Quartet|Harbour Lights", so the card does not show itself as
    // busy playing.
    QCOMPARE(explorer->resolvingKey(),
             std::optional<QString>(QStringLiteral("add|Nova Quartet|Harbour Lights")));
    QVERIFY(!explorer->cards().first()->isBusy());
    QVERIFY(waitUntil([&explorer] { return !explorer->resolvingKey(); }));
    const QList<MusicItemSummary> &received = adds ? added : started;
    QCOMPARE(received.size(), 1);
    // The callback receives the artist, not the cited work, although the key names both.
    QCOMPARE(received.first().id, QStringLiteral("3001"));
    QCOMPARE(received.first().kind, CanvasNodeKind::artist);
    QCOMPARE(adds ? started.size() : added.size(), 0);
    // Starting a board closes the sheet; adding to one leaves it open for further picks.
    QCOMPARE(dismissed, !adds);
}

void CreditExplorerTest::aLoadLetGoEnds_data() {
    QTest::addColumn<bool>("closed"); // else another credit is chosen
    QTest::newRow("the sheet closes") << true;
    QTest::newRow("another credit is chosen") << false;
}

void CreditExplorerTest::aLoadLetGoEnds() {
    QFETCH(bool, closed);
    // The server holds the writer's findings unanswered.
    m_knowledge->routePrefix("GET", QStringLiteral("/v1/credits/author/"),
                             [](const RecordedRequest &) { return CannedResponse::hang(); });
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Jane Writer")});
    // The request must have reached the server before the sheet lets go; otherwise the final count
    // of zero would hold without anything having been cancelled.
    QVERIFY(m_knowledge->waitForRequests(1));
    QCOMPARE(m_knowledge->heldRequestCount(), 1);
    if (closed) {
        explorer.reset();
    } else {
        // The speaker's path lies outside the held prefix, so this load is answered while the
        // writer's is still pending.
        explorer->setActiveTarget({QStringLiteral("speaker"), QStringLiteral("Sam Speaker")});
        QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
        QCOMPARE(explorer->nameText(), QStringLiteral("Sam Speaker"));
    }
    // The held route sends no answer, so the count falls when the sheet's side drops the request.
    QVERIFY(waitUntil([this] { return m_knowledge->heldRequestCount() == 0; }));
}

void CreditExplorerTest::longListScrollBar_data() {
    addAppearances();
}

// More citations than the sheet shows: the list's bar has a handle a user can find, on the
// sheet's own surface.
void CreditExplorerTest::longListScrollBar() {
    QFETCH(QString, appearance);
    // The theme already exists from init(), so the choice is written to the settings it was built
    // with, before the sheet is created.
    m_defaults->setValue(windowkeys::appearance, appearance);
    QList<SharedFinding> many;
    // Eight findings with different artists, "Artist 0" to "Artist 7", must be taller than the
    // sheet's default size; if they ever fit, the visibility check below fails with its own
    // message.
    for (int i = 0; i < 8; ++i)
        many.append(finding(QStringLiteral("Bossa Nova Trio"), QStringLiteral("Artist %1").arg(i), {}));
    m_knowledge->setCreditDetail(QStringLiteral("author"), QStringLiteral("Long Writer"), json(many));
    auto explorer = sheet({QStringLiteral("author"), QStringLiteral("Long Writer")});
    QVERIFY(waitUntil([&explorer] { return !explorer->isLoading(); }));
    QCOMPARE(explorer->contentState(), QStringLiteral("List"));
    explorer->show();
    // A child widget counts as visible only once its window is shown, so the bar is examined after
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(explorer.get()));
    auto *list = explorer->findChild<QScrollArea *>();
    QVERIFY(list);
    QScrollBar *bar = list->verticalScrollBar();
    QVERIFY2(bar->isVisible(), "the list does not scroll");
    const QString problem = LayoutAudit::scrollBarProblem(bar, m_theme->color(PaletteColor::panelBackground));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(CreditExplorerTest)
#include "tst_creditexplorer.moc"
