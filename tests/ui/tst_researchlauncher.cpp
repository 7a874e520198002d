// The research launcher: the topics offered for a selection, the form gating and keyboard, and
// what running a topic hands to the research service and the window's handlers.
#include "../canvas/RecordingJavaScriptRunner.h"
#include "AppearanceChange.h"
#include "LayoutAudit.h"
#include "OutsideMarkup.h"
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempXdg.h"
#include "support/TestImages.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/CardThumbnail.h"
#include "ui/window/ElidedLabel.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace lirn;

// Lets ResearchAction be the type of a column in the data tables. The macro has to stand outside
// every namespace.
Q_DECLARE_METATYPE(ResearchAction)

namespace {

// Fills in only what the launcher's texts and topics depend on. The artwork address stays unset,
// so a card has no picture unless a test gives it one.
WebCanvasCard card(const QString &id, const QString &kind, const QString &title,
                   const QString &subtitle = {}) {
    WebCanvasCard c;
    c.shapeID = id;
    c.kind = kind;
    c.title = title;
    c.subtitle = subtitle;
    return c;
}

QStringList titles(const QList<ResearchAction> &topics) {
    QStringList list;
    for (ResearchAction topic : topics)
        list.append(researchTopicTitle(topic));
    return list;
}

// Ids, titles and subtitles are numbered from 0 in step with the kinds. The tables below rely on
// it: the third card is always "s2", "Card 2" by "Artist 2".
QList<WebCanvasCard> cardsOfKinds(const QStringList &kinds) {
    QList<WebCanvasCard> cards;
    for (int i = 0; i < kinds.size(); ++i)
        cards.append(card(QStringLiteral("s%1").arg(i), kinds.at(i), QStringLiteral("Card %1").arg(i),
                          QStringLiteral("Artist %1").arg(i)));
    return cards;
}

// Makes jobs that only look as if they run. Each has its own id and message, and handing them to
// the service's list starts no research.
QList<ResearchJob> runningJobs(int count) {
    QList<ResearchJob> running;
    for (int i = 0; i < count; ++i) {
        ResearchJob job;
        job.id = QUuid::createUuid();
        job.message = QStringLiteral("Researching artist %1…").arg(i);
        running.append(job);
    }
    return running;
}

// Returns a value only so that it can serve as the initializer of a Fixture member, which makes it
// run between the building of two other members.
bool pointProvidersAtLoopback(Defaults &defaults) {
    for (const QString &key : {AISettingsKeys::openRouterBaseURL(), AISettingsKeys::openAIBaseURL(),
                               AISettingsKeys::anthropicBaseURL(), AISettingsKeys::geminiBaseURL()})
        defaults.setValue(key, QStringLiteral("http://127.0.0.1:9"));
    return true;
}

// The world a launcher lives in: real defaults, bridge, research service and AI settings.
struct Fixture {
    test::TempXdg xdg;
    // Members are built from top to bottom and destroyed in reverse. The settings path needs the
    // temporary directories, and the research service is built from the bridge, the AI settings,
    // the client and the storage, so it has to stay below them.
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(xdg.dataHome()).value();
    TldrawCanvasBridge bridge{defaults};
    test::RecordingJavaScriptRunner runner;
    // Every provider points at a closed loopback port: no test reaches a model host.
    bool hostsSet = pointProvidersAtLoopback(defaults);
    // Stands after hostsSet, so that the settings and the client are built when the loopback
    // addresses are already in the defaults.
    AISettingsStore ai{defaults};
    CloudLLMClient llm{defaults, SharedNetwork::application()};
    OmbrelResearchService research{llm,
                                   ai,
                                   storage->workspace(),
                                   storage->knowledge(),
                                   std::make_shared<BridgeResearchPage>(bridge, storage->workspace()),
                                   nullptr};
    CanvasBoard board;
    // Every different job message seen so far, in the order of appearance. It keeps a message
    // after its job has ended, but a second job with the same message does not show.
    QStringList jobMessages;
    QStringList actions;
    QStringList similar;
    // The counters and lists from here on are filled by the panel's callbacks, which panel() sets.
    int closes = 0;
    int settingsOpened = 0;
    QStringList renames;

