// The client against loopback fakes of each provider, speaking their documented formats.
#include "ai/AISettingsKeys.h"
#include "ai/CloudLLMClient.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "support/FloodingHttpServer.h"
#include "support/ProviderFakes.h"
#include "support/TruncatingHttpServer.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;
using Kind = AIProviderError::Kind;

namespace {

// An unmistakable text, so that a search of addresses and messages for it cannot match by
// accident. The fakes are created to expect it.
const QString kKey = QStringLiteral("sk-test-4711-secret");

// The second source has no passage and a query in its address, so citations are also checked
// without a passage.
const QList<FakeSource> kSources{
    {QStringLiteral("https://example.org/interview"), QStringLiteral("An interview"),
     QStringLiteral("I learned everything from those records.")},
    {QStringLiteral("https://news.example.com/a?b=1"), QStringLiteral("A story"), QString()}};

} // namespace

// Each test and data row gets its own settings, fakes and client from init(). The requests are
// sent by the private ask() overload and inspected through the fakes that recorded them.
class CloudLLMClientTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ask_data();
    void ask();
    void errors_data();
    void errors();
    void replyShapes_data();
    void replyShapes();
    void addressesAreRefused_data();
    void addressesAreRefused();
    void geminiModelIsOnePathSegment();
    void localServerWithoutKeyOrEndpoint();
    void cutOffReply();
    void repliesAreBounded_data();
    void repliesAreBounded();
    void destroyingTheClientEndsWaitingRequests();

private:
    // Sends one request and waits for its result. It shares its name with a test slot but is no
    // slot itself, so the test runner does not call it.
    LLMResult ask(AIProviderKind provider, bool search, const QString &key = kKey,
                  const QString &model = QStringLiteral("m-1"), const QString &custom = {});
    RecordedRequest lastRequest(AIProviderKind provider);

    // The members are declared in the order they depend on each other, so destruction in reverse
    // takes the client first and the folder last, as cleanup() does.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<ProviderFakes> m_fakes;
    // These four pointers are borrowed from m_fakes and are only valid between init() and
    // cleanup().
    OpenAIChatFake *m_openAI = nullptr;
    OpenAIChatFake *m_openRouter = nullptr;
    AnthropicFake *m_anthropic = nullptr;
    GeminiFake *m_gemini = nullptr;
    std::unique_ptr<CloudLLMClient> m_client;
};

void CloudLLMClientTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<Defaults>(m_dir->filePath(QStringLiteral("Lirn.conf")));
    // The fakes take the settings too, so they must come after them; the OpenRouter address is
    // then replaced below.
    m_fakes = std::make_unique<ProviderFakes>(*m_defaults, kKey);
    m_openAI = &m_fakes->openAI;
    m_openRouter = &m_fakes->openRouter;
    m_anthropic = &m_fakes->anthropic;
    m_gemini = &m_fakes->gemini;
    // A base address may end in a slash.
    m_defaults->setValue(AISettingsKeys::openRouterBaseURL(), QString(m_openRouter->baseURL() + u'/'));
    m_client = std::make_unique<CloudLLMClient>(*m_defaults, SharedNetwork::application());
}

// The settings write their file when they go: before the folder, or it comes back.
void CloudLLMClientTest::cleanup() {
    m_client.reset();
    m_fakes.reset();
    m_defaults.reset();
    m_dir.reset();
}

LLMResult CloudLLMClientTest::ask(AIProviderKind provider, bool search, const QString &key,
                                  const QString &model, const QString &custom) {
    // A null custom address selects the fake's endpoint for the custom provider. A test that
    // passes an address of its own has it used unchanged.
    LLMConfiguration config{
        provider, key, model,
        custom.isNull() && provider == AIProviderKind::customOpenAI ? m_openAI->endpointURL() : custom};
    // Runs an event loop until the reply is complete, so callers can treat the request as a plain
    // function call.
    return QCoro::waitFor(m_client->complete(QStringLiteral("system text"),
                                             QStringLiteral("{\"objective\":\"x\"}"), config, search));
}

RecordedRequest CloudLLMClientTest::lastRequest(AIProviderKind provider) {
    return m_fakes->server(provider).lastRequest();
}

