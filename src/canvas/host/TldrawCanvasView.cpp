#include "canvas/host/TldrawCanvasView.h"

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasCoordinator.h"
#include "canvas/host/CanvasPageSchemeHandler.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/CanvasWebView.h"
#include "canvas/host/DropTargetOutline.h"
#include "canvas/host/PageMessageShim.h"
#include "canvas/preview/CardPreviewPlayer.h"
#include "canvas/preview/PairedRecordingsPlayer.h"
#include "core/CanvasPageOrigin.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QShortcut>
#include <QShowEvent>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace lirn {

namespace {

// Colours of the canvas host: the app background and the drop outline, dark and light.
const QColor darkBackground(0x12, 0x15, 0x1C);
const QColor lightBackground(0xFF, 0xFF, 0xFF);
const QColor darkDropAccent(0x38, 0xB6, 0xFF);
const QColor lightDropAccent(0x00, 0x8F, 0xD5);

// The web engine loads a page string as a data address, which may not exceed this length.
constexpr qsizetype maximumDataUrlLength = 2 * 1024 * 1024;

std::optional<QString> readUtf8(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool fitsDataURL(const QByteArray &html) {
    const qsizetype prefix = qsizetype(sizeof("data:text/html;charset=UTF-8,"));
    return prefix + html.toPercentEncoding().size() <= maximumDataUrlLength;
}

// The benchmark programs ask for the page's measuring hook with this flag, set before the page
// runs; the application never sets it, so the shipped page goes without the hook.
bool benchmarkAsked() {
    return qEnvironmentVariable("LIRN_CANVAS_BENCHMARK") == QLatin1String("1");
}

QWebEngineScript benchmarkFlagScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("lirn-benchmark-flag"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("window.__lirnBenchmark = true;"));
    return script;
}

} // namespace

QUrl TldrawCanvasView::pageBaseURL() {
    return QUrl(canvasPageOrigin() + u'/');
}

std::optional<QString> TldrawCanvasView::loadPageHTML(const QString &resourceRoot) {
    const QDir root(resourceRoot);
    if (auto page = readUtf8(root.filePath(QStringLiteral("CanvasWeb/index.html"))))
        return page;
    return readUtf8(root.filePath(QStringLiteral("index.html")));
}

QString TldrawCanvasView::missingPageHTML() {
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                          "<body style=\"font-family:system-ui,sans-serif;padding:40px;color:#888\">"
                          "Canvas bundle missing. Run <code>npm ci &amp;&amp; npm run build</code> inside "
                          "<code>canvas-web/</code> and build Lirn again.</body></html>");
}

QString TldrawCanvasView::defaultResourceRoot() {
    return QCoreApplication::applicationDirPath();
}

bool TldrawCanvasView::inspectorEnabled() {
#ifndef QT_NO_DEBUG
    return true;
#else
    return qEnvironmentVariable("LIRN_CANVAS_INSPECTOR") == QLatin1String("1");
#endif
}

TldrawCanvasView::TldrawCanvasView(TldrawCanvasBridge *bridge,
                                   LirnArtworkSchemeHandler::ArtworkLookup artwork, QWidget *parent,
                                   const QString &resourceRoot)
    : QWidget(parent), m_bridge(bridge),
      m_resourceRoot(resourceRoot.isEmpty() ? defaultResourceRoot() : resourceRoot) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_dark = paletteIsDark();
    if (bridge && !bridge->previewPlayer())
        bridge->setPreviewPlayer(std::make_unique<CardPreviewPlayer>(bridge));
    if (bridge && !bridge->pairedRecordings())
        bridge->setPairedRecordings(std::make_unique<PairedRecordingsPlayer>(bridge));

    // Each canvas has a profile of its own, kept in memory only: the page keeps nothing of
    // its own between runs (boards live in the stores), and its artwork handler is its own.
    m_profile = new QWebEngineProfile(this);
    m_artwork = new LirnArtworkSchemeHandler(std::move(artwork), this);
    m_profile->installUrlSchemeHandler(LirnArtworkSchemeHandler::schemeName(), m_artwork);

    m_webView = new CanvasWebView(this);
    m_page = new CanvasWebPage(m_profile, m_webView);
    // On the page, not the profile: the engine gives the profile's scripts only to the first
    // page process, so a page started again after a crash would have no message handler.
    m_page->scripts().insert(PageMessageShim::script());
    if (benchmarkAsked())
        m_page->scripts().insert(benchmarkFlagScript());
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    m_webView->setPage(m_page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);

    m_coordinator = new TldrawCanvasCoordinator(bridge, this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(PageMessageShim::handlerName(), m_coordinator);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    m_outline = new DropTargetOutline(this);
    connect(m_webView, &CanvasWebView::dropTargetedChanged, m_outline, &DropTargetOutline::setTargeted);
    connect(m_webView, &CanvasWebView::musicItemsDropped, this, &TldrawCanvasView::addDroppedItems);
    connect(m_page, &QWebEnginePage::loadFinished, this, &TldrawCanvasView::pageLoadFinished);
    // A crashed page process leaves nothing to talk to: start the page again, and once it is
    // ready give it back the board it showed (as last stored) in the current theme.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                loadPage();
                if (m_bridge)
                    m_bridge->restoreShownBoard(m_dark);
            });

    if (inspectorEnabled()) {
        for (const QKeySequence &keys :
             {QKeySequence(Qt::Key_F12), QKeySequence(QStringLiteral("Ctrl+Shift+I"))}) {
            auto *shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, &TldrawCanvasView::openInspector);
        }
    }

    applyAppearanceColors();
    loadPage();
}