    Fixture() {
        board.id = QUuid::createUuid();
        board.name = QStringLiteral("Untitled");
        // Jobs can be over before a test looks, so their messages are gathered whenever the list
        // changes. The same job is seen at several changes, which is why known messages are
        // skipped.
        QObject::connect(&research, &OmbrelResearchService::activeJobsChanged, &research, [this] {
            for (const ResearchJob &job : research.activeJobs())
                if (!jobMessages.contains(job.message))
                    jobMessages.append(job.message);
        });
        // The launcher speaks to the research service itself: a request that came back through
        // the page's slots would show here.
        bridge.onRequestAIAction = [this](ResearchAction action, const QList<WebCanvasCard> &cards,
                                          const std::optional<QString> &, std::optional<CurateEntityMix>) {
            actions.append(researchActionRawValue(action) + QStringLiteral(":") +
                           QString::number(cards.size()));
        };
        bridge.onPromptAIPopulate = [this](const QString &prompt) {
            actions.append(QStringLiteral("scene:") + prompt);
        };
        // Stands in for the real search and starts no job. It writes down card, limit and mix, as
        // in "s0:6:board", where "board" means that no mix was given.
        research.findSimilar = [this](const WebCanvasCard &card, int limit,
                                      std::optional<CurateEntityMix> mix) {
            similar.append(card.shapeID + QStringLiteral(":") + QString::number(limit) + QStringLiteral(":") +
                           (mix ? curateEntityMixRawValue(*mix) : QStringLiteral("board")));
        };
    }
    /// Puts the fixture's board on screen in a page whose manifest lists these cards.
    void showBoard(const QList<WebCanvasCard> &boardCards = {}) {
        // The cards all lie at the same place with the same size, since the tests using this ask
        // only which cards are on the board, not where.
        QJsonArray manifest;
        for (const WebCanvasCard &c : boardCards) {
            QJsonObject item = c.toJson();
            item.insert(QStringLiteral("x"), 0);
            item.insert(QStringLiteral("y"), 0);
            item.insert(QStringLiteral("w"), 100);
            item.insert(QStringLiteral("h"), 100);
            manifest.append(item);
        }
        const QString listing = QString::fromUtf8(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
        // Only a script that asks for the manifest gets the card list as JSON text; other scripts
        // get an empty result. The listing is captured by value because the answer is used long
        // after this function has returned.
        runner.answer = [listing](const QString &script) {
            if (script.contains(QLatin1String("getManifest")))
                return JavaScriptResult{false, QVariant(listing)};
            return JavaScriptResult{};
        };
        // The answer is in place before the runner is attached, so no script can run without it.
        // The board is stored in the workspace before the bridge loads it.
        bridge.attachRunner(&runner);
        bridge.setIsReady(true);
        storage->workspace().insert(board);
        [[maybe_unused]] const bool saved = storage->workspace().save().ok();
        bridge.loadBoard(board);
    }
    // A local server needs no key, so no keychain write is involved.
    void configureLocal() {
        // It is the address that makes this provider usable: blockedFormOpensSettings() picks the
        // same provider with an empty address and finds the form blocked.
        ai.setProvider(AIProviderKind::customOpenAI);
        ai.setCustomBaseURL(QStringLiteral("http://localhost:11434/v1/chat/completions"));
    }
    std::unique_ptr<AIStudioPanel> panel(LirnArtworkSchemeHandler *artwork = nullptr,
                                         Theme *theme = nullptr) {
        AIStudioPanel::Services services;
        services.bridge = &bridge;
        services.research = &research;
        services.aiSettings = &ai;
        services.artwork = artwork;
        // The panel is built from the board as it is now, so a test that needs other board values
        // has to set them before this call or use setBoard() afterwards.
        auto made = std::make_unique<AIStudioPanel>(board, services, theme);
        // The callbacks write into this fixture, so the fixture has to outlive the panel. Tests
        // keep to that by declaring the fixture first.
        made->onClose = [this] { ++closes; };
        made->onOpenSettings = [this] { ++settingsOpened; };
        made->onDraftRename = [this](const QString &prompt) { renames.append(prompt); };
        made->resize(360, 500);
        return made;
    }
};

/// The launcher on a shown window of its own, in the appearance the fixture's defaults hold,
/// showing its list or, given a topic, that topic's form.
struct LauncherOnAWindow {
    Theme theme;
    QWidget host;
    // Declared after the host, so it is destroyed first and takes itself out of the host's
    // children. In the other order the host would delete the panel and this pointer would delete
    // it again.
    std::unique_ptr<AIStudioPanel> panel;

    LauncherOnAWindow(Fixture &world, std::optional<ResearchAction> form) : theme(&world.defaults, nullptr) {
        theme.applyTo(&host);
        host.resize(600, 700);
        panel = world.panel(nullptr, &theme);
        panel->setParent(&host);
        if (form)
            panel->pick(*form);
        // The height is asked for after the topic is picked, so it is the form's and not the
        // list's. At x 100 and 360 wide in a host of 600, the panel has the host's surface to be
        // seen against on both sides.
        panel->setGeometry(100, 14, 360, panel->sizeHint().height());
        host.show();
    }
};

} // namespace

class ResearchLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void availableTopics_data();
    void availableTopics();
    void matchingTopics_data();
    void matchingTopics();
    void gating_data();
    void gating();
    void focusMovement_data();
    void focusMovement();
    void optionRowsLeaveKeysForValuesTheyDoNotHold_data();
    void optionRowsLeaveKeysForValuesTheyDoNotHold();
    void runReachesResearch_data();
    void runReachesResearch();
    void wholeBoardTopicsReadTheBoardsCards_data();
    void wholeBoardTopicsReadTheBoardsCards();
    void oneReturnOneRun_data();
    void oneReturnOneRun();
    void escapeSteps();
    void selectionChangeResets();
    void blockedFormOpensSettings();
    void thumbnails_data();
    void thumbnails();
    void scrollAreaFitsContent_data();
    void scrollAreaFitsContent();
    void scrollBarFollowsTheAppearance_data();
    void scrollBarFollowsTheAppearance();
    void panelShowsItsWholeEdge_data();
    void panelShowsItsWholeEdge();
    void summaryFitsThePanel_data();
    void summaryFitsThePanel();
    void outsideTextsShowAsTheyAre_data();
    void rowClickSurvivesUpdates_data();
    void rowClickSurvivesUpdates();
    void outsideTextsShowAsTheyAre();
    void formLabelsReadInTheAppearance_data() { test::addAppearances(); }
    void formLabelsReadInTheAppearance();

private:
    // A member rather than a local of the data function, because the pictures written for the rows
    // must still be there when the rows run.
    QTemporaryDir m_pictures;
};

// Qt Test calls this once before all the other tests, so the variable is set before the first
// fixture builds its service. One test below changes it for its own time and puts it back.
void ResearchLauncherTest::initTestCase() {
    // No test reaches the shared research server; the model providers have no key here.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
}

