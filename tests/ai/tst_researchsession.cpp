// Research sessions over a real client and the Anthropic and OpenAI fakes, a scripted page and
// real store files.
#include "FakeResearchPage.h"
#include "ai/AISettingsKeys.h"
#include "ai/CloudLLMClient.h"
#include "ai/ResearchHistory.h"
#include "ai/ResearchSession.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "support/AnthropicFake.h"
#include "support/GeminiFake.h"
#include "support/OpenAIChatFake.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

// Qt Test calls init and cleanup around each test function, and around each row of a table, so no
// test sees the boards, requests or settings of another. The tests reach the session through
// session(), which ties it to m_board, m_page and m_client as they are at that moment.
class ResearchSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void preambleIsFixed();
    void searchGating_data();
    void searchGating();
    void contextIsFetchedOnceAndSent();
    void emptyContextFailsAndIsFetchedAgain();
    void boardSwitchDuringModelCallDropsTheReply();
    void finishStoresThenSends();
    void finishWithoutAsking();
    void damagedHistoryBlocksStoring();
    void historyFailuresSayWhy_data();
    void historyFailuresSayWhy();
    void rewriteCitationMarkers_data();
    void rewriteCitationMarkers();
    void passageMatch_data();
    void passageMatch();
    void passageMatchCountsCharacters_data();
    void passageMatchCountsCharacters();
    void documentedCitations_data();
    void documentedCitations();
    void historyRowsAndSharedSources();

private:
    std::unique_ptr<ResearchSession> session(ResearchAction purpose,
                                             AIProviderKind provider = AIProviderKind::anthropic);
    // The history is given as raw bytes, so a test can store text that is damaged or no JSON at
    // all.
    QUuid addBoard(const QString &name, const std::optional<QByteArray> &history = std::nullopt);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<LirnStorage> m_storage;
    std::unique_ptr<AnthropicFake> m_anthropic;
    std::unique_ptr<OpenAIChatFake> m_openAI;
    // Built on *m_defaults, which must therefore outlive it.
    std::unique_ptr<CloudLLMClient> m_client;
    std::shared_ptr<FakeResearchPage> m_page;
    // The board the next session is made for. A test that needs another board has to set this, and
    // the two boards of the page, before it calls session().
    QUuid m_board;
};

namespace {

// Citation marks count the references from 1. Just the second has a public link: the first is ftp
// and the third has a host name without a dot. The second also carries www, a trailing slash and a
// utm_source parameter.
const QString kContext = QStringLiteral(
    R"({"entities":[{"id":"s1","title":"Blue Train","kind":"album","subtitle":"John Coltrane"}],
        "references":[{"sourceUrl":"ftp://x.example.com/a"},
                      {"sourceUrl":"https://www.example.org/story/?utm_source=feed","sourceTitle":"Story"},
                      {"sourceUrl":"https://intranet/b"}]})");

// Text that does not parse gives an empty object, so later checks on its fields fail rather than
// crash.
QJsonObject parse(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The order matters. The storage must exist before addBoard, the fakes must run before their
// addresses go into the settings, and the page needs the board and the workspace.
void ResearchSessionTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<Defaults>(m_dir->filePath(QStringLiteral("Lirn.conf")));
    auto storage = LirnStorage::open(m_dir->path());
    // If this fails, init returns at once and Qt Test does not run the test, so the empty
    // m_storage is not used.
    QVERIFY(storage.ok());
    m_storage = std::move(storage).value();
    m_anthropic = std::make_unique<AnthropicFake>();
    // Must equal the key that session() puts into its configuration.
    m_anthropic->setExpectedKey(QStringLiteral("k"));
    m_openAI = std::make_unique<OpenAIChatFake>();
    m_openAI->setExpectedKey(QStringLiteral("k"));
    m_defaults->setValue(AISettingsKeys::anthropicBaseURL(), m_anthropic->baseURL());
    m_defaults->setValue(AISettingsKeys::openAIBaseURL(), m_openAI->baseURL());
    m_client = std::make_unique<CloudLLMClient>(*m_defaults, SharedNetwork::application());
    m_board = addBoard(QStringLiteral("Jazz"));
    m_page = std::make_shared<FakeResearchPage>();
    // The page keeps the board it shows apart from the board of the research. They start equal; a
    // test of a board switch changes just the shown one.
    m_page->shownBoard = m_board;
    m_page->researchBoard = m_board;
    // A plain pointer into m_storage, so the page must not be used once the storage is gone.
    m_page->store = &m_storage->workspace();
    m_page->contextAnswer = kContext;
}

