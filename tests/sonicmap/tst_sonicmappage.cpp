// The map in the real page: opened from a board, drawn from the service's points, turned by a
// saved lens, and find similar bringing a stored item onto the board.
#include "ai/AISettingsStore.h"
#include "ai/EmbeddingKeyFollow.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/CanvasHost.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "knowledge/WikipediaService.h"
#include "platform/network/SharedNetwork.h"
#include "sonicmap/EmbeddingService.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "store/MusicEmbedding.h"
#include "store/StoreContext.h"
#include "support/BuiltCanvasPage.h"
#include "support/EncyclopediaFake.h"
#include "support/GeminiEmbeddingFake.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace lirn;
using namespace lirn::test;

namespace {

QString boardDocument(int count = 3) {
    QJsonArray nodes;
    for (int i = 0; i < count; ++i) {
        const QJsonObject data{{u"kind"_qs, u"album"_qs},
                               {u"title"_qs, u"Album %1"_qs.arg(i)},
                               {u"subtitle"_qs, u"The Owls"_qs},
                               {u"musicKitId"_qs, QString()}};
        nodes.append(QJsonObject{{u"id"_qs, u"n%1"_qs.arg(i)},
                                 {u"type"_qs, u"music"_qs},
                                 {u"position"_qs, QJsonObject{{u"x"_qs, i * 300}, {u"y"_qs, 40}}},
                                 {u"data"_qs, data}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"version"_qs, u"reactflow-1"_qs},
                                                       {u"nodes"_qs, nodes},
                                                       {u"edges"_qs, QJsonArray()}})
                                 .toJson(QJsonDocument::Compact));
}

/// Shows a board of that many album cards in the host and waits until the page holds them.
bool showAlbums(Host &host, int count) {
    CanvasBoard board(u"Board"_qs, QString(), u"music.note"_qs);
    board.tldrawSnapshotJSON = boardDocument(count);
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    return host.waitReady() && waitUntil([&] { return host.manifest().size() == count; });
}

/// The services a map needs to embed, against the loopback embedding and encyclopedia servers,
/// with the settings on the test's keyring as in the app (the map reads its key there).
struct KeyedMap {
    KeyedMap(Host &host, const QString &expectedKey) : settings(host.defaults) {
        auto opened = LirnStorage::open(host.xdg.dataHome());
        if (opened.ok())
            storage = std::move(opened.value());
        gemini.setExpectedKey(expectedKey);
        host.defaults.setValue(EmbeddingService::baseURLKey(), gemini.baseURL());
        wikipediaReady = wikipedia.setBaseURL(encyclopedia.baseURL());
    }
    /// Waits until the keyring has taken what the settings gave it.
    bool settle() {
        QSignalSpy settled(&settings, &AISettingsStore::keychainSettled);
        return !settings.keychainBusy() || settled.wait(10000);
    }
    /// Gemini chosen, with no key in the keyring (the keyring is the test's: an earlier test may
    /// have left one in it).
    bool ready() {
        if (!storage || !wikipediaReady || !settle())
            return false;
        settings.setProvider(AIProviderKind::gemini);
        if (!settle())
            return false;
        settings.setApiKey(QString());
        return settle() && settings.apiKey().isEmpty();
    }

    std::unique_ptr<LirnStorage> storage;
    GeminiEmbeddingFake gemini;
    EncyclopediaFake encyclopedia;
    WikipediaService wikipedia;
    bool wikipediaReady = false;
    AISettingsStore settings;
};

} // namespace

class SonicMapPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mapLensAndFindSimilarInThePage();
    void anOpenMapAsksAgainOnceTheKeyIsAdded();
    void findSimilarSaysAKeyProblemOnlyUntilTheKeyChanges();
    void theThirdComponentIsDepthAndADragTurnsTheMap();
    void theMapTurnsIntoPlaceUnlessTheAppReducesMotion_data();
    void theMapTurnsIntoPlaceUnlessTheAppReducesMotion();
    void theOpenMapHoldsTheKeyboard();
    void aLensKeepsItsLabelsOverThePoints();

private:
    QString m_root;
};