void ResearchLauncherTest::availableTopics_data() {
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("cardCount");
    QTest::addColumn<QStringList>("expected");
    // Without a selection the number of cards on the board decides. Liner notes need at least one
    // card and connections at least two.
    QTest::newRow("empty board") << QStringList() << 0
                                 << QStringList{"Discover a scene", "Curate music", "Research library"};
    QTest::newRow("one card on board")
        << QStringList() << 1
        << QStringList{"Discover a scene", "Curate music", "Write liner notes", "Research library"};
    QTest::newRow("two cards on board") << QStringList() << 2
                                        << QStringList{"Discover a scene", "Curate music", "Find connections",
                                                       "Write liner notes", "Research library"};
    // With a selection the kinds decide. A single artist offers key albums and key songs, an album
    // only key songs, and a kind the launcher does not know neither of them.
    QTest::newRow("artist") << QStringList{"artist"} << 1
                            << QStringList{"Trace influences",   "Explore their legacy", "Explore credits",
                                           "Find similar music", "Key albums",           "Key songs",
                                           "Write liner notes",  "Research library"};
    QTest::newRow("album") << QStringList{"album"} << 1
                           << QStringList{"Trace influences", "Explore their legacy",
                                          "Explore credits",  "Find similar music",
                                          "Key songs",        "Write liner notes",
                                          "Research library"};
    QTest::newRow("unknown kind") << QStringList{"vinyl"} << 1
                                  << QStringList{"Trace influences",  "Explore their legacy",
                                                 "Explore credits",   "Find similar music",
                                                 "Write liner notes", "Research library"};
    // A listening path runs between two ends, so it is offered for exactly two cards and gone
    // again with three.
    QTest::newRow("two") << QStringList{"song", "song"} << 2
                         << QStringList{"Trace a listening path", "Find common roots", "Explore credits",
                                        "Find connections",       "Write liner notes", "Research library"};
    QTest::newRow("three") << QStringList{"song", "album", "artist"} << 3
                           << QStringList{"Find common roots", "Explore credits", "Find connections",
                                          "Write liner notes", "Research library"};
}

// Goes through the same filter as the visible list, with the query empty as before any typing.
// Comparing whole lists checks the order of the topics too.
void ResearchLauncherTest::availableTopics() {
    QFETCH(QStringList, kinds);
    QFETCH(int, cardCount);
    QFETCH(QStringList, expected);
    QCOMPARE(
        titles(matchingResearchTopics(availableResearchTopics(cardsOfKinds(kinds), cardCount), QString())),
        expected);
}

void ResearchLauncherTest::matchingTopics_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Spaces around the query and its case do not count, so "  KEY  " finds both titles with "Key"
    // in them.
    QTest::newRow("trimmed, any case") << "  KEY  " << QStringList{"Key albums", "Key songs"};
    // Of the topics for an artist only one has this word in its title, so a match in any other
    // text would add a row here.
    QTest::newRow("titles only") << "research" << QStringList{"Research library"};
    QTest::newRow("nothing") << "zzz" << QStringList();
}

void ResearchLauncherTest::matchingTopics() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(titles(matchingResearchTopics(availableResearchTopics(cardsOfKinds({"artist"}), 1), query)),
             expected);
}

void ResearchLauncherTest::gating_data() {
    QTest::addColumn<ResearchAction>("topic");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("webSearch");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("sharedOnly");
    QTest::addColumn<int>("controls");
    // A blocked form keeps a single control, the button that leads to the settings.
    QTest::newRow("no provider: curate")
        << ResearchAction::curate << false << true << false << true << false << 1;
    // Key songs need no model, so the form stays open without a provider. Its one control is then
    // the button that runs the topic.
    QTest::newRow("no provider: key songs")
        << ResearchAction::attachKeySongs << false << true << false << false << false << 1;
    // The shared research service can stand in for a missing provider. The topic is not blocked
    // but goes to that service only, and its form has 2 controls instead of the 4 it has with a
    // provider and web search.
    QTest::newRow("no provider: influences shared")
        << ResearchAction::influences << false << true << true << false << true << 2;
    QTest::newRow("no web search: legacy")
        << ResearchAction::legacy << true << false << false << true << false << 1;
    // Liner notes need a provider but no web search, unlike the legacy topic in the row above.
    QTest::newRow("no web search: liner")
        << ResearchAction::liner << true << false << false << false << false << 1;
    QTest::newRow("influences") << ResearchAction::influences << true << true << false << false << false << 4;
    // A provider without web search is not enough for this topic, so it too goes to the shared
    // service only.
    QTest::newRow("bridge shared") << ResearchAction::bridge << true << false << true << false << true << 3;
    QTest::newRow("curate") << ResearchAction::curate << true << true << false << false << false << 4;
}

void ResearchLauncherTest::gating() {
    QFETCH(ResearchAction, topic);
    QFETCH(bool, configured);
    QFETCH(bool, webSearch);
    QFETCH(bool, shared);
    const ResearchTopicGate gate = researchTopicGate(topic, configured, webSearch, shared);
    QTEST(gate.blocked, "blocked");
    QTEST(gate.sharedOnly, "sharedOnly");
    // The number of controls is the length of the focus order, so a control that the gate hides
    // must not be left in the order for the keyboard to reach.
    QTEST(static_cast<int>(researchFormFocusOrder(topic, gate).size()), "controls");
}

void ResearchLauncherTest::focusMovement_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("promptEmpty");
    QTest::addColumn<int>("to");
    using F = ResearchFormField;
    // The button comes after the count, but with an empty prompt it cannot be used. One step on
    // therefore passes over it and wraps round to the prompt.
    QTest::newRow("empty prompt skips the button") << int(F::count) << 1 << true << int(F::prompt);
    QTest::newRow("back from prompt wraps") << int(F::prompt) << -1 << true << int(F::count);
    QTest::newRow("filled prompt reaches the button") << int(F::count) << 1 << false << int(F::submit);
    // With text in the prompt the button is a stop like the others, and as the last one it leads
    // back to the prompt.
    QTest::newRow("button wraps to prompt") << int(F::submit) << 1 << false << int(F::prompt);
}

void ResearchLauncherTest::focusMovement() {
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(bool, promptEmpty);
    const QList<ResearchFormField> order = researchFormFocusOrder(ResearchAction::curate, {});
    // The fields travel through the table as plain numbers and are turned back into the enum for
    // the call.
    QTEST(int(nextFormField(order, static_cast<ResearchFormField>(from), step, promptEmpty)), "to");
}