// The settings write their file when they go: before the folder, or it comes back.
void ResearchSessionTest::cleanup() {
    // Taken down against the order of building: the page points into the storage, and the client
    // was built on the settings. Sessions are locals of the tests, so they are gone by the time
    // this runs.
    m_page.reset();
    m_client.reset();
    m_openAI.reset();
    m_anthropic.reset();
    m_storage.reset();
    m_defaults.reset();
    m_dir.reset();
}

// Saves at once, so the board is in the store before a session or the history code looks for it.
QUuid ResearchSessionTest::addBoard(const QString &name, const std::optional<QByteArray> &history) {
    CanvasBoard board(name, QString(), QStringLiteral("square.grid.2x2"));
    board.researchHistory = history;
    m_storage->workspace().insert(board);
    // QVERIFY returns without a value when it fails, which a function returning QUuid cannot do,
    // so it sits in a lambda. A failed save still marks the test as failed, but the id is returned
    // and the test goes on.
    [&] { QVERIFY(m_storage->workspace().save().ok()); }();
    return board.id;
}

// The session gets m_board and m_page as they are now, so changes a test makes to m_board must
// come first. Later changes inside the page object are seen, as the pointer is shared.
std::unique_ptr<ResearchSession> ResearchSessionTest::session(ResearchAction purpose,
                                                              AIProviderKind provider) {
    LLMConfiguration config{provider, QStringLiteral("k"), QStringLiteral("model-x"), QString()};
    // The shape id s1 is the card in kContext and also the argument expected in the page script.
    return std::make_unique<ResearchSession>(QUuid::createUuid(), purpose, config, m_board, QStringList{"s1"},
                                             m_page, *m_client);
}

// The size and the number of line breaks pin the text without repeating it. An intended change of
// wording has to update both numbers. The closing line break matters because the instructions are
// appended directly after the preamble.
void ResearchSessionTest::preambleIsFixed() {
    const QString preamble = ResearchSession::untrustedDataPreamble();
    QCOMPARE(preamble.size(), 885);
    QCOMPARE(preamble.count(u'\n'), 9);
    QVERIFY(preamble.endsWith(u'\n'));
}

// "sent" says whether a request goes out at all, "searchTool" whether its body offers tools to the
// model. A purpose can be refused, run without search or run with it, and the rows cover all three
// outcomes.
void ResearchSessionTest::searchGating_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<ResearchAction>("purpose");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("searchTool");
    // With the same provider, guide runs without search while influences and bridge are refused:
    // whether search is required depends on the purpose.
    QTest::newRow("openai guide runs without search")
        << AIProviderKind::openAI << ResearchAction::guide << true << false;
    QTest::newRow("openai influences refused")
        << AIProviderKind::openAI << ResearchAction::influences << false << false;
    QTest::newRow("openai bridge refused")
        << AIProviderKind::openAI << ResearchAction::bridge << false << false;
    // Anthropic can search, as the legacy row shows, so here it is the purpose that keeps the
    // tools out.
    QTest::newRow("anthropic liner never searches")
        << AIProviderKind::anthropic << ResearchAction::liner << true << false;
    QTest::newRow("anthropic curate never searches")
        << AIProviderKind::anthropic << ResearchAction::curate << true << false;
    QTest::newRow("anthropic legacy searches")
        << AIProviderKind::anthropic << ResearchAction::legacy << true << true;
}

void ResearchSessionTest::searchGating() {
    QFETCH(AIProviderKind, provider);
    QFETCH(ResearchAction, purpose);
    QFETCH(bool, sent);
    QFETCH(bool, searchTool);
    auto run = session(purpose, provider);
    auto reply = QCoro::waitFor(run->ask(QStringLiteral("Flow."), QStringLiteral("Blue Train")));
    // Both fakes are counted together, so a request that went to the wrong provider would show as
    // well.
    const int requests = m_anthropic->server().requestCount() + m_openAI->server().requestCount();
    QCOMPARE(requests, sent ? 1 : 0);
    // A refusal must come before any network traffic and leave no trace in the session: no request
    // was counted, and requests() stays empty.
    if (!sent) {
        QVERIFY(!reply.ok());
        QCOMPARE(reply.error().kind, ResearchError::Kind::webSearchRequired);
        QCOMPARE(reply.error().description(),
                 QStringLiteral("This research needs web search. Select Gemini, Anthropic or "
                                "OpenRouter in Settings. No request was sent."));
        QVERIFY(run->requests().isEmpty());
        return;
    }
    QVERIFY(reply.ok());
    // The body is read from the Anthropic fake, which has received nothing when the provider is
    // OpenAI.
    if (provider == AIProviderKind::anthropic)
        QCOMPARE(m_anthropic->server().lastRequest().jsonBody().contains(QStringLiteral("tools")),
                 searchTool);
}

