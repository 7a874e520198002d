// The client against the providers' own documented replies (tests/support/fixtures/providers),
// sent by the loopback fakes: refusals, blocks, cut-off and paused replies, error bodies, and
// the request forms each model takes.
#include "ai/AISettingsKeys.h"
#include "ai/CloudLLMClient.h"
#include "ai/ProviderErrorReply.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "support/ProviderFakes.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace lirn;
using namespace lirn::test;
using Kind = AIProviderError::Kind;

namespace {

// The fakes are set up with this key and ask() sends it, so both sides agree on it.
const QString kKey = QStringLiteral("sk-test-4711-secret");

// A fixture that is not a JSON object gives an empty object here, not an error.
QJsonObject fixtureObject(const QString &name) {
    return QJsonDocument::fromJson(providerFixture(name).body).object();
}

} // namespace

// Each test loads canned replies into the fake of one provider, sends a prompt through ask() and
// then checks the result, the requests the fake recorded, or both. retryWaits() and
// plainHttpOnlyWithoutKey() call the function behind the rule directly and send nothing. init()
// and cleanup() run around every data row, so replies, settings and recorded requests start fresh
// each time.
class ProviderRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void documentedReplies_data();
    void documentedReplies();
    void errorBodies_data();
    void errorBodies();
    void retryWaits_data();
    void retryWaits();
    void pausedTurnIsContinued();
    void turnPausedTooOftenIsCutOff();
    void samplingOnlyForModelsThatTakeIt_data();
    void samplingOnlyForModelsThatTakeIt();
    void plainHttpOnlyWithoutKey_data();
    void plainHttpOnlyWithoutKey();

private:
    LLMResult ask(AIProviderKind provider, bool search, const QString &model = QStringLiteral("m-1"));

    // The order matters: members are destroyed from last to first, so the client goes before the
    // fakes, the settings and the folder, the same order that cleanup() uses.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<ProviderFakes> m_fakes;
    std::unique_ptr<CloudLLMClient> m_client;
};

void ProviderRepliesTest::init() {
    // Each step needs the one before: the folder gives the path of the settings file, and the
    // fakes and the client are built from the settings.
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<Defaults>(m_dir->filePath(QStringLiteral("Lirn.conf")));
    m_fakes = std::make_unique<ProviderFakes>(*m_defaults, kKey);
    m_client = std::make_unique<CloudLLMClient>(*m_defaults, SharedNetwork::application());
}

// The settings write their file when they go: before the folder, or it comes back.
void ProviderRepliesTest::cleanup() {
    // The reverse of init(): the client and the fakes go while the settings they were given still
    // exist.
    m_client.reset();
    m_fakes.reset();
    m_defaults.reset();
    m_dir.reset();
}

LLMResult ProviderRepliesTest::ask(AIProviderKind provider, bool search, const QString &model) {
    // The last field is the endpoint address. It stays empty here; only plainHttpOnlyWithoutKey()
    // fills it.
    const LLMConfiguration config{provider, kKey, model, QString()};
    return QCoro::waitFor(m_client->complete(QStringLiteral("system text"),
                                             QStringLiteral("{\"objective\":\"x\"}"), config, search));
}