void CloudLLMClientTest::ask_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("citations");
    for (AIProviderKind provider : allAIProviderKinds()) {
        // Providers that cannot search run with the flag set as well: they must send an ordinary
        // request and report no citations. The others expect both sources.
        for (bool search : {false, true}) {
            // Only what the text cites counts, not every search result the model saw.
            const int expected = search && aiProviderHasWebSearch(provider) ? int(kSources.size()) : 0;
            QTest::addRow("%s%s", qPrintable(aiProviderRawValue(provider)), search ? " with search" : "")
                << provider << search << expected;
        }
    }
}

// One check of the whole exchange for each provider: the reply is unwrapped to its JSON object,
// then the recorded request is compared with that provider's format.
void CloudLLMClientTest::ask() {
    QFETCH(AIProviderKind, provider);
    QFETCH(bool, search);
    QFETCH(int, citations);
    // Replies wrap the object in prose and a fence, as models do.
    const QString wrapped = QStringLiteral("Here it is:\n```json\n{\"answer\": 42}\n```\nDone.");
    // This fake also answers for the custom provider, because ask() sends that one to its
    // endpoint.
    m_openAI->setReplyText(wrapped);
    m_openRouter->setReplyText(wrapped);
    m_anthropic->setReplyTexts({wrapped});
    m_gemini->setReplyParts({wrapped});
    // Only OpenRouter's web plugin yields annotations; OpenAI never searches.
    m_openRouter->setSources(search ? kSources : QList<FakeSource>());
    // These two get sources even when search is off, and the expected count is still zero then.
    m_anthropic->setSources(kSources);
    m_gemini->setSources(kSources);

    const LLMResult result = ask(provider, search);
    // The message may be evaluated even when the check holds, so error() is only asked for on a
    // failed result.
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description()));
    // Byte for byte the object alone: the prose, the fence and the line breaks around it are gone.
    QCOMPARE(result.value().json, QByteArray("{\"answer\": 42}"));
    QCOMPARE(result.value().citations.size(), citations);
    if (citations > 0) {
        QCOMPARE(result.value().citations.first().url, kSources.first().url);
        QCOMPARE(result.value().citations.first().title, kSources.first().title);
    }

    // The fake keeps what it received, so the checks from here on look at the request as it went
    // over the wire.
    const RecordedRequest request = lastRequest(provider);
    const QJsonObject body = request.jsonBody();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY2(!request.url.toString().contains(kKey), "the key must never be in the address");
    // Gemini nests its generation settings one level deeper; the others take the temperature at
    // the top of the body.
    const QJsonObject settings =
        provider == AIProviderKind::gemini ? body.value(QStringLiteral("generationConfig")).toObject() : body;
    QCOMPARE(settings.value(QStringLiteral("temperature")).toDouble(), 0.4);

    // There is no default branch, so a compiler that checks enum switches can point out a provider
    // added without its own expectations.
    switch (provider) {
    case AIProviderKind::openRouter:
    case AIProviderKind::openAI:
    case AIProviderKind::customOpenAI: {
        QCOMPARE(request.header("Authorization"), "Bearer " + kKey.toUtf8());
        QVERIFY(!request.hasHeader("x-api-key"));
        QCOMPARE(body.value(QStringLiteral("model")).toString(), QStringLiteral("m-1"));
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        // OpenAI's newer models take the instructions as "developer"; the others know "system".
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("role")).toString(),
                 provider == AIProviderKind::openAI ? QStringLiteral("developer") : QStringLiteral("system"));
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("system text"));
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        const bool openRouter = provider == AIProviderKind::openRouter;
        // The OpenRouter base address ends in a slash since init(), and the path must still not
        // contain a double one.
        QCOMPARE(request.path, openRouter ? QStringLiteral("/api/v1/chat/completions")
                                          : QStringLiteral("/v1/chat/completions"));
        // The two identifying headers go to OpenRouter only; for the other providers the lookup
        // must give nothing.
        QCOMPARE(request.header("HTTP-Referer"),
                 openRouter ? QByteArray("https://canvas.lirn.invalid") : QByteArray());
        QCOMPARE(request.header("X-Title"), openRouter ? QByteArray("Lirn") : QByteArray());
        // Search is requested through a plugin and only from OpenRouter. OpenAI and custom servers
        // get no such field even when the caller asks for search.
        QCOMPARE(body.contains(QStringLiteral("plugins")), openRouter && search);
        if (openRouter && search)
            QCOMPARE(body.value(QStringLiteral("plugins")).toArray(),
                     (QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("web")},
                                             {QStringLiteral("max_results"), 8}}}));
        // Custom servers speak the same format but are not sent this field, which sets them apart
        // from OpenAI itself.
        QCOMPARE(body.contains(QStringLiteral("response_format")), provider == AIProviderKind::openAI);
        break;
    }
    case AIProviderKind::anthropic:
        QCOMPARE(request.header("x-api-key"), kKey.toUtf8());
        QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        QVERIFY(!request.hasHeader("Authorization"));
        // Anthropic's interface requires an explicit limit on the reply length in each request.
        QCOMPARE(body.value(QStringLiteral("max_tokens")).toInt(), 8192);
        QCOMPARE(body.value(QStringLiteral("system")).toString(), QStringLiteral("system text"));
        // The tools field is left out entirely without search, not sent as an empty list.
        QCOMPARE(body.contains(QStringLiteral("tools")), search);
        if (search)
            QCOMPARE(body.value(QStringLiteral("tools")).toArray(),
                     (QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_20250305")},
                                             {QStringLiteral("name"), QStringLiteral("web_search")},
                                             {QStringLiteral("max_uses"), 5}}}));
        if (search) // the text block's citations carry their passages
            QCOMPARE(result.value().citations.at(0).passage, kSources.first().passage);
        break;
    // The model is part of the path here and not of the body, which geminiModelIsOnePathSegment
    // takes further.
    case AIProviderKind::gemini: {
        QCOMPARE(request.path, QStringLiteral("/v1beta/models/m-1:generateContent"));
        QCOMPARE(request.header("x-goog-api-key"), kKey.toUtf8());
        // The key travels in a header, so the address needs no query at all.
        QVERIFY(request.query.isEmpty());
        const QJsonObject generation = body.value(QStringLiteral("generationConfig")).toObject();
        // JSON output is requested only when search is off. With search on, the object has to be
        // picked out of ordinary text.
        QCOMPARE(generation.contains(QStringLiteral("responseMimeType")), !search);
        QCOMPARE(body.contains(QStringLiteral("tools")), search);
        if (search) {
            QCOMPARE(body.value(QStringLiteral("tools")).toArray(),
                     (QJsonArray{QJsonObject{{QStringLiteral("google_search"), QJsonObject()}}}));
            // The segment a chunk grounds is its passage.
            QCOMPARE(result.value().citations.first().passage, kSources.first().passage);
            QCOMPARE(result.value().citations.at(1).passage, QString());
        }
        QCOMPARE(body.value(QStringLiteral("systemInstruction")).toObject(),
                 (QJsonObject{
                     {QStringLiteral("parts"),
                      QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("system text")}}}}}));
        break;
    }
    }
}