// One run asks twice. The page must be asked for its context once, while both model requests are
// recorded.
void ResearchSessionTest::contextIsFetchedOnceAndSent() {
    auto run = session(ResearchAction::legacy);
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("First."), QStringLiteral("one"))).ok());
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("Second."), QStringLiteral("two"))).ok());
    // The page notes the scripts it is given. A second entry would mean that the context was
    // fetched again for the second question.
    QCOMPARE(
        m_page->scripts,
        (QList<QString>{QStringLiteral("JSON.stringify(window.lirnBridge?.researchContext([\"s1\"]))")}));
    const QJsonObject body = m_anthropic->server().lastRequest().jsonBody();
    // The preamble goes in front of the caller's instructions, and the request at hand carries its
    // own instructions, not those of the first ask.
    QCOMPARE(body.value(QStringLiteral("system")).toString(),
             ResearchSession::untrustedDataPreamble() + u"Second.");
    // The message content is a string that holds JSON itself, so it has to be parsed a second time
    // to reach the objective and the context.
    const QJsonObject user = parse(body.value(QStringLiteral("messages"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QStringLiteral("content"))
                                       .toString()
                                       .toUtf8());
    QCOMPARE(user.value(QStringLiteral("objective")).toString(), QStringLiteral("two"));
    QCOMPARE(user.value(QStringLiteral("context")).toObject(), parse(kContext.toUtf8()));
    QCOMPARE(run->requests().size(), 2);
    // Requests are kept in the order asked, and the instructions are recorded with the preamble,
    // as they were sent.
    QCOMPARE(run->requests().at(0).value(QStringLiteral("instructions")).toString(),
             ResearchSession::untrustedDataPreamble() + u"First.");

    // An influences run sends an empty context, "context" first.
    auto influences = session(ResearchAction::influences);
    auto asked = QCoro::waitFor(influences->ask(QStringLiteral("I."), QStringLiteral("Coltrane")));
    // The condition in the message keeps error() from being called on a reply that is ok.
    QVERIFY2(asked.ok(), asked.ok() ? "" : qPrintable(asked.error().description()));
    const QString text = m_anthropic->server()
                             .lastRequest()
                             .jsonBody()
                             .value(QStringLiteral("messages"))
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("content"))
                             .toString();
    // Compared as text, not as parsed JSON, because the order of the keys and the compact form are
    // part of what is checked.
    QCOMPARE(text, QStringLiteral("{\"context\":{},\"objective\":\"Coltrane\"}"));
}

// All three asks use the same session. A failed fetch must not be remembered, or the third ask
// would fail although the page can answer again.
void ResearchSessionTest::emptyContextFailsAndIsFetchedAgain() {
    auto run = session(ResearchAction::legacy);
    // Valid JSON with nothing in it counts as no context, just like the missing answer further
    // down.
    m_page->contextAnswer = QStringLiteral("{}");
    auto first = QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o")));
    QVERIFY(!first.ok());
    QCOMPARE(first.error().kind, ResearchError::Kind::contextUnavailable);
    m_page->contextAnswer = std::nullopt; // the web view is gone
    QVERIFY(!QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    m_page->contextAnswer = kContext;
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    // Three fetches but one model request: the two failures stopped before the provider was asked.
    QCOMPARE(m_page->scripts.size(), 3);
    QCOMPARE(m_anthropic->server().requestCount(), 1);
}

// Covers the time between sending a request and reading its answer. The board is compared again
// after the reply, so a switch in between discards the result.
void ResearchSessionTest::boardSwitchDuringModelCallDropsTheReply() {
    // The fake cites a source, so the empty citations below show that the reply was dropped and
    // not that it had none to give.
    m_anthropic->setSources({{QStringLiteral("https://example.org/a"), QStringLiteral("A"), QString()}});
    auto run = session(ResearchAction::legacy);
    // The user opens another board while the provider is still answering.
    QObject::connect(&m_anthropic->server(), &LoopbackHttpServer::requestReceived, run.get(),
                     [this] { m_page->shownBoard = QUuid::createUuid(); });
    auto reply = QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o")));
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error().kind, ResearchError::Kind::boardChanged);
    // Callers can tell this from a real failure through isAbandoned(), though it still has a
    // description.
    QVERIFY(reply.error().isAbandoned());
    QVERIFY(!reply.error().description().isEmpty());
    // The request did reach the provider, but the session records neither it nor its citations.
    QVERIFY(run->requests().isEmpty());
    QVERIFY(run->citations().isEmpty());

    // Finishing sends nothing to the page that now shows another board, and stores nothing.
    auto finished = QCoro::waitFor(run->finish(QJsonObject{{QStringLiteral("essay"), QStringLiteral("x")}}));
    QCOMPARE(finished.error().kind, ResearchError::Kind::boardChanged);
    QVERIFY(m_page->sent.isEmpty());
    // A board without history reads as an empty list, not as an error, so value() can be taken
    // here.
    QCOMPARE(ResearchHistory::entries(m_storage->workspace(), m_board).value().size(), 0);
}