void SonicMapPageTest::initTestCase() {
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void SonicMapPageTest::mapLensAndFindSimilarInThePage() {
    Host host(m_root);
    auto opened = LirnStorage::open(host.xdg.dataHome());
    QVERIFY(opened.ok());
    std::unique_ptr<LirnStorage> storage = std::move(opened.value());
    GeminiEmbeddingFake gemini;
    gemini.setExpectedKey(u"AIza-page"_qs);
    host.defaults.setValue(EmbeddingService::baseURLKey(), gemini.baseURL());
    EncyclopediaFake encyclopedia;
    WikipediaService wikipedia;
    QVERIFY(wikipedia.setBaseURL(encyclopedia.baseURL()));
    wikipedia.setEnvironmentSource([] {
        QProcessEnvironment environment;
        environment.insert(u"LIRN_KNOWLEDGE_DISABLE"_qs, u"1"_qs);
        return environment;
    });
    host.defaults.setValue(EmbeddingService::savedLensesKey(),
                           SemanticLensPreset::listToJson(
                               {{u"mood"_qs, u"Mood"_qs, u"dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs,
                                 u"dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs, false}}));
    BridgeMapPage page(host.bridge);
    EmbeddingService service(page, nullptr, storage->knowledge(), storage->workspace(), host.defaults,
                             wikipedia, SharedNetwork::application());
    service.setKeySource([]() -> QCoro::Task<QString> { co_return u"AIza-page"_qs; });
    service.loadSavedLenses();
    QCOMPARE(service.savedLenses().size(), 1);
    host.bridge.onMapRequest = [&](const MapRequest &request) { return service.handleMapRequest(request); };

    CanvasBoard board(u"Board"_qs, QString(), u"music.note"_qs);
    board.tldrawSnapshotJSON = boardDocument();
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.manifest().size() == 3; }));

    // Opened from the board: the page asks, the service embeds and the points are drawn.
    host.bridge.toggleMap(service.savedLenses());
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 3; },
        20000));
    QCOMPARE(gemini.server().requestCount(), 3);
    QCOMPARE(storage->knowledge().count<MusicEmbedding>().valueOr(-1), 3);

    // The saved lens turns the map: its four phrases are embedded and the axes labelled.
    host.evaluate(u"(() => { const s = document.querySelector('.map-overlay select'); s.value = 'mood';"
                  " s.dispatchEvent(new Event('change', {bubbles: true})); return true; })()"_qs);
    QVERIFY(waitUntil(
        [&] {
            return host.evaluate(u"document.querySelector('.map-overlay .axis.left')?.textContent ?? ''"_qs)
                       .toString() == u"dark"_qs;
        },
        20000));
    QCOMPARE(gemini.server().requestCount(), 7);
    QCOMPARE(host.evaluate(u"document.querySelector('.map-overlay .map-note.error')?.textContent ?? ''"_qs)
                 .toString(),
             QString());

    // Find similar brings a stored item from another board onto this one.
    storage->knowledge().insert(MusicEmbedding(u"album|elsewhere|others"_qs, QString(), u"album"_qs,
                                               u"Elsewhere"_qs, u"Others"_qs, u"gemini-embedding-2"_qs,
                                               GeminiEmbeddingFake::vectorFor(u"x"_qs, 768), false, false));
    QVERIFY(storage->knowledge().save().ok());
    host.evaluate(u"document.querySelector('.map-overlay button.icon')?.click() ?? true"_qs);
    const WebCanvasManifestItem first = host.manifest().first();
    WebCanvasCard card;
    card.shapeID = first.shapeID;
    card.kind = first.kind;
    card.title = first.title;
    card.subtitle = first.subtitle;
    QCoro::waitFor(service.findSimilar(card, 6, CurateEntityMix::albums));
    QCOMPARE(service.lastError(), std::nullopt);
    QVERIFY(waitUntil([&] { return host.manifest().size() == 4; }, 10000));
    QCOMPARE(host.manifest().last().title, u"Elsewhere"_qs);
}