void ResearchLauncherTest::optionRowsLeaveKeysForValuesTheyDoNotHold_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("stepsAfter");
    QTest::addColumn<bool>("passedOn");
    // Together the first two rows show the row's range: 5 is its last value, 2 its first, and 2 is
    // also the one before 3. The values 9 and 0 in the other rows lie outside it.
    QTest::newRow("right on the last value wraps to the first") << 5 << int(Qt::Key_Right) << 2 << false;
    QTest::newRow("left on a held value steps back") << 3 << int(Qt::Key_Left) << 2 << false;
    QTest::newRow("right on a value the row does not hold goes on") << 9 << int(Qt::Key_Right) << 9 << true;
    QTest::newRow("left on a value the row does not hold goes on") << 0 << int(Qt::Key_Left) << 0 << true;
}

void ResearchLauncherTest::optionRowsLeaveKeysForValuesTheyDoNotHold() {
    QFETCH(int, steps);
    QFETCH(int, key);
    QFETCH(int, stepsAfter);
    QFETCH(bool, passedOn);
    // The bridge form shows its Steps row on the shared research service (a closed loopback
    // port: nothing is sent while the form is only shown).
    const QByteArray disabled = qgetenv("LIRN_KNOWLEDGE_DISABLE");
    // Set before the fixture is built, so that the research service already finds the shared
    // server enabled.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "0");
    qputenv("LIRN_KNOWLEDGE_URL", "http://127.0.0.1:9");
    // Declared before the fixture, so it runs after the fixture is gone and the service never sees
    // the variables change. It also runs when a check fails and returns early.
    const auto restore = qScopeGuard([disabled] {
        qputenv("LIRN_KNOWLEDGE_DISABLE", disabled);
        qunsetenv("LIRN_KNOWLEDGE_URL");
    });
    // A key the row leaves goes on up to the widgets that hold it, the scroll area first.
    struct KeyWatch : QObject {
        QList<int> keys;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::KeyPress)
                keys.append(static_cast<QKeyEvent *>(event)->key());
            // Returning false lets the event go on as usual; the filter only looks.
            return false;
        }
    } watch;
    Fixture world;
    world.configureLocal();
    // The bridge topic joins two cards, so exactly two are selected.
    world.bridge.setSelectedCards(cardsOfKinds({QStringLiteral("song"), QStringLiteral("album")}));
    auto panel = world.panel();
    panel->show();
    panel->pick(ResearchAction::bridge);
    QVERIFY(panel->focusOrder().contains(ResearchFormField::steps));
    // The setter takes values that no option of the row stands for, which is how the count can be
    // 9 or 0 when the key arrives.
    panel->setBridgeStepCount(steps);
    panel->setFocusField(ResearchFormField::steps);
    QWidget *row = nullptr;
    // The option rows share one object name and are told apart by the form field they hold as a
    // property.
    for (QWidget *child : panel->findChildren<QWidget *>(QStringLiteral("optionGroup")))
        if (child->property("formField").toInt() == int(ResearchFormField::steps))
            row = child;
    QVERIFY(row);
    auto *scroll = panel->findChild<QScrollArea *>();
    // A key that the row ignores travels from parent to parent, so watching the scroll area means
    // something only if the row lies inside it.
    QVERIFY(scroll && scroll->isAncestorOf(row));
    scroll->installEventFilter(&watch);
    QTest::keyClick(row, Qt::Key(key));
    scroll->removeEventFilter(&watch);
    QCOMPARE(panel->bridgeStepCount(), stepsAfter);
    QCOMPARE(watch.keys.contains(key), passedOn);
    // Whether the row used the key or let it go, the focus has to stay on the same field.
    QCOMPARE(panel->focusField(), std::optional<ResearchFormField>(ResearchFormField::steps));
    panel.reset();
}

void ResearchLauncherTest::runReachesResearch_data() {
    QTest::addColumn<ResearchAction>("topic");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QStringList>("similar");
    const QString curatedName =
        QStringLiteral("Curating “") + QStringLiteral("late night jazz") + QStringLiteral("”…");
    // The spaces around the prompt are gone from the job's message, so curating trims what was
    // typed.
    QTest::newRow("curate") << ResearchAction::curate << QStringList() << "  late night jazz  "
                            << QStringList{curatedName} << QStringList();
    // A prompt of spaces only starts no job. The test below still expects the panel to close and
    // to report the prompt for the board's name.
    QTest::newRow("curate empty prompt")
        << ResearchAction::curate << QStringList() << "   " << QStringList() << QStringList();
    // The scene is set into a longer prompt with its own spaces kept, hence the two spaces before
    // "Bristol". The message quotes that prompt only as far as the "G".
    QTest::newRow("scene untrimmed") << ResearchAction::scene << QStringList() << " Bristol "
                                     << QStringList{"Curating “Research the music scene:  Bristol . G”…"}
                                     << QStringList();
    // An artist card is researched by its title, "Card 0". For the song in the next row the artist
    // stands in the subtitle, so the message names "Artist 0".
    QTest::newRow("influences on an artist") << ResearchAction::influences << QStringList{"artist"} << ""
                                             << QStringList{"Researching Card 0…"} << QStringList();
    QTest::newRow("influences on a song") << ResearchAction::influences << QStringList{"song"} << ""
                                          << QStringList{"Researching Artist 0…"} << QStringList();
    QTest::newRow("bridge of two") << ResearchAction::bridge << QStringList{"song", "album"} << ""
                                   << QStringList{"Researching bridge Card 0 → Card 1…"} << QStringList();
    // A bridge has two ends, so three cards start nothing.
    QTest::newRow("bridge of three") << ResearchAction::bridge << QStringList{"song", "album", "artist"} << ""
                                     << QStringList() << QStringList();
    QTest::newRow("legacy without selection")
        << ResearchAction::legacy << QStringList() << "" << QStringList() << QStringList();
    QTest::newRow("missing with selection") << ResearchAction::missing << QStringList{"song", "song"} << ""
                                            << QStringList{"Researching connections…"} << QStringList();
    QTest::newRow("key albums") << ResearchAction::attachCluster << QStringList{"artist"} << ""
                                << QStringList{"Loading key albums for Card 0…"} << QStringList();
    // Finding similar music starts no research job but calls the findSimilar handler, here with
    // the card's id, a limit of 6 and no mix.
    QTest::newRow("find similar") << ResearchAction::findSimilar << QStringList{"album"} << ""
                                  << QStringList() << QStringList{"s0:6:board"};
}