// Follows one run from the cited reply to the stored record. The payload has two spellings of one
// link and one plain http link, which shows how references are matched, completed and merged.
void ResearchSessionTest::finishStoresThenSends() {
    m_anthropic->setSources({{QStringLiteral("https://example.org/story"), QStringLiteral("Provider title"),
                              QStringLiteral("He said: I played it every single night for a year.")}});
    auto run = session(ResearchAction::legacy);
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    // The "stale" action is there to be replaced: the result must carry the action of the
    // session's purpose.
    const QJsonObject payload = parse(R"({"mode":"findings","action":"stale",
        "references":[{"sourceUrl":"https://www.example.org/story/","directness":"direct_quote",
                       "quote":"I played it every single night"},
                      {"sourceUrl":"https://example.org/story?utm_source=x","sourceTitle":"Second","publisher":"Paper"},
                      {"sourceUrl":"http://plain.example.org/"}]})");
    auto finished = QCoro::waitFor(run->finish(payload));
    QVERIFY(finished.ok());
    QCOMPARE(m_page->sent.size(), 1);
    const QJsonObject result = m_page->sent.first();
    QCOMPARE(result.value(QStringLiteral("action")).toString(), QStringLiteral("legacy"));
    const QJsonArray references = result.value(QStringLiteral("references")).toArray();
    const QJsonObject first = references.at(0).toObject();
    // The provider cited the address without www and without the trailing slash. Both sides come
    // down to the same sourceID, and that is how the reference finds its citation.
    QCOMPARE(first.value(QStringLiteral("sourceID")).toString(), QStringLiteral("https://example.org/story"));
    QCOMPARE(first.value(QStringLiteral("providerCited")).toBool(), true);
    // The quote has 30 characters, above the minimum of 20 that the passageMatch rows pin down,
    // and it occurs word for word in the cited text.
    QCOMPARE(first.value(QStringLiteral("passageMatched")).toBool(), true);
    // The first reference had no title, so it takes the one the provider gave.
    QCOMPARE(first.value(QStringLiteral("sourceTitle")).toString(), QStringLiteral("Provider title"));
    // The plain http link gets no sourceID, so it has no entry in the sources either.
    QVERIFY(!references.at(2).toObject().contains(QStringLiteral("sourceID")));
    const QJsonArray sources = result.value(QStringLiteral("sources")).toArray();
    // The first two references share one sourceID and become one source. Its publisher comes from
    // the second reference, so details are gathered from both.
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources.at(0).toObject().value(QStringLiteral("publisher")).toString(), QStringLiteral("Paper"));
    const QJsonObject record = result.value(QStringLiteral("run")).toObject();
    QCOMPARE(record.value(QStringLiteral("provider")).toString(), QStringLiteral("Anthropic API"));
    QCOMPARE(record.value(QStringLiteral("model")).toString(), QStringLiteral("model-x"));
    QCOMPARE(record.value(QStringLiteral("search")).toBool(), true);
    // One ask makes one pass. A second ask would add another.
    QCOMPARE(record.value(QStringLiteral("passes")).toArray().size(), 1);
    // The closing Z marks the time as UTC.
    QVERIFY(record.value(QStringLiteral("date")).toString().endsWith(u'Z'));
    // The id is written in upper case without braces, so code that compares it must use the same
    // form.
    QCOMPARE(record.value(QStringLiteral("board")).toString(),
             m_board.toString(QUuid::WithoutBraces).toUpper());
    QVERIFY(result.value(QStringLiteral("index")).toObject().contains(QStringLiteral("entities")));

    const auto stored = ResearchHistory::entries(m_storage->workspace(), m_board);
    QVERIFY(stored.ok());
    QCOMPARE(stored.value().size(), 1);
    // The page and the store must hold the same object, including the added run, sources and
    // index.
    QCOMPARE(stored.value().at(0).toObject(), result);
}