void ProviderRepliesTest::documentedReplies_data() {
    // A row is either a success or a failure. Success rows leave the failure text empty and fill
    // the last three columns; failure rows leave those three empty, and they are not compared.
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("failure"); // the description; empty: the reply is read
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("citedURLs");
    QTest::addColumn<QString>("firstPassage");

    const QString shannon = QStringLiteral("https://en.wikipedia.org/wiki/Claude_Shannon");
    // The claim must come out as one unbroken JSON string although the cited part arrives in a
    // block of its own. The URL list holds one page, so a page that was merely found by the search
    // would make the row fail.
    QTest::newRow("anthropic: a claim cited in its own block stays one text, only cited pages count")
        << AIProviderKind::anthropic << "anthropic-web-search" << QString()
        << QByteArray(
               R"({"claims":[{"text":"Claude Shannon was born on April 30, 1916, in Petoskey, Michigan"}]})")
        << QStringList{shannon}
        << QStringLiteral("Claude Elwood Shannon (April 30, 1916 – February 24, 2001) was an American "
                          "mathematician, electrical engineer, computer scientist, cryptographer and i...");
    QTest::newRow("anthropic refusal") << AIProviderKind::anthropic << "anthropic-refusal"
                                       << "The AI provider declined to answer: the model refused the request."
                                       << QByteArray() << QStringList() << QString();
    // The three length limit rows, one each for Anthropic, OpenAI and Gemini, expect the same
    // sentence, so the user reads one text whatever the provider calls the condition.
    QTest::newRow("anthropic at max_tokens")
        << AIProviderKind::anthropic << "anthropic-max-tokens"
        << "The AI provider's reply was cut off at its length limit before it was complete." << QByteArray()
        << QStringList() << QString();
    // Here the model's own words follow the prefix. The content filter row below has a fixed text
    // in that place.
    QTest::newRow("openai refusal") << AIProviderKind::openAI << "openai-refusal"
                                    << "The AI provider declined to answer: I'm sorry, I cannot assist with "
                                       "that request."
                                    << QByteArray() << QStringList() << QString();
    QTest::newRow("openai content filter")
        << AIProviderKind::openAI << "openai-content-filter"
        << "The AI provider declined to answer: its content filter stopped the reply." << QByteArray()
        << QStringList() << QString();
    QTest::newRow("openai at the length limit")
        << AIProviderKind::openAI << "openai-length"
        << "The AI provider's reply was cut off at its length limit before it was complete." << QByteArray()
        << QStringList() << QString();
    // The bracketed site name stays in the claim's text, while the URL is reported separately as
    // the citation. The passage is the quoted page text in full, with its inner quotation marks.
    QTest::newRow("openrouter quotes the page in url_citation content")
        << AIProviderKind::openRouter << "openrouter-url-citation" << QString()
        << QByteArray(R"({"claims":[{"text":"Shannon founded information theory [shannon.example]"}]})")
        << QStringList{shannon}
        << QStringLiteral(
               "Claude Elwood Shannon (April 30, 1916 – February 24, 2001) was an American "
               "mathematician, electrical engineer, computer scientist, cryptographer and inventor "
               "known as the \"father of information theory\".");
    // The HTTP status alone does not decide: an error object in a successful reply must still end
    // as a failure with the provider's message.
    QTest::newRow("openrouter error in a 200 reply")
        << AIProviderKind::openRouter << "openrouter-error-200"
        << "The AI provider reported an error: Provider returned error" << QByteArray() << QStringList()
        << QString();
    // The expected passage is two stretches joined by a space: the whole sentence, then its
    // opening "Spain won Euro 2024" once more. The two redirect addresses are expected as they are
    // and in this order.
    QTest::newRow("gemini: two parts are one text, the supported segment is the passage")
        << AIProviderKind::gemini << "gemini-grounding" << QString()
        << QByteArray(R"({"claims":[{"text":"Spain won Euro 2024, defeating England 2-1 in the final."}]})")
        << QStringList{"https://vertexaisearch.cloud.google.com/grounding-api-redirect/AbF9wXE9pXbd1r",
                       "https://vertexaisearch.cloud.google.com/grounding-api-redirect/AbF9wXGyzSVf0f"}
        << QStringLiteral("Spain won Euro 2024, defeating England 2-1 in the final. Spain won Euro 2024");
    // A blocked prompt and a blocked reply, in the row below, are told apart in the text, and both
    // show the provider's reason in brackets.
    QTest::newRow("gemini prompt blocked")
        << AIProviderKind::gemini << "gemini-prompt-blocked"
        << "The AI provider declined to answer: the prompt was blocked (SAFETY)." << QByteArray()
        << QStringList() << QString();
    QTest::newRow("gemini reply blocked")
        << AIProviderKind::gemini << "gemini-safety-candidate"
        << "The AI provider declined to answer: the reply was blocked (SAFETY)." << QByteArray()
        << QStringList() << QString();
    QTest::newRow("gemini at MAX_TOKENS")
        << AIProviderKind::gemini << "gemini-max-tokens"
        << "The AI provider's reply was cut off at its length limit before it was complete." << QByteArray()
        << QStringList() << QString();
}

void ProviderRepliesTest::documentedReplies() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, fixture);
    QFETCH(QString, failure);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, citedURLs);
    QFETCH(QString, firstPassage);
    m_fakes->setReplies(provider, {providerFixture(fixture)});
    // Search is on because the success rows expect citations.
    const LLMResult result = ask(provider, true);
    if (!failure.isEmpty()) {
        QVERIFY(!result.ok());
        // The whole sentence is compared, so a changed prefix fails as well as a lost provider
        // message.
        QCOMPARE(result.error().description(), failure);
        return;
    }
    // The conditional keeps error() from being called on a result that holds a value. The other
    // tests that expect success use the same form.
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
    QCOMPARE(result.value().json, json);
    QStringList urls;
    for (const ProviderCitation &citation : result.value().citations)
        urls.append(citation.url);
    QCOMPARE(urls, citedURLs);
    // first() needs a list that is not empty. The URL comparison above sees to that, since every
    // success row names at least one URL and a mismatch leaves the test.
    QCOMPARE(result.value().citations.first().passage, firstPassage);
}