TldrawCanvasView::~TldrawCanvasView() {
    if (m_bridge)
        m_bridge->stopPreview();
    m_channel->deregisterObject(m_coordinator);
    delete m_inspector.data();
    // The page must go before the profile it was made with.
    delete m_webView;
    m_webView = nullptr;
    m_page = nullptr;
    delete m_profile;
}

void TldrawCanvasView::loadPage() {
    if (m_bridge) {
        m_bridge->setIsReady(false);
        m_bridge->attachView(m_webView);
    }
    const std::optional<QString> html = loadPageHTML(m_resourceRoot);
    m_showingMissingPage = !html;
    if (!html) {
        m_page->setHtml(missingPageHTML());
        return;
    }
    const QByteArray bytes = html->toUtf8();
    if (fitsDataURL(bytes)) {
        m_page->setHtml(*html, pageBaseURL());
        return;
    }
    if (!m_profile->urlSchemeHandler(CanvasPageSchemeHandler::schemeName()))
        m_profile->installUrlSchemeHandler(CanvasPageSchemeHandler::schemeName(),
                                           new CanvasPageSchemeHandler(bytes, m_profile));
    m_page->load(CanvasPageSchemeHandler::pageURL());
}

void TldrawCanvasView::setBoard(const CanvasBoard &board) {
    // The board this view showed last comes back after the bridge let it go (its last tab was
    // closed): it is loaded again, or the page would go on showing it while every edit it
    // reports is refused as another board's.
    const bool changed =
        !m_board || m_board->id != board.id || (m_bridge && m_bridge->currentBoardID() != board.id);
    m_board = board;
    if (changed && m_appeared)
        loadCurrentBoard();
}

void TldrawCanvasView::loadCurrentBoard() {
    if (m_bridge && m_board)
        m_bridge->loadBoard(*m_board, m_dark);
}

void TldrawCanvasView::setDarkAppearance(bool dark) {
    m_appearanceSet = true;
    switchAppearance(dark);
}

bool TldrawCanvasView::isDropTargeted() const {
    return m_webView->isDropTargeted();
}

double TldrawCanvasView::dropOutlineOpacity() const {
    return m_outline->opacity();
}

void TldrawCanvasView::addDroppedItems(const QList<MusicItemSummary> &items, const QPointF &position) {
    if (!m_bridge)
        return;
    // One drop is one edit; the page lays the items out so that none covers another card.
    m_bridge->addMusicItems(items, position);
}

void TldrawCanvasView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_appeared = true;
    if (m_bridge && m_bridge->webView() != m_webView)
        m_bridge->attachView(m_webView);
    loadCurrentBoard();
}

void TldrawCanvasView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_appeared = false;
}

void TldrawCanvasView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_webView->setGeometry(rect());
    m_outline->setGeometry(rect());
    m_outline->raise();
}

void TldrawCanvasView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ApplicationPaletteChange || m_appearanceSet)
        return;
    switchAppearance(paletteIsDark());
}

void TldrawCanvasView::switchAppearance(bool dark) {
    if (m_dark == dark)
        return;
    m_dark = dark;
    applyAppearanceColors();
    if (m_appeared && m_bridge)
        m_bridge->setTheme(dark);
}

bool TldrawCanvasView::paletteIsDark() const {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void TldrawCanvasView::applyAppearanceColors() {
    m_outline->setColor(m_dark ? darkDropAccent : lightDropAccent);
    // Opaque on purpose: with the OpenGL compositor on X11 a see-through page is not drawn
    // at all (the window stays blank), and the theme colour hides the wait before first paint.
    m_page->setBackgroundColor(m_dark ? darkBackground : lightBackground);
    update();
}

void TldrawCanvasView::paintEvent(QPaintEvent *) {
    // Shows until the web view first paints.
    QPainter painter(this);
    painter.fillRect(rect(), m_dark ? darkBackground : lightBackground);
}

void TldrawCanvasView::openInspector() {
    if (!m_inspector) {
        auto *inspector = new QWebEngineView();
        inspector->setAttribute(Qt::WA_DeleteOnClose);
        inspector->setWindowTitle(QStringLiteral("Canvas Inspector"));
        inspector->resize(1000, 700);
        m_page->setDevToolsPage(inspector->page());
        m_inspector = inspector;
    }
    m_inspector->show();
    m_inspector->raise();
}

} // namespace lirn