// A run can finish without having asked a model. The record then describes what happened, not what
// the configuration would allow: no provider name, no model and no search, although influences is
// a purpose that requires search.
void ResearchSessionTest::finishWithoutAsking() {
    auto run = session(ResearchAction::influences);
    QVERIFY(QCoro::waitFor(run->finish(QJsonObject())).ok());
    const QJsonObject record = m_page->sent.first().value(QStringLiteral("run")).toObject();
    QCOMPARE(record.value(QStringLiteral("provider")).toString(), QStringLiteral("Saved evidence"));
    QCOMPARE(record.value(QStringLiteral("model")).toString(), QString());
    QCOMPARE(record.value(QStringLiteral("search")).toBool(), false);
    // No search took place, so there is nothing to warn about. The warning below depends on a
    // search that came back without citations.
    QVERIFY(record.value(QStringLiteral("warnings")).toArray().isEmpty());
    QCOMPARE(m_page->sent.first().value(QStringLiteral("sources")).toArray(), QJsonArray());

    // A searching run whose provider cited nothing carries the warning.
    auto searched = session(ResearchAction::legacy);
    QVERIFY(QCoro::waitFor(searched->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    QVERIFY(QCoro::waitFor(searched->finish(QJsonObject())).ok());
    QCOMPARE(searched->warnings().size(), 1);
}

// A history that cannot be read must not be overwritten by the new result. The finish fails, the
// page is told and the stored bytes stay as they were.
void ResearchSessionTest::damagedHistoryBlocksStoring() {
    // Valid JSON, but an object where the history has to be a list.
    const QByteArray damaged("{\"not\":\"an array\"}");
    m_board = addBoard(QStringLiteral("Damaged"), damaged);
    // Both boards of the page have to follow m_board, or the finish would stop at the changed
    // board before it reached the store.
    m_page->shownBoard = m_board;
    m_page->researchBoard = m_board;
    auto run = session(ResearchAction::curate);
    auto finished = QCoro::waitFor(run->finish(QJsonObject()));
    QVERIFY(!finished.ok());
    QCOMPARE(finished.error().kind, ResearchError::Kind::storeFailed);
    QCOMPARE(m_page->sent.size(), 1);
    const QJsonObject error = m_page->sent.first();
    // keys() comes back sorted, so this also shows that the error message has exactly these two
    // fields and no part of the result.
    QCOMPARE(error.keys(), (QStringList{"action", "error"}));
    QCOMPARE(error.value(QStringLiteral("action")).toString(), QStringLiteral("curate"));
    QVERIFY(error.value(QStringLiteral("error"))
                .toString()
                .startsWith(QStringLiteral("Could not save research. ")));
    // Read back from the workspace, to see the stored bytes and not the copy given to addBoard.
    auto board = m_storage->workspace().fetchOne<CanvasBoard>(m_board);
    QCOMPARE(board.value()->researchHistory, std::optional<QByteArray>(damaged));
    // Reading fails as well for the board's own damaged history. A damaged history on another
    // board is passed over instead, as the last test shows.
    QVERIFY(!ResearchHistory::rows(m_storage->workspace(), m_board).ok());
}

// The error value is carried as an int, so both the column and the comparison use a cast. The
// message is compared by its beginning, which leaves room for details after the colon of the first
// row.
void ResearchSessionTest::historyFailuresSayWhy_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("boardDeleted");
    QTest::addColumn<int>("why");
    QTest::addColumn<QString>("message");
    // Text that does not parse is kept apart from JSON of the wrong shape: the first is
    // unreadable, the second damaged.
    QTest::newRow("bytes that are no JSON")
        << QByteArray("[{") << false << int(ResearchHistoryError::unreadable)
        << QStringLiteral("The board's research history could not be read: ");
    QTest::newRow("an object instead of a list")
        << QByteArray(R"({"not":"a list"})") << false << int(ResearchHistoryError::damaged)
        << QStringLiteral("The board's research history is damaged and cannot be read.");
    // The outer list is right, but its element is no object. Checking the outermost type alone
    // would let this through.
    QTest::newRow("a list with a bare number")
        << QByteArray("[1]") << false << int(ResearchHistoryError::damaged)
        << QStringLiteral("The board's research history is damaged and cannot be read.");
    // The stored bytes are a valid empty list, so the missing board is the one reason for failure
    // here.
    QTest::newRow("a board deleted meanwhile")
        << QByteArray("[]") << true << int(ResearchHistoryError::boardGone)
        << QStringLiteral("The board of this research no longer exists.");
}

void ResearchSessionTest::historyFailuresSayWhy() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, boardDeleted);
    QFETCH(int, why);
    QFETCH(QString, message);
    const QUuid board = addBoard(QStringLiteral("History"), stored);
    // A fresh id stands for the deleted board, as no board in the store has it.
    const QUuid target = boardDeleted ? QUuid::createUuid() : board;
    const auto storing =
        ResearchHistory::store(m_storage->workspace(), target, QJsonObject{{"action", "guide"}});
    // Storing has to fail in all rows, including those where the new entry itself is fine.
    QVERIFY(!storing);
    QCOMPARE(int(storing.error().error), why);
    QVERIFY2(storing.error().message().startsWith(message), qPrintable(storing.error().message()));
}