void ProviderRepliesTest::errorBodies_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<CannedResponse>("reply");
    QTest::addColumn<QString>("description");
    // Only the message is taken out of the JSON body and put behind the status; the rest of the
    // body is not shown.
    QTest::newRow("openai 404 shows the provider's message")
        << AIProviderKind::openAI << providerFixture(QStringLiteral("openai-model-not-found"), 404)
        << "AI provider returned HTTP 404: The model `gpt-9-nonexistent` does not exist or you do not have "
           "access to it.";
    // No retry header is set here, so the 27 seconds can come only from the body.
    QTest::newRow("gemini 429 gives its wait in the body")
        << AIProviderKind::gemini << providerFixture(QStringLiteral("gemini-rate-limited"), 429)
        << "Rate limited: try again in 27 s. You exceeded your current quota, please check your plan and "
           "billing details.";
    // The opposite case: the body names no wait, and the 12 seconds come from the header.
    QTest::newRow("anthropic 429 with retry-after")
        << AIProviderKind::anthropic
        << CannedResponse::jsonText(R"({"type":"error","error":{"type":"rate_limit_error","message":"This )"
                                    R"(request would exceed your organization's rate limit."},)"
                                    R"("request_id":"req_011CSHoEeqs5C35K2UUqR7Fy"})",
                                    429)
               .withHeader("retry-after", "12")
        << "Rate limited: try again in 12 s. This request would exceed your organization's rate limit.";
    // A body that cannot be parsed is the fallback case: its raw text takes the place of the
    // message.
    QTest::newRow("a body that is not JSON is shown as it is")
        << AIProviderKind::openRouter << CannedResponse::text(QStringLiteral("Bad gateway"), 502)
        << "AI provider returned HTTP 502: Bad gateway";
}

void ProviderRepliesTest::errorBodies() {
    QFETCH(AIProviderKind, provider);
    QFETCH(CannedResponse, reply);
    QFETCH(QString, description);
    m_fakes->setReplies(provider, {reply});
    const LLMResult result = ask(provider, false);
    QVERIFY(!result.ok());
    // A 429 has the same kind as the other HTTP errors. Only its description differs, so code that
    // looks for rate limits cannot go by the kind.
    QCOMPARE(result.error().kind, Kind::httpError);
    QCOMPARE(result.error().description(), description);
}

void ProviderRepliesTest::retryWaits_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("wait"); // -1: none
    QTest::newRow("seconds") << QByteArray("30") << QByteArray() << 30;
    // Blanks around the number are ignored and the value is rounded up, 2.2 to 3, so that a retry
    // does not come too early.
    QTest::newRow("fractional seconds round up") << QByteArray(" 2.2 ") << QByteArray() << 3;
    // The test's clock stands at 12:00:00, so a date of 12:00:45 leaves 45 seconds.
    QTest::newRow("an HTTP date") << QByteArray("Sun, 01 Mar 2026 12:00:45 GMT") << QByteArray() << 45;
    // A moment in the past gives 0, meaning the wait is over, which is not the same as having no
    // wait at all.
    QTest::newRow("a date gone by") << QByteArray("Sun, 01 Mar 2026 11:00:00 GMT") << QByteArray() << 0;
    // A negative number is not taken as 0 but as no usable header, hence -1.
    QTest::newRow("negative") << QByteArray("-4") << QByteArray() << -1;
    QTest::newRow("gemini RetryInfo")
        << QByteArray() << providerFixture(QStringLiteral("gemini-rate-limited")).body << 27;
    // The same body gives 27 in the row above; with a header of 5 it must not be looked at.
    QTest::newRow("the header wins over the body")
        << QByteArray("5") << providerFixture(QStringLiteral("gemini-rate-limited")).body << 5;
    QTest::newRow("neither") << QByteArray() << providerFixture(QStringLiteral("openai-model-not-found")).body
                             << -1;
}

