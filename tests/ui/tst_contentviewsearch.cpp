// The page's catalog search through the window, with the real music service signed in over
// real HTTP against the loopback Apple Music fake: only the newest request answers, and a
// search overtaken by another search of the music service (the command palette's) is asked
// again and still answers, with its matches rather than an empty list that would read as "no
// results", and without making the palette's search give up. Favourites fetched for a
// board go to that board only, and a board exported as a playlist says where it was curated.

#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/CanvasTask.h"
#include "canvas/RecordingJavaScriptRunner.h"
#include "canvas/WaitUntil.h"
#include "support/SignedInMusicService.h"

#include <QRegularExpression>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

class TestContentViewSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void catalogAnswersReachThePage();
    void overtakenSearchStillAnswers();
    void onlyTheNewestRequestAnswers();
    void trackListsAnswerEveryRequest();
    void favouritesGoOnlyToTheBoardThatAsked_data();
    void favouritesGoOnlyToTheBoardThatAsked();
    void exportedPlaylistSaysWhereItWasCurated();

private:
    QStringList answers(const QString &function) const {
        QStringList found;
        for (const QString &script : m_runner->scripts)
            if (script.contains(function))
                found.append(script);
        return found;
    }
    bool searchDone() {
        return waitUntil(
            [&] { return m_view->quickSearchTask() && m_view->quickSearchTask()->isFinished(); });
    }

    std::unique_ptr<WindowFixture> m_w;
    std::unique_ptr<SignedInMusicService> m_music;
    std::unique_ptr<QWidget> m_page;
    std::unique_ptr<RecordingJavaScriptRunner> m_runner;
    ContentView *m_view = nullptr;
};

void TestContentViewSearch::init() {
    m_w = std::make_unique<WindowFixture>();
    m_music = std::make_unique<SignedInMusicService>();
    m_music->start(*m_w->defaults, QStringLiteral("lirn.test.window.search"));
    if (QTest::currentTestFailed())
        return;
    m_music->service->catalog()->setQuickSearchSettleMs(0);
    m_w->musicOverride = m_music->service.get();
    m_view = &m_w->window();
    m_page = std::make_unique<QWidget>();
    m_runner = std::make_unique<RecordingJavaScriptRunner>(m_page.get());
    m_w->bridge->attachRunner(m_runner.get());
    m_w->bridge->setIsReady(true);
    m_runner->take();
}

void TestContentViewSearch::cleanup() {
    m_view = nullptr;
    m_w->view.reset();
    m_runner.reset();
    m_music.reset();
    m_w.reset();
}

void TestContentViewSearch::catalogAnswersReachThePage() {
    m_view->searchCatalog(QStringLiteral("harbour"), QStringLiteral("All"));
    QVERIFY(searchDone());
    const QStringList sent = answers(QStringLiteral("receiveSearchResults("));
    // No local library: no interim list, only the final one, with both flags false.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().contains(QStringLiteral("Harbour Lights")));
    QVERIFY2(sent.first().contains(QRegularExpression(QStringLiteral("false,\\s*false\\)$"))),
             qPrintable(sent.first()));
}

void TestContentViewSearch::overtakenSearchStillAnswers() {
    m_music->service->catalog()->setQuickSearchSettleMs(150);
    m_view->searchCatalog(QStringLiteral("nova"), QStringLiteral("All"));
    // The palette searches while the page's search waits before asking the catalog.
    std::optional<QList<MusicItemSummary>> palette;
    auto search = [&]() -> QCoro::Task<void> {
        palette = co_await m_music->service->catalog()->quickSearch(QStringLiteral("quartet"),
                                                                    QStringLiteral("All"));
    };
    QCoro::Task<void> running = search();
    QVERIFY(waitUntil([&] { return palette.has_value(); }));
    QVERIFY(searchDone());
    QVERIFY(!palette->isEmpty());
    // The page hears a final list for its own query: its loading state ends.
    const QStringList sent = answers(QStringLiteral("receiveSearchResults("));
    QVERIFY(!sent.isEmpty());
    QVERIFY2(sent.last().contains(QRegularExpression(QStringLiteral("false,\\s*false\\)$"))),
             qPrintable(sent.last()));
    QVERIFY2(sent.last().contains(QStringLiteral("Nova"), Qt::CaseInsensitive), qPrintable(sent.last()));
    for (const QString &script : sent)
        QVERIFY2(!script.contains(QStringLiteral("receiveSearchResults([]")), qPrintable(script));
}