void ResearchSessionTest::rewriteCitationMarkers_data() {
    // Reference 2 of the context has a public link, reference 1 none: its marks, and those of
    // numbers the context does not have, are removed and the text closes over them.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<int>("citedCount");
    // Mark 2 is the first one kept and becomes 1, and its repeat gets the same number, so one
    // source is cited. The last number is too large for a 64-bit integer; it must count as unknown
    // and not wrap round to a valid reference.
    QTest::newRow("kept, renumbered and removed") << "A [2] b [2] c [7] d [0] e [1]. [99999999999999999999]"
                                                  << "A [1] b [1] c d e." << 1;
    // The space before a removed mark goes with it, so the comma, semicolon or exclamation mark
    // closes up to the word.
    QTest::newRow("before punctuation") << "Born in Leeds [1], raised [7]; gone [1]!"
                                        << "Born in Leeds, raised; gone!" << 0;
    // Here there is a space on both sides of the mark, and both must go for the comma to reach the
    // word.
    QTest::newRow("between a word and its comma") << "ahead of it [3] , never [7] ."
                                                  << "ahead of it, never." << 0;
    // Neighbouring marks are removed as a group. Handled one by one they could leave several
    // spaces behind; one has to remain between the words.
    QTest::newRow("side by side") << "Two [1][7] marks [7] [0] here."
                                  << "Two marks here." << 0;
    // Line breaks survive while the spaces or tab beside a removed mark do not. The third line
    // starts with a mark and a tab and comes out as plain "next".
    QTest::newRow("at the start and end of lines") << "[1] Opening\nline end [7]\n[7]\tnext"
                                                   << "Opening\nline end\nnext" << 0;
    // With a space on one side only, that space stays, or the two words would run together.
    QTest::newRow("against a word") << "word[1] next and word [1]next"
                                    << "word next and word next" << 0;
    // The removed mark stands between a kept one and a comma. The comma must close up to the kept
    // mark, which is renumbered from 2 to 1.
    QTest::newRow("beside a kept mark") << "Kept [2] [1], dropped [7]."
                                        << "Kept [1], dropped." << 1;
}

void ResearchSessionTest::rewriteCitationMarkers() {
    QFETCH(QString, text);
    QFETCH(QString, rewritten);
    QFETCH(int, citedCount);
    auto run = session(ResearchAction::liner);
    // The numbers in the marks refer to the context's references, and rewriteCitationMarkers is a
    // plain call that waits for nothing. prepare() therefore has to come first.
    QVERIFY(QCoro::waitFor(run->prepare()).ok());
    const auto [result, cited] = run->rewriteCitationMarkers(text);
    QCOMPARE(result, rewritten);
    QCOMPARE(cited.size(), citedCount);
    // at(0) needs a non-empty list. The title shows that the kept mark leads to the second
    // reference of the context and not to the first, although it now reads 1.
    if (citedCount)
        QCOMPARE(cited.at(0).toObject().value(QStringLiteral("sourceTitle")).toString(),
                 QStringLiteral("Story"));
}

// The rows change one condition at a time: length, kind of quote and case. The fake's cited text
// stays the same throughout.
void ResearchSessionTest::passageMatch_data() {
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("directness");
    QTest::addColumn<bool>("matched");
    // Ten letters, two spaces and eight letters are 20 characters as written, but 19 once the
    // spaces are collapsed. The length is taken after collapsing, so this is one too short.
    QTest::newRow("19 characters") << "abcdefghij  klmnopqr"
                                   << "direct_quote" << false;
    // Ten letters, one space and nine letters make exactly 20, the shortest quote that can match.
    // The line break counts as white space like the rest.
    QTest::newRow("20 characters, spaces collapsed") << "abcdefghij \n klmnopqrs"
                                                     << "direct_quote" << true;
    // The words do occur in the cited text, but a reference that calls itself a paraphrase is not
    // checked as a quotation.
    QTest::newRow("paraphrase") << "abcdefghij klmnopqrs"
                                << "clear_paraphrase" << false;
    // Letters must agree in case as well, so text that differs just in capitals is no match.
    QTest::newRow("other case") << "ABCDEFGHIJ KLMNOPQRS"
                                << "direct_quote" << false;
}