void SonicMapPageTest::anOpenMapAsksAgainOnceTheKeyIsAdded() {
    Host host(m_root);
    KeyedMap keyed(host, u"AIza-added"_qs);
    QVERIFY(keyed.ready());
    AISettingsStore &settings = keyed.settings;
    followEmbeddingKey(settings, host.bridge, [&host] { host.bridge.embeddingKeyChanged(); });
    BridgeMapPage page(host.bridge);
    EmbeddingService service(page, nullptr, keyed.storage->knowledge(), keyed.storage->workspace(),
                             host.defaults, keyed.wikipedia, SharedNetwork::application());
    host.bridge.onMapRequest = [&](const MapRequest &request) { return service.handleMapRequest(request); };
    QVERIFY(showAlbums(host, 3));

    const QString errorNote = u"document.querySelector('.map-overlay .map-note.error')?.textContent ?? ''"_qs;
    host.bridge.toggleMap({});
    QVERIFY(waitUntil(
        [&] {
            return host.evaluate(errorNote).toString() ==
                   u"Add a Gemini API key in Settings to map new music."_qs;
        },
        20000));
    QCOMPARE(keyed.gemini.server().requestCount(), 0);

    // The key typed into the settings while the map is open: the map asks again by itself.
    settings.setApiKey(u"AIza-added"_qs);
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 3; },
        20000));
    QCOMPARE(host.evaluate(errorNote).toString(), QString());
    QCOMPARE(keyed.gemini.server().requestCount(), 3);
}

void SonicMapPageTest::findSimilarSaysAKeyProblemOnlyUntilTheKeyChanges() {
    Host host(m_root);
    KeyedMap keyed(host, u"AIza-right"_qs);
    QVERIFY(keyed.ready());
    AISettingsStore &settings = keyed.settings;
    const auto settle = [&keyed] { return keyed.settle(); };
    BridgeMapPage page(host.bridge);
    EmbeddingService service(page, nullptr, keyed.storage->knowledge(), keyed.storage->workspace(),
                             host.defaults, keyed.wikipedia, SharedNetwork::application());
    service.followKeyOf(settings);
    QVERIFY(showAlbums(host, 1));
    WebCanvasCard card;
    card.shapeID = host.manifest().first().shapeID;
    card.kind = u"album"_qs;
    card.title = u"Album 0"_qs;
    card.subtitle = u"The Owls"_qs;
    const auto typeKey = [&](const QString &key) {
        QSignalSpy errorChanged(&service, &EmbeddingService::lastErrorChanged);
        settings.setApiKey(key);
        return settle() && (errorChanged.size() > 0 || errorChanged.wait(5000));
    };

    QCoro::waitFor(service.findSimilar(card, 6, CurateEntityMix::albums));
    QCOMPARE(service.lastError(), u"Add a Google Gemini API key in Settings (Ctrl+,) to embed Album 0."_qs);
    QVERIFY(typeKey(u"AIza-wrong"_qs));
    QCOMPARE(service.lastError(), std::nullopt);

    // The wrong key is refused: a new failure, said anew, and gone with the next key.
    QCoro::waitFor(service.findSimilar(card, 6, CurateEntityMix::albums));
    QVERIFY(service.lastError());
    QVERIFY(!service.lastError()->contains(u"Add a Google Gemini"_qs));
    QVERIFY(typeKey(u"AIza-right"_qs));
    QCOMPARE(service.lastError(), std::nullopt);

    // Embedded now, but nothing else is stored: that is no matter of the key and stays.
    QCoro::waitFor(service.findSimilar(card, 6, CurateEntityMix::albums));
    const std::optional<QString> nothing = service.lastError();
    QVERIFY(nothing && nothing->startsWith(u"No albums matches"_qs));
    settings.setApiKey(u"AIza-other"_qs);
    QVERIFY(settle());
    QCOMPARE(service.lastError(), nothing);
}