void ProviderRepliesTest::retryWaits() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    QFETCH(int, wait);
    // The current time is passed in and fixed in UTC, so the date rows give the same seconds on
    // any day and in any time zone.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    // An empty optional becomes -1, which keeps "no wait known" apart from a wait of 0.
    QCOMPARE(providerRetryWait(header, body, now).value_or(-1), wait);
}

void ProviderRepliesTest::pausedTurnIsContinued() {
    // The replies are handed out in order: the first request gets the paused turn, the second its
    // continuation.
    m_fakes->anthropic.setReplies({providerFixture(QStringLiteral("anthropic-pause-turn")),
                                   providerFixture(QStringLiteral("anthropic-pause-continued"))});
    const LLMResult result = ask(AIProviderKind::anthropic, true);
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
    // The caller sees one finished result and nothing of the pause.
    QCOMPARE(result.value().json,
             QByteArray(R"({"claims":[{"text":"Claude Shannon was born on April 30, 1916"}]})"));
    QCOMPARE(result.value().citations.size(), 1);

    // The paused content goes back as it came, as the assistant's turn after the prompt.
    const QList<RecordedRequest> requests = m_fakes->anthropic.server().requests();
    // One request for the prompt and one to continue; a third would mean that the finished reply
    // was not recognised.
    QCOMPARE(requests.size(), 2);
    const QJsonObject first = requests.at(0).jsonBody();
    const QJsonObject second = requests.at(1).jsonBody();
    const QJsonArray messages = second.value(QStringLiteral("messages")).toArray();
    QCOMPARE(messages.size(), 2);
    // The prompt must be repeated unchanged, as the provider gets the whole conversation with each
    // request.
    QCOMPARE(messages.at(0), first.value(QStringLiteral("messages")).toArray().at(0));
    QCOMPARE(messages.at(1).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
    // Compared with the raw fixture, block by block, so a client that rebuilt the content from the
    // parts it understands would fail.
    QCOMPARE(
        messages.at(1).toObject().value(QStringLiteral("content")).toArray(),
        fixtureObject(QStringLiteral("anthropic-pause-turn")).value(QStringLiteral("content")).toArray());
    // The continued request offers the same tools as the first one.
    QCOMPARE(second.value(QStringLiteral("tools")), first.value(QStringLiteral("tools")));
}

void ProviderRepliesTest::turnPausedTooOftenIsCutOff() {
    // A single reply is set, yet four requests are answered: the fake repeats it, so the turn
    // never finishes and only the client's own limit ends the exchange.
    m_fakes->anthropic.setReplies({providerFixture(QStringLiteral("anthropic-pause-turn"))});
    const LLMResult result = ask(AIProviderKind::anthropic, true);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, Kind::cutOff);
    // The first request and three continuations.
    QCOMPARE(m_fakes->anthropic.server().requestCount(), 4);
    const QJsonArray messages =
        m_fakes->anthropic.server().lastRequest().jsonBody().value(QStringLiteral("messages")).toArray();
    // The continuations do not add a message each. The paused contents are gathered in one
    // assistant turn, so there are still two messages in the last request.
    QCOMPARE(messages.size(), 2);
    // The fourth request carries the content of the three paused replies before it: three blocks
    // each make 9.
    QCOMPARE(messages.at(1).toObject().value(QStringLiteral("content")).toArray().size(), 9);
}

void ProviderRepliesTest::samplingOnlyForModelsThatTakeIt_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("temperature");
    // The default model is looked up rather than written out, so a new default that does take a
    // temperature makes this row fail and has to be considered here.
    QTest::newRow("the default Anthropic model")
        << AIProviderKind::anthropic << aiProviderDefaultModel(AIProviderKind::anthropic) << false;
    // The rule must also hold for a model name with a date behind it, not only for the bare name.
    QTest::newRow("a dated Sonnet 5") << AIProviderKind::anthropic << "claude-sonnet-5-20260115" << false;
    QTest::newRow("Opus 4.7") << AIProviderKind::anthropic << "claude-opus-4-7" << false;
    QTest::newRow("Opus 4.8") << AIProviderKind::anthropic << "claude-opus-4-8" << false;
    // Within one family the version decides: 4.5 and 4.1 get a temperature, 4.7 and 4.8 above do
    // not.
    QTest::newRow("Sonnet 4.5 takes it") << AIProviderKind::anthropic << "claude-sonnet-4-5" << true;
    QTest::newRow("Opus 4.1 takes it") << AIProviderKind::anthropic << "claude-opus-4-1" << true;
    QTest::newRow("the default OpenAI model")
        << AIProviderKind::openAI << aiProviderDefaultModel(AIProviderKind::openAI) << false;
    QTest::newRow("an o-series model") << AIProviderKind::openAI << "o4-mini" << false;
    QTest::newRow("gpt-4.1 takes it") << AIProviderKind::openAI << "gpt-4.1" << true;
    // The provider counts before the model name: through OpenRouter the temperature is sent even
    // for a Claude model.
    QTest::newRow("OpenRouter drops what a model does not take")
        << AIProviderKind::openRouter << "anthropic/claude-sonnet-5-5" << true;
    QTest::newRow("Gemini takes it") << AIProviderKind::gemini
                                     << aiProviderDefaultModel(AIProviderKind::gemini) << true;
}