void ResearchSessionTest::passageMatch() {
    QFETCH(QString, quote);
    QFETCH(QString, directness);
    QFETCH(bool, matched);
    // The cited text has three spaces where the quotes have one or more, so white space has to be
    // collapsed on both sides before they are compared.
    m_anthropic->setSources({{QStringLiteral("https://example.org/p"), QStringLiteral("P"),
                              QStringLiteral("…said abcdefghij   klmnopqrs tuv")}});
    auto run = session(ResearchAction::legacy);
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    const QJsonObject annotated = run->annotateSources(
        QJsonObject{{QStringLiteral("sourceUrl"), QStringLiteral("https://example.org/p")},
                    {QStringLiteral("quote"), quote},
                    {QStringLiteral("directness"), directness}});
    QCOMPARE(annotated.value(QStringLiteral("passageMatched")).toBool(), matched);
    // Expected in all rows: whether the provider cited the page depends on the link alone and
    // holds even when the quote fails.
    QCOMPARE(annotated.value(QStringLiteral("providerCited")).toBool(), true);
}

void ResearchSessionTest::passageMatchCountsCharacters_data() {
    QTest::addColumn<int>("letters");
    QTest::addColumn<bool>("matched");
    // Each letter is "e" and a combining accent: two code units, one character.
    QTest::newRow("19 accented letters") << 19 << false;
    QTest::newRow("20 accented letters") << 20 << true;
}

void ResearchSessionTest::passageMatchCountsCharacters() {
    QFETCH(int, letters);
    QFETCH(bool, matched);
    const QString accented = QStringLiteral("e\u0301");
    // The source repeats the letter 24 times, so quotes of 19 and of 20 both occur in it and the
    // length alone decides.
    m_anthropic->setSources({{QStringLiteral("https://example.org/p"), QStringLiteral("P"),
                              QStringLiteral("\u2026said ") + accented.repeated(24)}});
    auto run = session(ResearchAction::legacy);
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    const QJsonObject annotated = run->annotateSources(
        QJsonObject{{QStringLiteral("sourceUrl"), QStringLiteral("https://example.org/p")},
                    {QStringLiteral("quote"), accented.repeated(letters)},
                    {QStringLiteral("directness"), QStringLiteral("direct_quote")}});
    QCOMPARE(annotated.value(QStringLiteral("passageMatched")).toBool(), matched);
}

// Replies in the form of the different providers, read from fixtures. "cited" and "matched" are
// about the one reference under test, "warned" is about the whole run, so they can differ.
void ResearchSessionTest::documentedCitations_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("sourceURL");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<bool>("cited");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("warned");
    const QString shannon = QStringLiteral("https://en.wikipedia.org/wiki/Claude_Shannon");
    QTest::newRow("anthropic: the page a text block cites")
        << AIProviderKind::anthropic << "anthropic-web-search" << shannon
        << "Claude Elwood Shannon (April 30, 1916" << true << true << false;
    // Being among the search results is not enough; a page counts as cited when the answer's text
    // cites it. There is no warning, because the same reply does cite another page.
    QTest::newRow("anthropic: a page the search only found")
        << AIProviderKind::anthropic << "anthropic-web-search"
        << "https://www.britannica.com/biography/Claude-Shannon" << QString() << false << false << false;
    // The same link as in the first row, but this reply has results and no citations, so the
    // reference is uncited and the run warns.
    QTest::newRow("anthropic: search results without citations warn")
        << AIProviderKind::anthropic << "anthropic-search-uncited" << shannon << QString() << false << false
        << true;
    QTest::newRow("openrouter: the quote is in the cited page's content")
        << AIProviderKind::openRouter << "openrouter-url-citation" << shannon
        << "known as the \"father of information theory\"" << true << true << false;
    // The grounding chunk names a site, not a full address, so a page deeper within that site
    // still counts as cited.
    QTest::newRow("gemini: the site its grounding chunk names")
        << AIProviderKind::gemini << "gemini-grounding"
        << "https://www.aljazeera.com/sports/2024/7/14/spain-win-euro-2024"
        << "Spain won Euro 2024, defeating England" << true << true << false;
    // The quote is the one from the row above, but the site is not named. A quote found in the
    // grounding does not vouch for a link to another site.
    QTest::newRow("gemini: a site no chunk names")
        << AIProviderKind::gemini << "gemini-grounding"
        << "https://www.bbc.com/sport/football/euro-2024"
        << "Spain won Euro 2024, defeating England" << false << false << false;
}