// Crosses the hosted providers with five failures. The failure travels as an int and is cast back
// in errors(); status 0 stands for an error that carries no HTTP status.
void CloudLLMClientTest::errors_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("wrongKey");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("status");
    for (AIProviderKind provider : {AIProviderKind::openRouter, AIProviderKind::openAI,
                                    AIProviderKind::anthropic, AIProviderKind::gemini}) {
        const QByteArray name = aiProviderRawValue(provider).toUtf8();
        // Gemini answers a bad key with 400 INVALID_ARGUMENT, the others with 401.
        QTest::addRow("%s bad key", name.constData())
            << provider << int(ProviderFakeFailure::none) << true << Kind::httpError
            << (provider == AIProviderKind::gemini ? 400 : 401);
        QTest::addRow("%s 429", name.constData())
            << provider << int(ProviderFakeFailure::rateLimited) << false << Kind::httpError << 429;
        QTest::addRow("%s 500", name.constData())
            << provider << int(ProviderFakeFailure::serverError) << false << Kind::httpError << 500;
        // This row and the next share a kind but differ in cause: text that does not parse, and
        // valid JSON without the expected field. Only the detail at the end of the message tells
        // them apart.
        QTest::addRow("%s malformed", name.constData())
            << provider << int(ProviderFakeFailure::malformedJSON) << false << Kind::decodingFailed << 0;
        QTest::addRow("%s empty object", name.constData())
            << provider << int(ProviderFakeFailure::emptyObject) << false << Kind::decodingFailed << 0;
    }
}