void ResearchLauncherTest::runReachesResearch() {
    QFETCH(ResearchAction, topic);
    QFETCH(QStringList, kinds);
    QFETCH(QString, prompt);
    QFETCH(QStringList, jobs);
    QFETCH(QStringList, similar);
    Fixture world;
    world.showBoard();
    world.bridge.setSelectedCards(cardsOfKinds(kinds));
    auto panel = world.panel();
    // Both prompts get the same text, and the topic reads the one that belongs to it.
    panel->setCuratePrompt(prompt);
    panel->setScene(prompt);
    // Called directly, past the form and its gate. That is why these rows work without a
    // configured provider.
    panel->run(topic);
    // The panel closes once whatever the topic, even in the rows where no job starts.
    QCOMPARE(world.closes, 1);
    // Compared with no event loop turn after run(), so the job has to be in the list by the time
    // run() returns.
    QCOMPARE(world.jobMessages, jobs);
    QCOMPARE(world.similar, similar);
    // Nothing comes back through the slots the page's own messages fill.
    QCOMPARE(world.actions, QStringList());
    // The rename handler gets the prompt exactly as typed, with its outer spaces, while the job's
    // message may show it trimmed.
    if (topic == ResearchAction::curate || topic == ResearchAction::scene)
        QCOMPARE(world.renames, QStringList{prompt});
    // The flows end (the model's host refuses at once) before the service they run in goes.
    QVERIFY(QTest::qWaitFor([&] { return world.research.activeJobs().isEmpty(); }, 10000));
}

void ResearchLauncherTest::wholeBoardTopicsReadTheBoardsCards_data() {
    QTest::addColumn<int>("topic");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("nodeIDs");
    QTest::addColumn<QString>("error");
    // Nothing is selected, so the topic takes the board's cards. The note is card s1 and drops
    // out, which leaves s0 and s2.
    QTest::newRow("connections between the board's music, notes left out")
        << int(ResearchAction::missing) << QStringList{"song", "note", "album"} << QStringList{"s0", "s2"}
        << "";
    QTest::newRow("liner notes of the board's music")
        << int(ResearchAction::liner) << QStringList{"artist"} << QStringList{"s0"} << "";
    QTest::newRow("a board without music says so") << int(ResearchAction::missing) << QStringList{"note"}
                                                   << QStringList() << "Add some music to the board first.";
}

void ResearchLauncherTest::wholeBoardTopicsReadTheBoardsCards() {
    QFETCH(int, topic);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, nodeIDs);
    QFETCH(QString, error);
    Fixture world;
    world.showBoard(cardsOfKinds(kinds));
    QList<ResearchJob> started;
    // Keeps the newest job at each change. The first entry is thus the job as it was started, even
    // if it has ended by the time of the check.
    QObject::connect(&world.research, &OmbrelResearchService::activeJobsChanged, &world.research, [&] {
        if (!world.research.activeJobs().isEmpty())
            started.append(world.research.activeJobs().last());
    });
    auto panel = world.panel();
    // Throws away the scripts recorded while the board was loaded, so that the check further down
    // sees only those sent by run().
    world.runner.take();
    panel->run(ResearchAction(topic));
    // The board's cards are read asynchronously, so the outcome comes later: either a job or an
    // error message, whichever is first.
    QVERIFY(QTest::qWaitFor([&] { return !started.isEmpty() || world.research.lastError(); }, 5000));
    if (error.isEmpty()) {
        QCOMPARE(started.first().nodeIDs, nodeIDs);
    } else {
        QVERIFY(started.isEmpty());
        QCOMPARE(world.research.lastError(), std::optional<QString>(error));
    }
    // The cards come from the app's own reading of the board, not from a request the page posts.
    QCOMPARE(world.actions, QStringList());
    QVERIFY(world.runner.take().filter(QStringLiteral("researchBoard(")).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return world.research.activeJobs().isEmpty(); }, 10000));
}

void ResearchLauncherTest::oneReturnOneRun_data() {
    QTest::addColumn<bool>("onButton");
    QTest::newRow("in the prompt field") << false;
    QTest::newRow("on the focused button") << true;
}

void ResearchLauncherTest::oneReturnOneRun() {
    QFETCH(bool, onButton);
    Fixture world;
    // Without a usable provider the form would be blocked and its button would open the settings
    // instead.
    world.configureLocal();
    auto panel = world.panel();
    panel->show();
    panel->pick(ResearchAction::curate);
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("promptField"));
    QVERIFY(field);
    QTest::keyClicks(field, QStringLiteral("dub techno"));
    // Makes sure the typed text has reached the panel's own prompt before Return is pressed, as
    // the run reads it from there.
    QCOMPARE(panel->curatePrompt(), QStringLiteral("dub techno"));
    QWidget *target = field;
    // The button is given the focus through the panel, as the keyboard would do it, and then
    // receives the key itself.
    if (onButton) {
        panel->setFocusField(ResearchFormField::submit);
        target = panel->findChild<QPushButton *>(QStringLiteral("submit"));
    }
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(world.jobMessages, QStringList{QStringLiteral("Curating “dub techno”…")});
    // This is the check that catches a second run: the message list leaves out repeated messages,
    // while each run closes the panel once more.
    QCOMPARE(world.closes, 1);
}