// Sends the recorded reply through a full run, annotates one reference by hand and then finishes,
// as the warnings are checked on the finished run.
void ResearchSessionTest::documentedCitations() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, fixture);
    QFETCH(QString, sourceURL);
    QFETCH(QString, quote);
    QFETCH(bool, cited);
    QFETCH(bool, matched);
    QFETCH(bool, warned);
    // OpenRouter uses the chat fake of OpenAI under its own path. Both fakes are declared before
    // the session, so they outlive it.
    OpenAIChatFake openRouter(QStringLiteral("/api/v1/chat/completions"));
    GeminiFake gemini;
    openRouter.setExpectedKey(QStringLiteral("k"));
    gemini.setExpectedKey(QStringLiteral("k"));
    // The client was built in init, before these addresses were set, so it has to pick them up
    // from the settings afterwards.
    m_defaults->setValue(AISettingsKeys::openRouterBaseURL(), openRouter.baseURL());
    m_defaults->setValue(AISettingsKeys::geminiBaseURL(), gemini.baseURL());
    const QList<CannedResponse> reply{providerFixture(fixture)};
    // All the fakes get the same reply, which saves a choice by provider; the session talks to the
    // one its configuration names.
    m_anthropic->setReplies(reply);
    openRouter.setReplies(reply);
    gemini.setReplies(reply);

    auto run = session(ResearchAction::legacy, provider);
    // Without search the citations and the warning would mean nothing, so the run is checked for
    // it first.
    QVERIFY(run->search());
    QVERIFY(QCoro::waitFor(run->ask(QStringLiteral("F."), QStringLiteral("o"))).ok());
    const QJsonObject annotated =
        run->annotateSources(QJsonObject{{QStringLiteral("sourceUrl"), sourceURL},
                                         {QStringLiteral("quote"), quote},
                                         {QStringLiteral("directness"), QStringLiteral("direct_quote")}});
    QCOMPARE(annotated.value(QStringLiteral("providerCited")).toBool(), cited);
    QCOMPARE(annotated.value(QStringLiteral("passageMatched")).toBool(), matched);
    QVERIFY(QCoro::waitFor(run->finish(QJsonObject())).ok());
    QCOMPARE(run->warnings().size(), warned ? 1 : 0);
}

void ResearchSessionTest::historyRowsAndSharedSources() {
    // The first entry has a run and sources, the second neither. One row from this board is
    // expected below, so the second must not appear among the rows of another board.
    const QByteArray otherHistory = R"([{"action":"guide","run":{"passes":[{"instructions":"x"}]},
        "sources":[{"sourceID":"https://example.org/s","sourceTitle":"S"}]},{"action":"old"}])";
    addBoard(QStringLiteral("Other"), otherHistory);
    // One unreadable board must not spoil the lists of the others: rows() and sharedSources() are
    // both expected to succeed below.
    addBoard(QStringLiteral("Broken"), QByteArray("not json"));
    auto run = session(ResearchAction::curate);
    QVERIFY(QCoro::waitFor(run->finish(QJsonObject{{QStringLiteral("mode"), QStringLiteral("curateBoard")}}))
                .ok());

    auto rows = ResearchHistory::rows(m_storage->workspace(), m_board);
    QVERIFY(rows.ok());
    // The board's own entry comes first, followed by the one from the other board.
    QCOMPARE(rows.value().size(), 2);
    QCOMPARE(rows.value().at(0).toObject().value(QStringLiteral("mode")).toString(),
             QStringLiteral("curateBoard"));
    const QJsonObject other = rows.value().at(1).toObject();
    QCOMPARE(other.value(QStringLiteral("otherBoard")).toString(), QStringLiteral("Other"));
    // The passes hold the instructions that were sent. They are emptied for rows that belong to
    // another board.
    QCOMPARE(other.value(QStringLiteral("run")).toObject().value(QStringLiteral("passes")).toArray(),
             QJsonArray());

    auto shared = ResearchHistory::sharedSources(m_storage->workspace(), m_board);
    QVERIFY(shared.ok());
    QCOMPARE(shared.value().size(), 1);
    // A shared source names the boards it was found on, here the one whose history holds it.
    QCOMPARE(shared.value().at(0).toObject().value(QStringLiteral("boards")).toArray(),
             (QJsonArray{QStringLiteral("Other")}));
}

// A core application is enough, as the page is scripted and no window is opened. It supplies the
// event loop in which the network replies arrive.
QTEST_GUILESS_MAIN(ResearchSessionTest)
#include "tst_researchsession.moc"