void ProviderRepliesTest::samplingOnlyForModelsThatTakeIt() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, model);
    QFETCH(bool, temperature);
    // Anthropic answers a sampling parameter its newest models do not take with 400.
    m_fakes->anthropic.setRejectsSampling(!temperature);
    const LLMResult result = ask(provider, false, model);
    // Success is part of the check: with the fake set to reject sampling, an Anthropic request
    // that still carried a temperature would fail here.
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
    const RecordedRequest request = m_fakes->server(provider).lastRequest();
    const QJsonObject body = request.jsonBody();
    // Gemini keeps its sampling settings in a nested object, the other providers at the top level.
    // If that object is missing, toObject() gives an empty one and the temperature counts as
    // absent.
    const QJsonObject settings =
        provider == AIProviderKind::gemini ? body.value(QStringLiteral("generationConfig")).toObject() : body;
    // Compared in both directions: a temperature that is missing where it belongs fails just like
    // one that should not be there.
    QCOMPARE(settings.contains(QStringLiteral("temperature")), temperature);
    if (temperature)
        QCOMPARE(settings.value(QStringLiteral("temperature")).toDouble(), 0.4);
}

void ProviderRepliesTest::plainHttpOnlyWithoutKey_data() {
    // The rows together give the rule: plain HTTP to another machine is allowed only if neither a
    // key nor a password in the address would travel with it. Loopback and HTTPS are allowed with
    // a key.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("allowed");
    // Only the rule is asked: nothing is sent to these addresses.
    QTest::newRow("a server on the local network, no key")
        << "http://192.168.1.20:8080/v1/chat/completions" << QString() << true;
    QTest::newRow("a server on the local network, with a key")
        << "http://192.168.1.20:8080/v1/chat/completions" << kKey << false;
    // Without a key the host may also be a name; the rule is not limited to local network
    // addresses.
    QTest::newRow("a named host, no key")
        << "http://models.example.com/v1/chat/completions" << QString() << true;
    // The key is empty here, so a check of the key alone would let this one through.
    QTest::newRow("a password in the address travels too")
        << "http://user:pw@192.168.1.20:8080/v1/chat/completions" << QString() << false;
    // Loopback traffic stays on the machine, so a key may go over plain HTTP there.
    QTest::newRow("loopback with a key") << "http://127.0.0.1:1234/v1/chat/completions" << kKey << true;
    QTest::newRow("https with a key") << "https://models.example.com/v1/chat/completions" << kKey << true;
}

void ProviderRepliesTest::plainHttpOnlyWithoutKey() {
    QFETCH(QString, address);
    QFETCH(QString, key);
    QFETCH(bool, allowed);
    const LLMConfiguration config{AIProviderKind::customOpenAI, key, QStringLiteral("m"), address};
    // This builds the request without sending it, so the addresses in the rows need not exist.
    const auto built =
        buildProviderRequest(QStringLiteral("s"), QStringLiteral("u"), config, false, m_client->endpoints());
    QCOMPARE(built.ok(), allowed);
    if (!allowed) {
        // The kind is checked as well, so a request refused for some other reason does not pass as
        // this rule.
        QCOMPARE(built.error().kind, Kind::insecureEndpoint);
        // The message must not repeat the credentials of the address. Only the password row can
        // trip this, as no other refused address contains them.
        QVERIFY(!built.error().description().contains(QLatin1String("pw@")));
    } else {
        // Both sides are compared as "is empty": a request with a key must carry the header, and
        // one without a key must not carry it at all.
        QCOMPARE(built.value().header("Authorization").isEmpty(), key.isEmpty());
    }
}

// The moc file is included after this because the Q_OBJECT class is declared in a source file, not
// in a header.
QTEST_GUILESS_MAIN(ProviderRepliesTest)
#include "tst_providerreplies.moc"