// Each exit undoes one step: the form goes back to the list with its query kept, the query is
// cleared, and only then does the panel close.
void ResearchLauncherTest::escapeSteps() {
    Fixture world;
    auto panel = world.panel();
    panel->setQuery(QStringLiteral("cur"));
    panel->pick(ResearchAction::curate);
    QVERIFY(panel->choice());
    panel->handleExit();
    QVERIFY(!panel->choice());
    QCOMPARE(panel->query(), QStringLiteral("cur"));
    panel->handleExit();
    QCOMPARE(panel->query(), QString());
    QCOMPARE(world.closes, 0);
    panel->handleExit();
    QCOMPARE(world.closes, 1);
}

// A new selection brings other topics, so the open form, the query and the highlighted row all go
// back to their start. It happens within the call, as no event is processed before the checks.
void ResearchLauncherTest::selectionChangeResets() {
    Fixture world;
    auto panel = world.panel();
    panel->setQuery(QStringLiteral("a"));
    panel->setIndex(1);
    panel->pick(ResearchAction::scene);
    world.bridge.setSelectedCards(cardsOfKinds({"artist"}));
    QVERIFY(!panel->choice());
    QCOMPARE(panel->query(), QString());
    QCOMPARE(panel->index(), 0);
}

void ResearchLauncherTest::blockedFormOpensSettings() {
    Fixture world;
    world.ai.setProvider(AIProviderKind::customOpenAI);
    // The provider is chosen but has no address, which counts as not configured.
    world.ai.setCustomBaseURL(QString());
    auto panel = world.panel();
    panel->pick(ResearchAction::curate);
    auto *text = panel->findChild<QLabel *>(QStringLiteral("blockedText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Add an API key to start research."));
    // The blocked form uses the same button as the normal one and changes only its text and what a
    // click does, so it must stay enabled.
    auto *button = panel->findChild<QPushButton *>(QStringLiteral("submit"));
    QCOMPARE(button->text(), QStringLiteral("Open Settings"));
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(world.settingsOpened, 1);
    QVERIFY(world.jobMessages.isEmpty());
}

void ResearchLauncherTest::thumbnails_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("artwork");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("round");
    QTest::newRow("an artist's artwork is round") << "artist"
                                                  << "lirn-art://item/portrait" << true << true;
    QTest::newRow("an album's artwork is a rounded square") << "album"
                                                            << "lirn-art://item/cover" << true << false;
    // A path that starts with a slash stands for a direct link. The port of the test's server is
    // not known while the table is filled, so the test completes the address itself.
    QTest::newRow("a direct link comes the same way") << "song"
                                                      << "/cover.png" << true << false;
    QTest::newRow("an item the lookup does not know keeps the symbol")
        << "album"
        << "lirn-art://item/unknown" << false << false;
    // The shape follows the kind of card and not the picture, so an artist's place is round even
    // when it shows only the symbol.
    QTest::newRow("a card without artwork keeps the symbol") << "artist"
                                                             << "" << false << true;
}