void CloudLLMClientTest::errors() {
    QFETCH(AIProviderKind, provider);
    QFETCH(int, failure);
    QFETCH(bool, wrongKey);
    QFETCH(Kind, kind);
    QFETCH(int, status);
    // All four fakes are set to fail, so the row does not need to know which one its provider
    // uses.
    m_openAI->setFailure(ProviderFakeFailure(failure));
    m_openRouter->setFailure(ProviderFakeFailure(failure));
    m_anthropic->setFailure(ProviderFakeFailure(failure));
    m_gemini->setFailure(ProviderFakeFailure(failure));
    // A wrong key that the service quotes back must not surface in the error.
    const QString key = wrongKey ? QStringLiteral("sk-wrong-key-0815") : kKey;
    const LLMResult result = ask(provider, false, key);
    QVERIFY(!result.ok());
    const AIProviderError error = result.error();
    QCOMPARE(error.kind, kind);
    QCOMPARE(error.status, status);
    const QString description = error.description();
    // The key looked for is the one that was sent, so on the bad key rows this is the wrong key.
    QVERIFY2(!description.contains(key), qPrintable(description));
    if (kind == Kind::httpError) {
        // A missing retry time would put -1 into the expected text and make the comparison fail. A
        // status of 500 gives "AI provider returned HTTP 500: ".
        const QString prefix = status == 429 ? QStringLiteral("Rate limited: try again in %1 s. ")
                                                   .arg(error.retryAfterSeconds.value_or(-1))
                                             : QStringLiteral("AI provider returned HTTP %1: ").arg(status);
        QVERIFY2(description.startsWith(prefix), qPrintable(description));
        // What the provider says is cut to 240 characters after the prefix, so a long error page
        // cannot fill the message.
        QVERIFY(description.size() <= prefix.size() + 240);
        // The retry time belongs to rate limiting alone and must be absent for the other statuses.
        QCOMPARE(error.retryAfterSeconds.has_value(), status == 429);
        // The provider's message, not its JSON.
        QVERIFY2(!description.contains(u'{'), qPrintable(description));
    }
    if (kind == Kind::decodingFailed) {
        // Said in the app's words with what to do; the parser's or the shape's detail comes last.
        const QString advice = QStringLiteral("The AI provider's reply was not in a form Lirn can read. Try "
                                              "again; if it keeps happening, check the provider and its "
                                              "address in Settings. ");
        QVERIFY2(description.startsWith(advice), qPrintable(description));
        const QString detail = description.mid(advice.size());
        // The first text belongs to a reply that does not parse; the second goes on to name the
        // field that was not found.
        QVERIFY2(detail.startsWith(failure == int(ProviderFakeFailure::malformedJSON)
                                       ? QStringLiteral("The reply is not JSON (")
                                       : QStringLiteral("The reply has no \"")),
                 qPrintable(detail));
        QVERIFY2(detail.endsWith(u'.'), qPrintable(detail));
    }
}

// The list holds the pieces a fake replies with. It must not be empty, because the OpenAI fake
// takes its first entry.
void CloudLLMClientTest::replyShapes_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<bool>("noChoices");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("empty");
    // Blocks and parts are pieces of one text, split anywhere, even inside a word.
    QTest::newRow("anthropic blocks joined")
        << AIProviderKind::anthropic << QStringList{"{\"a\":\"Sha", "nnon\"}"} << false
        << QByteArray("{\"a\":\"Shannon\"}") << false;
    // The null text makes a part without a text field; it is skipped and its neighbours still join
    // to "England".
    QTest::newRow("gemini parts, one without text")
        << AIProviderKind::gemini << QStringList{"{\"a\":\"Eng", QString(), "land\"}"} << false
        << QByteArray("{\"a\":\"England\"}") << false;
    // The "x" is never delivered, since the reply has no candidate to carry it.
    QTest::newRow("gemini no candidates")
        << AIProviderKind::gemini << QStringList{"x"} << true << QByteArray() << true;
    QTest::newRow("openai no choices")
        << AIProviderKind::openAI << QStringList{"x"} << true << QByteArray() << true;
    // A null text becomes a null content field: the reply has the right shape but says nothing, so
    // it counts as empty and not as undecodable.
    QTest::newRow("openai null content")
        << AIProviderKind::openAI << QStringList{QString()} << false << QByteArray() << true;
    // Without an object to cut out, the whole text is returned trimmed and still counts as a
    // success; judging it is left to the caller.
    QTest::newRow("no brace comes back trimmed") << AIProviderKind::openAI << QStringList{"  no json here \n"}
                                                 << false << QByteArray("no json here") << false;
}