void SonicMapPageTest::theThirdComponentIsDepthAndADragTurnsTheMap() {
    Host host(m_root);
    // Five cards on a line across, at five depths: the nearest is n4.
    host.bridge.onMapRequest = [&host](const MapRequest &request) -> QCoro::Task<void> {
        QJsonArray points;
        for (int i = 0; i < 5; ++i)
            if (request.ids.contains(u"n%1"_qs.arg(i)))
                points.append(QJsonObject{{u"id"_qs, u"n%1"_qs.arg(i)},
                                          {u"xyz"_qs, QJsonArray{i - 2, 0, (i - 2) * 0.5}}});
        host.bridge.sendMapResult(QJsonObject{{u"id"_qs, request.id}, {u"points"_qs, points}});
        co_return;
    };
    QVERIFY(showAlbums(host, 5));
    host.bridge.toggleMap({});
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 5; }));
    // Each point's place across, its depth (its artwork fades with it) and whether it is drawn
    // over the others, in card order.
    const QString read = uR"JS((() => [...document.querySelectorAll('.map-point')].map((el) => {
        const r = el.getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), el.style.getPropertyValue('--depth'), el.style.zIndex].join(' ');
      }).join(';'))())JS"_qs;
    // Once the map has turned into place, it keeps still.
    const auto atRest = [&] {
        return host.evaluate(u"!document.querySelector('.map-field.turning')"_qs).toBool();
    };
    QString before;
    QVERIFY(waitUntil([&] {
        const QString now = host.evaluate(read).toString();
        const bool still = atRest() && !now.isEmpty() && now == before;
        before = now;
        return still;
    }));
    const QStringList points = before.split(u';');
    QCOMPARE(points.size(), 5);
    // Depth: nearer points are nearer in their cue and drawn over farther ones.
    for (int i = 1; i < 5; ++i) {
        const QStringList far = points.at(i - 1).split(u' ');
        const QStringList near = points.at(i).split(u' ');
        QVERIFY2(near.at(1).toDouble() > far.at(1).toDouble(), qPrintable(before));
        QVERIFY2(near.at(2).toInt() > far.at(2).toInt(), qPrintable(before));
    }

    // A drag across an empty part of the field turns the map: the points come to rest elsewhere.
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const QVariantList corner =
        host.evaluate(u"(() => { const r = document.querySelector('.map-field')"
                      ".getBoundingClientRect(); return [r.left + 30, r.bottom - 30]; })()"_qs)
            .toList();
    const QPoint start(corner.value(0).toInt(), corner.value(1).toInt());
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(target, start + QPoint(step * 25, 0));
    QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(150, 0));
    QVERIFY(waitUntil([&] { return atRest() && host.evaluate(read).toString() != before; }));
}

void SonicMapPageTest::theMapTurnsIntoPlaceUnlessTheAppReducesMotion_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion allowed: a new map turns into place") << false;
    QTest::newRow("the app reduces motion: the map is still from the start") << true;
}

void SonicMapPageTest::theMapTurnsIntoPlaceUnlessTheAppReducesMotion() {
    QFETCH(bool, reduced);
    Host host(m_root);
    host.bridge.onMapRequest = [&host](const MapRequest &request) -> QCoro::Task<void> {
        QJsonArray points;
        for (const QString &id : request.ids)
            points.append(
                QJsonObject{{u"id"_qs, id}, {u"xyz"_qs, QJsonArray{id.mid(1).toInt() - 1, 0, 0.5}}});
        host.bridge.sendMapResult(QJsonObject{{u"id"_qs, request.id}, {u"points"_qs, points}});
        co_return;
    };
    // Said before the page is ready: the page is told once it is.
    host.bridge.setReduceMotion(reduced);
    QVERIFY(showAlbums(host, 3));
    // Notes every time the field starts turning.
    host.evaluate(uR"JS((() => { window.turned = false;
        new MutationObserver(() => { if (document.querySelector('.map-field.turning')) window.turned = true; })
          .observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
      })())JS"_qs);
    host.bridge.toggleMap({});
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 3; }));
    if (!reduced)
        QVERIFY(waitUntil([&] { return host.evaluate(u"window.turned"_qs).toBool(); }));
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"!document.querySelector('.map-field.turning')"_qs).toBool(); }));
    QCOMPARE(host.evaluate(u"window.turned"_qs).toBool(), !reduced);
}