void ResearchLauncherTest::thumbnails() {
    QFETCH(QString, kind);
    QFETCH(QString, artwork);
    QFETCH(bool, shown);
    QFETCH(bool, round);
    // A wide picture: the thumbnail fills its square and crops the sides.
    const QColor colour(20, 140, 160);
    test::LoopbackHttpServer host;
    QVERIFY(host.isListening());
    host.respond("GET", QStringLiteral("/cover.png"),
                 test::CannedResponse::bytes(test::pngBytes(QSize(96, 64), colour), "image/png"));
    // Plays the lookup from an item's id to its picture address. Two ids are known and share one
    // picture; any other gives no address.
    LirnArtworkSchemeHandler handler([&host](const QString &id) -> std::optional<QUrl> {
        if (id == QLatin1String("cover") || id == QLatin1String("portrait"))
            return host.url(QStringLiteral("/cover.png"));
        return std::nullopt;
    });
    Fixture world;
    WebCanvasCard selected = card(QStringLiteral("s1"), kind, QStringLiteral("Card"));
    if (artwork.startsWith(u'/'))
        selected.artworkURL = host.url(artwork).toString();
    else if (!artwork.isEmpty())
        selected.artworkURL = artwork;
    world.bridge.setSelectedCards({selected});
    auto panel = world.panel(&handler);
    auto *thumbnail = panel->findChild<CardThumbnail *>(QStringLiteral("cardThumbnail"));
    QVERIFY(thumbnail);
    QCOMPARE(thumbnail->cornerRadius(), round ? 12.0 : 5.0);
    // Nothing is on its way in these rows, so waiting for a signal would only run into its time
    // limit.
    if (!shown) {
        QVERIFY(!thumbnail->hasImage());
        return;
    }
    QSignalSpy arrived(thumbnail, &CardThumbnail::imageShown);
    // The picture may be there already, and then no further signal would come. The spy is set up
    // before this look, so an arrival cannot slip through in between.
    QVERIFY(thumbnail->hasImage() || arrived.wait(10000));
    QImage shot(CardThumbnail::side, CardThumbnail::side, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // The empty flags leave out the widget's background, so pixels that the picture does not cover
    // stay transparent.
    thumbnail->render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(shot.pixelColor(12, 12), colour);
    // A picture fitted in whole would leave bands above and below, as it is wider than high, and
    // this pixel near the top edge would miss its colour. The corner pixel below is 13.4 from a
    // circle's centre at (12, 12), beyond its radius of 12, but only 3.5 from the corner centre
    // (5, 5) of a rounded square, within 5.
    QCOMPARE(shot.pixelColor(12, 1), colour);
    // Inside a rounded square's corner, outside a circle.
    QCOMPARE(shot.pixelColor(2, 2).alpha() == 0, round);
}

void ResearchLauncherTest::scrollAreaFitsContent_data() {
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a short list shrinks the area to it") << 0 << false;
    QTest::newRow("a long list stops it at 340 and scrolls") << 10 << true;
}

void ResearchLauncherTest::scrollAreaFitsContent() {
    QFETCH(int, jobs);
    QFETCH(bool, scrolls);
    Fixture world;
    auto panel = world.panel();
    panel->show();
    // Running research of other boards is listed too, one row a job.
    world.research.setActiveJobs(runningJobs(jobs));
    // Delivers the pending layout requests, so the heights read below belong to the new rows.
    QCoreApplication::sendPostedEvents();
    auto *scroll = panel->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // The comparison works both ways: the long list has to reach the limit exactly, and the short
    // one must stay under it.
    QCOMPARE(scroll->height() == 340, scrolls);
    QVERIFY(scroll->height() <= 340);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
    if (!scrolls)
        QCOMPARE(scroll->height(), scroll->widget()->sizeHint().height());
    // The panel asks for its head and exactly that area.
    QVERIFY(panel->sizeHint().height() < scroll->height() + 120);
}

void ResearchLauncherTest::scrollBarFollowsTheAppearance_data() {
    test::addAppearanceChanges("light, then dark while open");
}

// A long list of running jobs scrolls: the bar's handle can be found on the launcher's surface,
// also after the appearance changes with it open.
void ResearchLauncherTest::scrollBarFollowsTheAppearance() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    Fixture world;
    // Set before the theme is built, so the launcher is first drawn in the old appearance and the
    // change happens while it is open.
    world.defaults.setValue(windowkeys::appearance, from);
    Theme theme(&world.defaults, nullptr);
    auto panel = world.panel(nullptr, &theme);
    theme.applyTo(panel.get());
    // Ten jobs are enough to make the list scroll, as scrollAreaFitsContent() shows; without a
    // scroll bar there would be nothing to look at.
    world.research.setActiveJobs(runningJobs(10));
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // The launcher builds its content again in the new colours, then fits its area to it.
    world.defaults.setValue(windowkeys::appearance, to);
    // Looked up only after the change, because a pointer taken earlier could belong to content
    // that has been replaced.
    auto *scroll = panel->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The bar appears once the area has been fitted to the new content, which can take some turns
    // of the event loop.
    QVERIFY2(test::waitUntil([bar] { return bar->isVisible(); }), "the list does not scroll");
    const QString problem =
        test::LayoutAudit::scrollBarProblem(bar, theme.color(PaletteColor::surfaceBackground));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void ResearchLauncherTest::panelShowsItsWholeEdge_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("form");
    for (const char *appearance : {"Light", "Dark"}) {
        // Two appearances, each with the list and with a form, give four rows.
        QTest::addRow("%s, the list", appearance) << QString::fromLatin1(appearance) << false;
        QTest::addRow("%s, a form", appearance) << QString::fromLatin1(appearance) << true;
    }
}

// The drawer lies over the board: its own colour, its hairline and its rounded corners show all
// round, as the settings page's do, in the list and in a form alike.
void ResearchLauncherTest::panelShowsItsWholeEdge() {
    QFETCH(QString, appearance);
    QFETCH(bool, form);
    Fixture world;
    world.defaults.setValue(windowkeys::appearance, appearance);
    // Without a topic the helper leaves the panel on its list. The appearance is already in the
    // defaults here, as the helper builds its theme from them.
    LauncherOnAWindow shown(world, form ? std::optional(ResearchAction::scene) : std::nullopt);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
    QCoreApplication::sendPostedEvents();
    const QStringList wrong = test::LayoutAudit::panelEdgeProblems(
        shown.panel.get(), shown.theme.color(PaletteColor::surfaceBackground));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void ResearchLauncherTest::summaryFitsThePanel_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QStringList>("titles");
    const QList<std::pair<const char *, QStringList>> selections{
        {"two short titles", {"Nova Quartet", "Bossa Nova Trio"}},
        {"two long titles",
         {"The Harbour Lights Sessions (Remastered 2009)", "Paper Moons (Deluxe Edition)"}},
        {"one long title", {"Songs for the Long Drive Home Through the Harbour at Night (Live)"}}};
    for (const char *appearance : {"Light", "Dark"})
        for (const auto &[name, titles] : selections)
            QTest::addRow("%s, %s", appearance, name) << QString::fromLatin1(appearance) << titles;
}

// The selection summary keeps to one line inside the panel: titles longer than the room are
// shortened, "Use board" and the rows below keep their place, nothing is cut at the right.
void ResearchLauncherTest::summaryFitsThePanel() {
    QFETCH(QString, appearance);
    // Within this test the name stands for the column's list and hides the helper function
    // titles().
    QFETCH(QStringList, titles);
    Fixture world;
    world.defaults.setValue(windowkeys::appearance, appearance);
    Theme theme(&world.defaults, nullptr);
    QList<WebCanvasCard> cards;
    for (const QString &title : titles)
        cards.append(card(QStringLiteral("s%1").arg(cards.size()), QStringLiteral("artist"), title));
    world.bridge.setSelectedCards(cards);
    auto panel = world.panel(nullptr, &theme);
    theme.applyTo(panel.get());
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QCoreApplication::sendPostedEvents();
    const QStringList problems = test::LayoutAudit(panel.get()).problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    auto *selection = panel->findChild<ElidedLabel *>(QStringLiteral("selectionLabel"));
    QVERIFY(selection);
    // The full text keeps every title, joined by the separator, however much the label has to
    // shorten what it shows. The shortening must not reach the stored text.
    QCOMPARE(selection->fullText(), titles.join(QStringLiteral(" · ")));
}