void CloudLLMClientTest::replyShapes() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QStringList, parts);
    QFETCH(bool, noChoices);
    QFETCH(QByteArray, json);
    QFETCH(bool, empty);
    // The parts go to every fake, and the provider of the row decides which one is used.
    m_anthropic->setReplyTexts(parts);
    m_gemini->setReplyParts(parts);
    m_gemini->setNoCandidates(noChoices);
    m_openAI->setReplyText(parts.first());
    m_openAI->setNoChoices(noChoices);
    const LLMResult result = ask(provider, false);
    if (empty) {
        QVERIFY(!result.ok());
        // Empty is a kind of its own, apart from a decoding failure, with a fixed message.
        QCOMPARE(result.error().kind, Kind::emptyResponse);
        QCOMPARE(result.error().description(), QStringLiteral("AI provider returned an empty response."));
    } else {
        QVERIFY(result.ok());
        QCOMPARE(result.value().json, json);
    }
}

// insecureEndpoint is for usable addresses that would carry credentials unencrypted,
// invalidEndpoint for those that cannot be used at all.
void CloudLLMClientTest::addressesAreRefused_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("plain http to a remote host")
        << "http://models.example.com/v1/chat/completions" << Kind::insecureEndpoint;
    // A private network address is not this machine, so plain http with credentials is refused
    // there too.
    QTest::newRow("plain http with credentials")
        << "http://user:pw@10.0.0.5:8080/v1" << Kind::insecureEndpoint;
    // The bracket of the IPv6 address is never closed, so this does not parse as a URL.
    QTest::newRow("not a url") << "http://[::1" << Kind::invalidEndpoint;
    // Being local does not help: the scheme is checked as well.
    QTest::newRow("another scheme") << "ftp://127.0.0.1/x" << Kind::invalidEndpoint;
}

void CloudLLMClientTest::addressesAreRefused() {
    QFETCH(QString, address);
    QFETCH(Kind, kind);
    const LLMResult result = ask(AIProviderKind::customOpenAI, false, kKey, QStringLiteral("m"), address);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, kind);
    // The message must not repeat the password contained in the address.
    QVERIFY(!result.error().description().contains(QLatin1String("pw@")));
    QCOMPARE(m_openAI->server().requestCount(), 0);

    // The same rule holds for a hosted provider's base address.
    m_defaults->setValue(AISettingsKeys::anthropicBaseURL(), QStringLiteral("http://api.example.com"));
    // The client has existed since init() and still sees the address set just now, so it is looked
    // up for each request and not kept from construction.
    const LLMResult hosted = ask(AIProviderKind::anthropic, false);
    QVERIFY(!hosted.ok());
    QCOMPARE(hosted.error().kind, Kind::insecureEndpoint);
}

// A model name is free text from the settings, so its slashes, question mark and hash must be
// escaped and not change which address is called.
void CloudLLMClientTest::geminiModelIsOnePathSegment() {
    const LLMResult result = ask(AIProviderKind::gemini, false, kKey, QStringLiteral("../../x?key=1#y:z"));
    QVERIFY(result.ok());
    const RecordedRequest request = m_gemini->server().lastRequest();
    // The fake decodes the captured part of the path, so the name must arrive exactly as it was
    // given.
    QCOMPARE(request.captures.value(0), QStringLiteral("../../x?key=1#y:z"));
    // Three slashes are those before v1beta, models and the model name. Any further one would come
    // from the name itself.
    QCOMPARE(request.url.path(QUrl::FullyEncoded).count(u'/'), 3);
    QVERIFY(request.query.isEmpty());

    // Percent-encoding leaves dots as they are, so escaping cannot help here and the name is
    // refused.
    const LLMResult dots = ask(AIProviderKind::gemini, false, kKey, QStringLiteral(".."));
    QVERIFY(!dots.ok());
    QCOMPARE(dots.error().kind, Kind::invalidEndpoint);

    // An empty key is noticed before anything is sent, and the message names the provider and the
    // place to add it.
    const LLMResult noKey = ask(AIProviderKind::gemini, false, QString());
    QVERIFY(!noKey.ok());
    QCOMPARE(noKey.error().kind, Kind::missingAPIKey);
    QCOMPARE(
        noKey.error().description(),
        QStringLiteral("Add your Google Gemini API API key in Settings (Ctrl+,) to use AI canvas features."));
    // Of the three calls only the first reached the server.
    QCOMPARE(m_gemini->server().requestCount(), 1);
}