// Open over a board, the map holds the page's keyboard: it takes it from the card it was on, Tab
// walks the map and never the cards hidden under it, and the board's keys change nothing there.
// Escape still closes it.
void SonicMapPageTest::theOpenMapHoldsTheKeyboard() {
    Host host(m_root);
    host.bridge.onMapRequest = [&host](const MapRequest &request) -> QCoro::Task<void> {
        QJsonArray points;
        for (const QString &id : request.ids)
            points.append(QJsonObject{{u"id"_qs, id}, {u"xyz"_qs, QJsonArray{id.mid(1).toInt() - 1, 0, 0}}});
        host.bridge.sendMapResult(QJsonObject{{u"id"_qs, request.id}, {u"points"_qs, points}});
        co_return;
    };
    QVERIFY(showAlbums(host, 3));
    host.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.view.get()));
    QWidget *keys = host.view->webView()->focusProxy();
    QVERIFY(keys);
    keys->setFocus();
    host.evaluate(
        u"window.lirnBridge.focusShape('n0'); document.querySelector('.react-flow__node').focus(); true"_qs);
    host.bridge.toggleMap({});
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 3; }));
    // The points are drawn as one picture while the map turns into place.
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"!document.querySelector('.map-field.turning')"_qs).toBool(); }));
    // Where the keyboard is: in the map or elsewhere, and the element's name.
    const QString where = uR"JS((() => { const a = document.activeElement;
        if (!a || a === document.body) return 'none';
        return (a.closest('.map-overlay') ? 'map|' : 'board|') + (a.getAttribute('aria-label') || a.title || a.textContent).trim();
      })())JS"_qs;
    QCOMPARE(host.evaluate(where).toString().section(u'|', 0, 0), u"map"_qs);
    QStringList reached;
    QString at;
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(keys, Qt::Key_Tab);
        const QString before = at;
        if (!waitUntil([&] { return (at = host.evaluate(where).toString()) != before; }, 2000) ||
            at == u"none"_qs || reached.contains(at))
            break;
        reached.append(at);
    }
    QVERIFY2(reached.contains(u"map|Album 2 by The Owls"_qs), qPrintable(reached.join(u", ")));
    QVERIFY2(reached.filter(QRegularExpression(u"^board"_qs)).isEmpty(), qPrintable(reached.join(u", ")));

    host.evaluate(u"document.querySelector('.map-point').focus(); true"_qs);
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(keys, key);
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return host.evaluate(u"!document.querySelector('.map-overlay')"_qs).toBool(); }));
    QCOMPARE(host.manifest().size(), 3);
}

// A lens fills the field to its edges; a point at the end of an axis stands where that axis's
// label is, and the label stays readable over it.
void SonicMapPageTest::aLensKeepsItsLabelsOverThePoints() {
    Host host(m_root);
    // One card at each end of the two axes: top, right, bottom, left.
    const QList<QPair<float, float>> ends{{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    host.bridge.onMapRequest = [&host, &ends](const MapRequest &request) -> QCoro::Task<void> {
        if (!request.axes.isEmpty()) {
            host.bridge.sendMapResult(QJsonObject{
                {u"id"_qs, request.id}, {u"directions"_qs, QJsonArray{QJsonArray{1, 0}, QJsonArray{0, 1}}}});
            co_return;
        }
        QJsonArray points;
        for (const QString &id : request.ids) {
            const auto [x, y] = ends.value(id.mid(1).toInt());
            QByteArray bytes(8, Qt::Uninitialized);
            qToLittleEndian(x, bytes.data());
            qToLittleEndian(y, bytes.data() + 4);
            points.append(QJsonObject{{u"id"_qs, id},
                                      {u"xyz"_qs, QJsonArray{x, y, 0}},
                                      {u"vector"_qs, QString::fromLatin1(bytes.toBase64())}});
        }
        host.bridge.sendMapResult(QJsonObject{{u"id"_qs, request.id}, {u"points"_qs, points}});
    };
    QVERIFY(showAlbums(host, 4));
    host.bridge.toggleMap({{u"era"_qs, u"Era"_qs, u"old"_qs, u"new"_qs, u"acoustic"_qs, u"electronic"_qs,
                            u"old"_qs, u"new"_qs, u"acoustic"_qs, u"electronic"_qs, false}});
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"document.querySelectorAll('.map-point').length"_qs).toInt() == 4; }));
    host.evaluate(u"(() => { const s = document.querySelector('.map-overlay select'); s.value = 'era';"
                  " s.dispatchEvent(new Event('change', {bubbles: true})); return true; })()"_qs);
    QVERIFY(waitUntil(
        [&] { return host.evaluate(u"!!document.querySelector('.map-overlay .axis.top')"_qs).toBool(); }));
    // What is drawn at the middle of each label: the label, or what covers it.
    const QString atLabels = uR"JS([...document.querySelectorAll('.map-overlay .axis')].map((label) => {
        const r = label.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return label.textContent + ':' + (hit && label.contains(hit) ? 'shown' : (hit?.closest('.map-point')?.getAttribute('aria-label') ?? 'hidden'));
      }).join(', '))JS"_qs;
    QVERIFY(waitUntil([&] { return !host.evaluate(atLabels).toString().isEmpty(); }));
    QCOMPARE(host.evaluate(atLabels).toString(),
             u"old:shown, new:shown, electronic:shown, acoustic:shown"_qs);
}

LIRN_CANVAS_PAGE_TEST_MAIN(SonicMapPageTest)
#include "tst_sonicmappage.moc"