void ResearchLauncherTest::outsideTextsShowAsTheyAre_data() {
    test::addMarkupRows(m_pictures);
}

void ResearchLauncherTest::outsideTextsShowAsTheyAre() {
    QFETCH(QString, text);
    Fixture world;
    // The title comes from the table of markup samples. It has to appear letter for letter and not
    // be read as formatting.
    world.bridge.setSelectedCards({card(QStringLiteral("s0"), QStringLiteral("song"), text)});
    auto panel = world.panel();
    // Laid out, so that the label has the room it shows its title in.
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // The selection summary names the card by its title, whole where it has the room it asks.
    auto *selection = panel->findChild<ElidedLabel *>(QStringLiteral("selectionLabel"));
    QVERIFY(selection);
    QCOMPARE(selection->fullText(), text);
    // The shown text is compared only where the label has the width it asks for, since a narrower
    // one may shorten it.
    if (selection->width() >= selection->sizeHint().width())
        QCOMPARE(selection->text(), text);
    test::verifyShownLiterally(selection);
    // A curation's job message quotes the prompt; the row is looked at while the job runs (the
    // panel rebuilds its rows first, as it connected first).
    QStringList messages;
    // Qt calls slots in the order they were connected. The panel connected when it was built, so
    // its rows are already new when this one looks for the job's label.
    QObject::connect(&world.research, &OmbrelResearchService::activeJobsChanged, panel.get(), [&] {
        auto *job = panel->findChild<QLabel *>(QStringLiteral("jobMessage"));
        // There is no such label once the job has ended and its row is gone.
        if (!job)
            return;
        messages.append(job->text());
        test::verifyShownLiterally(job);
    });
    panel->setCuratePrompt(text);
    panel->run(ResearchAction::curate);
    // No event is processed after run(), so the job has only been announced, not ended, and
    // exactly one message is there.
    QCOMPARE(messages.size(), 1);
    // A long prompt may be cut in the message, so only its first ten characters are compared.
    QVERIFY(messages.first().startsWith(QStringLiteral("Curating \u201c") + text.left(10)));
    QCOMPARE(messages.first(), world.jobMessages.first());
}

void ResearchLauncherTest::rowClickSurvivesUpdates_data() {
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("countAfter");
    QTest::newRow("the pressed row takes the highlight") << 2 << 2;
    QTest::newRow("the board's count changes, same topics") << 2 << 3;
    // With a second card "Find connections" joins the list, after "Curate music". The rows below
    // it move down while the pressed one keeps its place.
    QTest::newRow("the board's count changes, a topic more") << 1 << 2;
}

// One click on a row opens it, even when the list is redrawn between the press and the release
// (the pointer's row is highlighted, a research run just added cards).
void ResearchLauncherTest::rowClickSurvivesUpdates() {
    QFETCH(int, countBefore);
    QFETCH(int, countAfter);
    Fixture world;
    world.configureLocal();
    // Has to be set before the panel is built, because the panel takes its first list of topics
    // from it.
    world.board.cachedItemCount = countBefore;
    auto panel = world.panel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QPushButton *row = nullptr;
    for (auto *candidate : panel->findChildren<QPushButton *>(QStringLiteral("topicRow")))
        if (candidate->property("topicTitle").toString() == QStringLiteral("Curate music"))
            row = candidate;
    QVERIFY(row);
    // The row must not be highlighted yet. Otherwise entering it would change nothing, and the
    // list would not be redrawn under the pointer.
    QVERIFY(panel->index() != row->property("position").toInt());
    // Through the window, as a user's press comes: the row is entered and grabs the pointer.
    const QPoint at = row->mapTo(panel.get(), row->rect().center());
    QWindow *window = panel->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // A copy with another number of cards stands for research that adds to the board between press
    // and release.
    CanvasBoard updated = world.board;
    updated.cachedItemCount = countAfter;
    panel->setBoard(updated);
    QCoreApplication::processEvents();
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // The press and the release together have to open the topic, although the widget under the
    // pointer may have changed between them.
    QCOMPARE(panel->choice(), std::optional<ResearchAction>(ResearchAction::curate));
}

// The option rows' names ("Results", "Items") read on the drawer in either appearance: with a
// style sheet of their own they took the platform's black, lost on the dark drawer.
void ResearchLauncherTest::formLabelsReadInTheAppearance() {
    QFETCH(QString, appearance);
    Fixture world;
    world.defaults.setValue(windowkeys::appearance, appearance);
    // With a provider set the form shows its option rows; a blocked form would have no names to
    // look at.
    world.configureLocal();
    LauncherOnAWindow shown(world, ResearchAction::curate);
    QWidget &host = shown.host;
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::sendPostedEvents();
    QStringList unreadable;
    for (const QString &name : {QStringLiteral("Results"), QStringLiteral("Items")}) {
        QLabel *label = nullptr;
        // A label with the right text may exist without being shown, so only one that is visible
        // inside the host counts. If there is none, the test fails instead of passing with nothing
        // measured.
        for (QLabel *candidate : shown.panel->findChildren<QLabel *>())
            if (candidate->text() == name && candidate->isVisibleTo(&host))
                label = candidate;
        QVERIFY2(label, qPrintable(name + QStringLiteral(" is not shown")));
        // The contrast is taken from what is drawn in the label's area of the host, so a colour
        // lost on the way from the palette to the screen is noticed.
        const double drawn =
            test::LayoutAudit::drawnContrast(&host, QRect(label->mapTo(&host, QPoint(0, 0)), label->size()));
        // 4.5:1 is also the least contrast that WCAG level AA asks of normal text. Names below it
        // are collected first, so one run reports both.
        if (drawn < 4.5)
            unreadable.append(QStringLiteral("%1 at %2:1").arg(name).arg(drawn, 0, 'f', 2));
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
}

QTEST_MAIN(ResearchLauncherTest)
#include "tst_researchlauncher.moc"