void TestContentViewSearch::onlyTheNewestRequestAnswers() {
    m_music->service->catalog()->setQuickSearchSettleMs(50);
    m_view->searchCatalog(QStringLiteral("harbour lights"), QStringLiteral("All"));
    m_view->searchCatalog(QStringLiteral("nova quartet"), QStringLiteral("Songs"));
    QVERIFY(searchDone());
    QCOMPARE(answers(QStringLiteral("receiveSearchResults(")).size(), 1);

    // The page's "cancelQuickSearch": nothing of that search arrives.
    m_runner->take();
    m_view->searchCatalog(QStringLiteral("harbour"), QStringLiteral("Albums"));
    m_view->cancelQuickSearch();
    QVERIFY(searchDone());
    QVERIFY(answers(QStringLiteral("receiveSearchResults(")).isEmpty());
}

void TestContentViewSearch::trackListsAnswerEveryRequest() {
    WebCanvasCard song{QStringLiteral("s1"), QString(), QStringLiteral("song"),
                       QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet")};
    m_view->fetchCardTracks(song);
    // A song has no track list: the page hears at once, with an empty list, under its card.
    QVERIFY(waitUntil([&] { return !answers(QStringLiteral("receiveCardTracks")).isEmpty(); }));
    QVERIFY(answers(QStringLiteral("receiveCardTracks")).first().contains(QStringLiteral("\"s1\"")));
}

void TestContentViewSearch::favouritesGoOnlyToTheBoardThatAsked_data() {
    QTest::addColumn<bool>("switched");
    QTest::newRow("the board that asked still shows: they are placed") << false;
    QTest::newRow("another board shows when they arrive: they are dropped") << true;
}

void TestContentViewSearch::favouritesGoOnlyToTheBoardThatAsked() {
    QFETCH(bool, switched);
    const CanvasBoard asking(QStringLiteral("Asking"), QString(), QString());
    const CanvasBoard other(QStringLiteral("Other"), QString(), QString());
    m_w->bridge->loadBoard(asking);
    bool done = false;
    auto add = [&]() -> QCoro::Task<void> {
        co_await m_view->addFavoritesToBoard();
        done = true;
    };
    QCoro::Task<void> adding = add();
    // The favourites are still on their way over HTTP when the page changes board.
    QVERIFY(!done);
    if (switched)
        m_w->bridge->loadBoard(other);
    QVERIFY(waitUntil([&] { return done; }, 30000));
    QVERIFY(!m_music->service->favorites()->favoriteSongs().isEmpty());
    const QStringList placed = answers(QStringLiteral("applyAIGeneration("));
    QCOMPARE(placed.isEmpty(), switched);
    if (!placed.isEmpty())
        QVERIFY(placed.first().contains(QStringLiteral("Favorite Songs")));
}

void TestContentViewSearch::exportedPlaylistSaysWhereItWasCurated() {
    const WebCanvasCard song{QStringLiteral("s1"), QStringLiteral("1002"), QStringLiteral("song"),
                             QStringLiteral("Night Song"), QStringLiteral("Nova Quartet")};
    QVERIFY(m_w->bridge->onExportPlaylist);
    m_w->bridge->onExportPlaylist(QStringLiteral("Night Drive"), {song});
    QVERIFY(waitUntil([&] { return !m_music->fake->createdPlaylists().isEmpty(); }));
    const QJsonObject attributes = m_music->fake->createdPlaylists().first().value(u"attributes").toObject();
    QCOMPARE(attributes.value(u"name").toString(), QStringLiteral("Night Drive"));
    QCOMPARE(attributes.value(u"description").toString(), QStringLiteral("Curated in Lirn"));
}

LIRN_CANVAS_PAGE_TEST_MAIN(TestContentViewSearch)

#include "tst_contentviewsearch.moc"