void CloudLLMClientTest::localServerWithoutKeyOrEndpoint() {
    // The fake must now accept a request that carries no key.
    m_openAI->setExpectedKey(QString());
    const LLMResult result = ask(AIProviderKind::customOpenAI, true, QString());
    QVERIFY(result.ok());
    const RecordedRequest request = m_openAI->server().lastRequest();
    // The header is left out entirely; a "Bearer" without a key after it would be rejected by some
    // servers.
    QVERIFY(!request.hasHeader("Authorization"));
    // Search was requested above, but a custom server must not receive fields that belong to other
    // providers.
    QVERIFY(!request.jsonBody().contains(QStringLiteral("plugins")));
    QVERIFY(!request.jsonBody().contains(QStringLiteral("response_format")));
}

void CloudLLMClientTest::cutOffReply() {
    TruncatingHttpServer truncating;
    QVERIFY(truncating.isListening());
    const LLMResult result = ask(AIProviderKind::customOpenAI, false, kKey, QStringLiteral("m"),
                                 truncating.url(QStringLiteral("/v1/chat/completions")).toString());
    QVERIFY(!result.ok());
    // An incomplete body is reported as a transport failure; what did arrive is not handed to the
    // parser, which would blame the provider's format.
    QCOMPARE(result.error().kind, Kind::transportFailed);
    // The request is not repeated after the failure.
    QCOMPARE(truncating.requestCount(), 1);
}

void CloudLLMClientTest::repliesAreBounded_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Kind>("error");
    QTest::newRow("a reply far past the cap") << QStringLiteral("flood") << Kind::replyTooLarge;
    QTest::newRow("a reply trickling in") << QStringLiteral("drip") << Kind::timedOut;
}

void CloudLLMClientTest::repliesAreBounded() {
    QFETCH(QString, kind);
    QFETCH(Kind, error);
    // The limit on sent bytes at the end is 64 times this cap, 16 MiB against a flood of 1 GiB.
    // The slack leaves room for what socket buffers take in before the connection is closed.
    constexpr qint64 cap = 256 * 1024;
    m_client->setReplySizeCap(cap);
    // This bounds the whole exchange and not the silence between bytes, which is why the drip
    // cannot outlast it.
    m_client->setTimeout(std::chrono::milliseconds(500));
    // The flood would go on for a gigabyte; the drip sends one byte every 40 ms, never silent
    // long enough for a transfer time-out.
    FloodingHttpServer flood(qint64(1) << 30);
    LoopbackHttpServer drip;
    // The body is 402 bytes, about 16 seconds at this pace, so the limit strikes long before the
    // end. It is valid JSON and far below the cap, leaving the time-out as the only reason to
    // fail.
    drip.respond("POST", QStringLiteral("/v1/chat/completions"),
                 CannedResponse::jsonText(QByteArray(400, ' ') + "{}").withDrip(40));
    // Both servers run on every row but only one is asked, so on the drip row the flood has sent
    // nothing.
    const QUrl endpoint = (kind == u"flood" ? flood.url(QStringLiteral("/v1/chat/completions"))
                                            : drip.url(QStringLiteral("/v1/chat/completions")));
    const LLMResult result =
        ask(AIProviderKind::customOpenAI, false, kKey, QStringLiteral("m"), endpoint.toString());
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, error);
    QVERIFY(!result.error().description().isEmpty());
    // What crossed the loopback stays near the cap, far from what the server had to send.
    QVERIFY2(flood.bytesSent() < 64 * cap, qPrintable(QString::number(flood.bytesSent())));
}

// Whoever awaits a reply must be resumed when the client goes, or the coroutine would stay
// suspended for good.
void CloudLLMClientTest::destroyingTheClientEndsWaitingRequests() {
    QTcpServer silent; // takes the request and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // Built by hand, because ask() would block until a reply that never comes.
    const LLMConfiguration config{
        AIProviderKind::customOpenAI, kKey, QStringLiteral("m"),
        QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(silent.serverPort())};
    // The task is kept without waiting for it, so that the client can be destroyed while the
    // request is open.
    auto asking = m_client->complete(QStringLiteral("system text"), QStringLiteral("{}"), config, false);
    // Turns the event loop until the connection has arrived; before that, the client would be
    // destroyed with nothing under way.
    QTRY_VERIFY(silent.hasPendingConnections());
    m_client.reset();
    // At once, without another turn of the event loop: at exit there is none.
    QVERIFY(asking.isReady());
    // The task is already finished here, so this only takes its result out.
    const LLMResult result = QCoro::waitFor(std::move(asking));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().kind, Kind::cancelled);
}

QTEST_GUILESS_MAIN(CloudLLMClientTest)
#include "tst_cloudllmclient.moc"
